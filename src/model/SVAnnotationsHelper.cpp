#include "model/SVAnnotationsHelper.h"
#include "model/SVDefaultsKeys.h"

#include "platform/ApplicationFolder.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString FileName = QStringLiteral("annotations.plist");

} // namespace

SVAnnotationsHelper::SVAnnotationsHelper(QString folder, sv::UserDefaults* defaults, qint64 maximumSize)
    : m_folder(std::move(folder)),
      m_defaults(defaults),
      m_maximumSize(std::min(maximumSize, sv::PropertyList::MaximumSize))
{
}

SVAnnotationsHelper::~SVAnnotationsHelper()
{
    {
        std::lock_guard lock(m_requestMutex);
        m_stopping = true;
    }
    m_requestChanged.notify_all();
    if (m_saver.joinable())
        m_saver.join();
}

void SVAnnotationsHelper::saveToDiskInBackground()
{
    {
        std::lock_guard lock(m_requestMutex);
        ++m_requested;
        if (!m_saver.joinable())
            m_saver = std::thread([this] { saveLoop(); });
    }
    m_requestChanged.notify_all();
}

void SVAnnotationsHelper::waitForBackgroundSaves()
{
    std::unique_lock lock(m_requestMutex);
    m_requestChanged.wait(lock, [this] { return m_done == m_requested; });
}

void SVAnnotationsHelper::saveLoop()
{
    std::unique_lock lock(m_requestMutex);
    for (;;) {
        m_requestChanged.wait(lock, [this] { return m_done != m_requested || m_stopping; });
        if (m_done == m_requested)
            return; // stopping with nothing left to write
        // Every request made so far is served by this one save: it takes
        // the map as it stands now.
        const quint64 serving = m_requested;
        lock.unlock();
        saveToDisk();
        lock.lock();
        m_done = serving;
        m_requestChanged.notify_all();
    }
}

SVAnnotationsHelper& SVAnnotationsHelper::sharedAnnotations()
{
    // Never destroyed: records on other threads may still ask at exit.
    static SVAnnotationsHelper* store = [] {
        auto* s = new SVAnnotationsHelper(sv::applicationSupportFolder());
        s->readFromDisk();
        return s;
    }();
    return *store;
}

QString SVAnnotationsHelper::path() const { return m_folder + u'/' + FileName; }

QString SVAnnotationsHelper::cleaned(const QString& text)
{
    // A NUL cannot be written to the file, and would make every save fail.
    return QString(text).remove(QChar(0)).trimmed();
}

void SVAnnotationsHelper::apply(Contents& contents, const QString& bssid, const QString& text)
{
    if (text.isEmpty()) {
        contents.annotations.remove(bssid);
    } else {
        contents.annotations.insert(bssid, text);
        contents.others.remove(bssid); // a note replaces what was not understood
    }
}

void SVAnnotationsHelper::apply(Contents& contents, const Changes& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        apply(contents, it.key(), it.value());
}

QVariantMap SVAnnotationsHelper::plist(const Contents& contents)
{
    QVariantMap plist = contents.others;
    for (auto it = contents.annotations.begin(); it != contents.annotations.end(); ++it)
        plist.insert(it.key(), it.value());
    return plist;
}

QMap<QString, QString> SVAnnotationsHelper::annotations() const
{
    std::lock_guard lock(m_mutex);
    return m_contents.annotations;
}

QString SVAnnotationsHelper::annotationsForNetwork(const QString& bssid) const
{
    std::lock_guard lock(m_mutex);
    return m_contents.annotations.value(bssid);
}

void SVAnnotationsHelper::setAnnotationsForNetwork(const QString& bssid, const QString& annotations)
{
    const QString text = cleaned(annotations);
    std::lock_guard lock(m_mutex);
    const bool replacesOther = !text.isEmpty() && m_contents.others.contains(bssid);
    if (text == m_contents.annotations.value(bssid) && !replacesOther)
        return;
    apply(m_contents, bssid, text);
    m_changes.insert(bssid, text);
}

qint64 SVAnnotationsHelper::fileSizeWith(const QList<std::pair<QString, QString>>& entries) const
{
    QVariantMap file;
    {
        // The list as saved, with the entries put in as apply() would.
        std::lock_guard lock(m_mutex);
        file = plist(m_contents);
        for (const auto& [bssid, text] : entries) {
            const QString note = cleaned(text);
            if (!note.isEmpty())
                file.insert(bssid, note);
            else if (m_contents.annotations.contains(bssid))
                file.remove(bssid);
        }
    }
    return sv::PropertyList::xmlSize(file);
}

QString SVAnnotationsHelper::readError() const
{
    std::lock_guard lock(m_mutex);
    return m_readError;
}

QString SVAnnotationsHelper::movedAsidePath() const
{
    std::lock_guard lock(m_mutex);
    return m_movedAside;
}

SVAnnotationsHelper::Read SVAnnotationsHelper::readFile(Contents& contents, QString& error) const
{
    const QString file = path();
    if (!QFileInfo::exists(file))
        return Read::Absent;
    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly)) {
        error = probe.errorString();
        return Read::Unopenable;
    }
    if (probe.size() > m_maximumSize) {
        // Not damaged: only more than this store takes (a file written
        // elsewhere). It stays as it is.
        error = QStringLiteral("it is larger than %1, the most this program reads")
                    .arg(QLocale::c().formattedDataSize(m_maximumSize, 0));
        return Read::TooLarge;
    }
    probe.close();
    const QVariant root = sv::PropertyList::readFile(file, &error);
    if (root.typeId() != QMetaType::QVariantMap)
        return Read::Damaged;
    const QVariantMap stored = root.toMap();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.key().contains(QChar(0))) {
            // No file can hold such a key again; keeping it would fail every save.
            qCWarning(lcSkyvane).noquote() << "Skipped an annotation whose address holds a NUL character in" << file;
        } else if (it.value().typeId() == QMetaType::QString) {
            const QString text = cleaned(it.value().toString());
            if (!text.isEmpty())
                contents.annotations.insert(it.key(), text);
        } else {
            bool writable = false;
            sv::PropertyList::toXml(QVariantMap{{it.key(), it.value()}}, &writable);
            if (writable)
                contents.others.insert(it.key(), it.value());
        }
    }
    return Read::Read;
}

