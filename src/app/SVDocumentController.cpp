#include "app/SVDocumentController.h"

#include "model/SVDefaultsKeys.h"
#include "platform/BackgroundJobs.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>

#include <atomic>

namespace {

constexpr int MaxRecentDocuments = 10;

std::atomic<int> g_runningReaders{0};

// Counts a reader thread from its start to its very last step.
struct RunningReader {
    RunningReader() { ++g_runningReaders; }
    ~RunningReader() { --g_runningReaders; }
    RunningReader(const RunningReader&) = delete;
    RunningReader& operator=(const RunningReader&) = delete;
};

// The title of a shown document: its path without the extension.
QString documentTitle(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString title = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return title.isEmpty() ? path : title;
}

} // namespace

SVDocumentController::SVDocumentController(sv::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_jobs(std::make_unique<sv::BackgroundJobs>())
{
}

SVDocumentController::~SVDocumentController()
{
    waitForSave();
    abandonOpen();
}

void SVDocumentController::showDocument(const QString& path)
{
    m_title = documentTitle(path);
}

void SVDocumentController::startSave(std::shared_ptr<SVSaveJob> job, const SVNetworkList& list,
                                     const QDateTime& lastScanTime)
{
    m_saveJob = job;
    // The controller outlives the thread: it waits for the save as it goes.
    m_jobs->start([this, job, list, lastScanTime] {
        job->ok = SVDocument::write(job->path, list, lastScanTime, &job->error);
        QMetaObject::invokeMethod(this, [this, job] { emit saveDidEnd(job); }, Qt::QueuedConnection);
    });
}

void SVDocumentController::waitForSave()
{
    m_jobs->waitForAll();
}

void SVDocumentController::endSave()
{
    waitForSave();
    m_saveJob.reset();
}

void SVDocumentController::startOpen(const QString& path, Reader reader)
{
    auto job = std::make_shared<SVOpenJob>();
    job->path = path;
    job->owner = this;
    m_openJob = job;
    sv::BackgroundJobs::startUnwaited([job = std::move(job), reader = std::move(reader)]() mutable {
        // Declared first, so it counts until everything below is gone.
        const RunningReader running;
        const std::shared_ptr<SVOpenJob> held = std::move(job);
        const auto read = std::move(reader);
        QString error;
        std::optional<SVDocument::Content> content = read(held->path, &error);
        std::lock_guard lock(held->mutex);
        if (!held->owner)
            return; // given up: the records go with this thread
        held->content = std::move(content);
        held->error = error;
        // The owner cannot go while the lock is held (going gives the open
        // up); once posted, the call is dropped if it goes before it runs.
        QMetaObject::invokeMethod(held->owner, [owner = held->owner, held] {
            if (owner->endOpen(held))
                emit owner->openDidEnd(held);
        }, Qt::QueuedConnection);
    });
}

bool SVDocumentController::abandonOpen()
{
    if (!m_openJob)
        return false;
    {
        std::lock_guard lock(m_openJob->mutex);
        m_openJob->owner = nullptr;
    }
    m_openJob.reset();
    return true;
}

bool SVDocumentController::endOpen(const std::shared_ptr<SVOpenJob>& job)
{
    // An open given up after its result was posted is not the one under way.
    if (!job || job != m_openJob)
        return false;
    m_openJob.reset();
    return true;
}

int SVDocumentController::runningDocumentReaders()
{
    return g_runningReaders.load();
}

QStringList SVDocumentController::recentDocuments() const
{
    return m_defaults.stringArrayForKey(SVDefaultsKey::RecentDocuments);
}

void SVDocumentController::noteRecentDocument(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = recentDocuments();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > MaxRecentDocuments)
        recent.removeLast();
    m_defaults.setObject(recent, SVDefaultsKey::RecentDocuments);
}

void SVDocumentController::clearRecentDocuments()
{
    m_defaults.removeObjectForKey(SVDefaultsKey::RecentDocuments);
}
