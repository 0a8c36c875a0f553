#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include "platform/PropertyList.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace sv {
class UserDefaults;
}

// The shared store of the user's annotations by BSSID, kept in
// annotations.plist in the application folder. Safe to use from any thread.
//
// Several runs of the program may share the file: each save writes this
// run's changes (the BSSIDs it added, changed or removed) over what the file
// holds at that moment, so a note made in another window is never lost.
// The file never grows past what is read back at the next start
// (maximumFileSize()): a save that would is refused and the old file stays.
class SVAnnotationsHelper {
public:
    // A store over annotations.plist in folder, migrating the old settings key
    // from defaults (the application's store when nullptr). Nothing is read
    // until readFromDisk(). maximumSize bounds the file both ways, and is at
    // most what any property list is read up to.
    explicit SVAnnotationsHelper(QString folder, sv::UserDefaults* defaults = nullptr,
                                 qint64 maximumSize = sv::PropertyList::MaximumSize);
    // Finishes the saves asked for before it goes.
    ~SVAnnotationsHelper();
    SVAnnotationsHelper(const SVAnnotationsHelper&) = delete;
    SVAnnotationsHelper& operator=(const SVAnnotationsHelper&) = delete;

    // The application's store, read from disk on first use.
    static SVAnnotationsHelper& sharedAnnotations();

    QMap<QString, QString> annotations() const;
    QString annotationsForNetwork(const QString& bssid) const;
    // Stores the text trimmed of white space and line ends; an empty result
    // removes the entry. Does not save.
    void setAnnotationsForNetwork(const QString& bssid, const QString& annotations);

    // The largest file the store writes and reads.
    qint64 maximumFileSize() const { return m_maximumSize; }
    // The size the file would have with these entries set as
    // setAnnotationsForNetwork sets them (-1 when it could not be written),
    // for a caller to refuse a change the file cannot hold before making it.
    qint64 fileSizeWith(const QList<std::pair<QString, QString>>& entries) const;

    // Writes this run's changes into the file as it is now, whole or not at
    // all, and takes in what other runs wrote there; false (logged and
    // posted as a failed save) when it could not: the changes then stay for
    // the next save. A file that cannot be read is never written over.
    bool saveToDisk();
    // Saves on the store's own thread and returns at once: edits made
    // while a save is written come together in the next one, and each save
    // writes the map as it stands when it starts, so the newest lands last.
    void saveToDiskInBackground();
    // Waits until every save asked for so far has been written (or failed).
    void waitForBackgroundSaves();
    // Loads the map once; later calls do nothing.
    void readFromDisk();
    // Why the file could not be read at start, empty when it could.
    QString readError() const;
    // Where a damaged file found at start was moved, empty when none was.
    QString movedAsidePath() const;

    QString path() const;

private:
    // What the file holds: the annotations, and the entries this program
    // does not understand, kept to be written back as they were.
    struct Contents {
        QMap<QString, QString> annotations;
        QVariantMap others;
    };
    // BSSID -> trimmed text; an empty text removes the entry.
    using Changes = QMap<QString, QString>;
    enum class Read { Absent, Read, Unopenable, TooLarge, Damaged };
    static QString cleaned(const QString& text);
    static void apply(Contents& contents, const QString& bssid, const QString& text);
    static void apply(Contents& contents, const Changes& changes);
    static QVariantMap plist(const Contents& contents);
    Read readFile(Contents& contents, QString& error) const;
    bool saveLocked(QString& error);
    void saveLoop();

    const QString m_folder;
    sv::UserDefaults* m_defaults;
    const qint64 m_maximumSize;
    mutable std::mutex m_mutex; // guards the maps and the texts
    std::mutex m_saveMutex;     // one write at a time, in call order
    // What the file held when last read or written, with this run's changes.
    Contents m_contents;
    Changes m_changes; // made since the last save that wrote them
    bool m_loaded = false;
    QString m_readError;
    QString m_movedAside;

    // The background saver: one thread, started by the first request.
    std::mutex m_requestMutex;
    std::condition_variable m_requestChanged;
    quint64 m_requested = 0; // saves asked for
    quint64 m_done = 0;      // of those, written or failed
    bool m_stopping = false;
    std::thread m_saver;
};