bool SVAnnotationsHelper::saveLocked(QString& error)
{
    Changes changes;
    Contents known;
    {
        std::lock_guard lock(m_mutex);
        if (m_changes.isEmpty())
            return true;
        changes = m_changes;
        known = m_contents;
    }
    // This run's changes over what the file holds now: another window's
    // notes written since this run read it stay.
    Contents base;
    QString reason;
    switch (readFile(base, reason)) {
    case Read::Read:
        break;
    case Read::Absent:
        base = known; // gone from under us: what we knew of it is the best there is
        break;
    case Read::Damaged: {
        const QString aside = sv::asideName(path());
        if (QFile::rename(path(), aside)) {
            qCWarning(lcSkyvane).noquote() << "Unreadable annotations file moved to" << aside << reason;
            base = known;
            break;
        }
        [[fallthrough]];
    }
    case Read::Unopenable:
    case Read::TooLarge:
        error = QStringLiteral("Cannot read \"%1\" (%2), so it was not written over; the annotations are kept "
                               "until the next save")
                    .arg(path(), reason);
        qCWarning(lcSkyvane).noquote() << "Failed to save annotations to:" << path() << error;
        return false;
    }
    apply(base, changes);

    if (!QDir().mkpath(m_folder)) {
        error = QStringLiteral("Cannot create the folder \"%1\"").arg(m_folder);
        qCWarning(lcSkyvane).noquote() << "Failed to save annotations to:" << path() << error;
        return false;
    }
    if (!sv::PropertyList::writeFile(plist(base), path(), &error, m_maximumSize)) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(path(), error);
        qCWarning(lcSkyvane).noquote() << "Failed to save annotations to:" << path() << error;
        return false;
    }
    std::lock_guard lock(m_mutex);
    // Changes made while writing stay for the next save, and still show.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (m_changes.value(it.key()) == it.value())
            m_changes.remove(it.key());
    m_contents = base;
    apply(m_contents, m_changes);
    return true;
}

bool SVAnnotationsHelper::saveToDisk()
{
    std::lock_guard save(m_saveMutex);
    {
        std::lock_guard lock(m_mutex);
        if (m_changes.isEmpty())
            return true;
    }
    QString error;
    const bool ok = saveLocked(error);
    sv::postFileSaveResult(path(), ok ? QString() : error);
    return ok;
}

void SVAnnotationsHelper::readFromDisk()
{
    std::lock_guard save(m_saveMutex);
    {
        std::lock_guard lock(m_mutex);
        if (m_loaded)
            return;
        m_loaded = true;
    }
    sv::UserDefaults& defaults = m_defaults ? *m_defaults : sv::UserDefaults::standardUserDefaults();
    Contents contents;
    bool blocked = false;
    QString readError;
    QString movedAside;

    const QString file = path();
    QString error;
    switch (readFile(contents, error)) {
    case Read::Absent:
    case Read::Read:
        break;
    case Read::Unopenable:
    case Read::TooLarge:
        // Perhaps only for now (permissions), or only too large for us:
        // leave it where it is, untouched.
        readError = QStringLiteral("Cannot read \"%1\": %2").arg(file, error);
        qCWarning(lcSkyvane).noquote() << "Unreadable annotations file" << file << error;
        blocked = true;
        break;
    case Read::Damaged: {
        // Keep what is there for the user to rescue; the next save must
        // not write over it.
        const QString aside = sv::asideName(file);
        if (QFile::rename(file, aside)) {
            qCWarning(lcSkyvane).noquote() << "Unreadable annotations file moved to" << aside << error;
            movedAside = aside;
        } else {
            qCWarning(lcSkyvane).noquote() << "Unreadable annotations file" << file << error;
            readError = QStringLiteral("Cannot read \"%1\": %2").arg(file, error);
            blocked = true;
        }
        break;
    }
    }

    // Older versions kept the annotations in the settings: theirs win, as
    // changes of this run, and the key goes only once they are on disk.
    const bool migrate = defaults.hasStoredValue(SVDefaultsKey::Annotations)
        && defaults.objectForKey(SVDefaultsKey::Annotations).typeId() == QMetaType::QVariantMap;
    const QVariantMap old = migrate ? defaults.dictionaryForKey(SVDefaultsKey::Annotations) : QVariantMap();
    {
        std::lock_guard lock(m_mutex);
        for (auto it = old.begin(); it != old.end(); ++it) {
            // Edits made while loading are newer still.
            if (it.value().typeId() == QMetaType::QString && !m_changes.contains(it.key()))
                m_changes.insert(it.key(), cleaned(it.value().toString()));
        }
        m_contents = contents;
        apply(m_contents, m_changes);
        m_readError = readError;
        m_movedAside = movedAside;
    }
    QString writeError;
    if (migrate && !blocked && saveLocked(writeError)) {
        defaults.removeObjectForKey(SVDefaultsKey::Annotations);
        defaults.synchronize();
    }
}
