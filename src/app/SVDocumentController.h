#pragma once

#include "model/SVDocument.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QMenu;
class SVDocumentController;
namespace sv {
class BackgroundJobs;
class UserDefaults;
}

// An open under way. Its thread holds the job, not the controller: an open
// that was given up (cancelled, or still reading when the application
// quits) ends on its own and reaches nobody.
struct SVOpenJob {
    QString path;
    std::mutex mutex;                      // guards owner and the result
    SVDocumentController* owner = nullptr; // cleared when the open is given up
    std::optional<SVDocument::Content> content;
    QString error;
};

struct SVSaveJob {
    QString path;
    std::function<void()> followUp;
    bool ok = false;  // written by the thread, read after it is joined
    QString error;
    bool ended = false;
};

// What the window shows of documents: the shown document's title, the save
// and the open under way (one at a time) and their threads, and the recent
// documents. The window hears of a save's or an open's end by a signal.
class SVDocumentController : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<std::optional<SVDocument::Content>(const QString& path, QString* error)>;

    explicit SVDocumentController(sv::UserDefaults& defaults, QObject* parent = nullptr);
    // Waits for a save that is writing; an open is not waited for.
    ~SVDocumentController();
    SVDocumentController(const SVDocumentController&) = delete;
    SVDocumentController& operator=(const SVDocumentController&) = delete;

    // The shown document's title; empty for live results.
    const QString& title() const { return m_title; }
    void showDocument(const QString& path);
    void showLiveResults() { m_title.clear(); }

    bool launchOpensDocument() const { return m_launchOpensDocument; }
    void setLaunchOpensDocument() { m_launchOpensDocument = true; }

    bool isSaving() const { return m_saveJob != nullptr; }
    bool isOpening() const { return m_openJob != nullptr; }
    const std::shared_ptr<SVSaveJob>& saveJob() const { return m_saveJob; }
    // Writes list on a thread of its own from this copy; the save counts as
    // running until endSave(). saveDidEnd follows on this thread.
    void startSave(std::shared_ptr<SVSaveJob> job, const SVNetworkList& list, const QDateTime& lastScanTime);
    // Blocks until the save's thread has ended.
    void waitForSave();
    void endSave();
    // Reads on a thread that is never waited for, counted while it lives;
    // openDidEnd follows unless the open is given up first.
    void startOpen(const QString& path, Reader reader);
    // Tells the open job to reach nobody; false when none runs.
    bool abandonOpen();

    // Document readers still at work in the whole process, given up or not.
    static int runningDocumentReaders();

    QStringList recentDocuments() const;
    void noteRecentDocument(const QString& path);
    void clearRecentDocuments();
    QMenu* recentMenu() const { return m_recentMenu; }
    void setRecentMenu(QMenu* menu) { m_recentMenu = menu; }

    // Panels stand-ins for tests: answer the path instead of showing a dialog.
    std::function<QString()> savePanelResponder;
    std::function<QString()> openPanelResponder;

signals:
    void saveDidEnd(const std::shared_ptr<SVSaveJob>& job);
    // The open under way has read its file (or failed to); it has ended.
    void openDidEnd(const std::shared_ptr<SVOpenJob>& job);

private:
    // True when job is the open under way, which then ends.
    bool endOpen(const std::shared_ptr<SVOpenJob>& job);

    sv::UserDefaults& m_defaults;
    QString m_title;
    bool m_launchOpensDocument = false;
    std::unique_ptr<sv::BackgroundJobs> m_jobs; // the save
    std::shared_ptr<SVSaveJob> m_saveJob;
    std::shared_ptr<SVOpenJob> m_openJob; // its thread holds it too
    QMenu* m_recentMenu = nullptr;
};
