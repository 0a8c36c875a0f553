// Documents: the save question, saving and opening on threads of their own
// behind the progress sheet, recent documents, and dropped files.

#include "app/AppDelegate.h"
#include "app/SVResultsController.h"
#include "model/SVDefaultsKeys.h"

#include "app/SVAlert.h"
#include "app/SVInspectController.h"
#include "app/SVMainWindow.h"
#include "app/SVProgressWindowController.h"
#include "model/SVDocument.h"
#include "model/SVNetwork.h"
#include "app/SVDocumentController.h"
#include "platform/UserDefaults.h"
#include "views/SVPlainText.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// Wraps the path in straight double quotes around sv::isolatedText's result, for the progress
// sheet and the failed-save alert.
QString quoted(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(sv::isolatedText(path));
}

// The local files a drag carries.
QStringList draggedFiles(const QMimeData* data)
{
    // An empty list when there is no mime data or it carries no URLs, so callers only have to
    // check the count.
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // Local URLs become file paths; any other URL is kept as its string form, so a single remote
    // URL still counts as one file.
    for (const QUrl& url : data->urls())
        files << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    return files;
}

// A drag is offered only for exactly one file whose suffix matches SVDocument::Extension, compared
// without regard to case; two files, or one with another suffix, are refused while hovering.
bool acceptsDrop(const QMimeData* data)
{
    const QStringList files = draggedFiles(data);
    return files.size() == 1
           && QFileInfo(files.front()).suffix().compare(QLatin1String(SVDocument::Extension), Qt::CaseInsensitive) == 0;
}

} // namespace

void AppDelegate::setLaunchOpensDocument()
{
    m_documents->setLaunchOpensDocument();
}

bool AppDelegate::isSaving() const
{
    return m_documents->isSaving();
}

bool AppDelegate::isOpening() const
{
    return m_documents->isOpening();
}

void AppDelegate::setSavePanelResponder(std::function<QString()> responder)
{
    m_documents->savePanelResponder = std::move(responder);
}

void AppDelegate::setOpenPanelResponder(std::function<QString()> responder)
{
    m_documents->openPanelResponder = std::move(responder);
}

// Before the window is built this is always false, so no save question can be asked during
// start-up.
bool AppDelegate::hasUnsavedResults() const
{
    // Live results are what no document title names, whatever a document's
    // own name looks like.
    return m_window && m_documents->title().isEmpty() && !networks().isEmpty();
}

int AppDelegate::showSaveAlertIfNeeded()
{
    // A stored non-zero suppression flag answers Don't Save without asking, so callers go straight
    // on to their action.
    if (m_defaults.integerForKey(SVDefaultsKey::SaveAlertSupressionButton) != 0)
        return SVAlert::ThirdButtonReturn;
    if (!hasUnsavedResults())
        return SVAlert::ThirdButtonReturn;
    // The buttons are added in the order Save, Cancel, Don't Save, which makes them the first,
    // second and third button returns that callers switch on.
    SVAlert alert(m_window);
    // Each button answers its letter, with Alt or without; Escape cancels.
    alert.addButtonWithTitle(tr("&Save"));
    alert.addButtonWithTitle(tr("&Cancel"));
    alert.addButtonWithTitle(tr("&Don't Save"));
    alert.setMessageText(tr("Do you want to save the current results?"));
    alert.setInformativeText(tr("Any data will be lost if you don't save it."));
    alert.setAlertStyle(SVAlert::Style::Warning);
    auto* suppression = new QCheckBox(tr("Do not ask again"));
    suppression->setChecked(m_defaults.integerForKey(SVDefaultsKey::SaveAlertSupressionButton) != 0);
    alert.setCheckBox(suppression);
    const int response = alert.runModal();
    // The checkbox state is stored whatever button was pressed, Cancel included; once checked, the
    // next call returns at the first test.
    m_defaults.setInteger(suppression->isChecked() ? 1 : 0, SVDefaultsKey::SaveAlertSupressionButton);
    return response;
}

QString AppDelegate::showSavePanel()
{
    // An empty answer, from a cancelled dialog or a responder returning empty, leaves scanning as
    // it was.
    QString path = runSurveyPanel(true);
    if (path.isEmpty())
        return {};
    // For example, a chosen "survey" becomes "survey." followed by the extension; a path already
    // ending in the exact extension (the comparison is case-sensitive) is kept as it is.
    if (QFileInfo(path).suffix() != QLatin1String(SVDocument::Extension))
        path += QLatin1Char('.') + QLatin1String(SVDocument::Extension);
    // Scanning is stopped here, before the save starts, so that the copy taken in
    // doSaveWithFileInBackground is of a list that no longer changes.
    doStop();
    return path;
}

QString AppDelegate::surveyPanelFolder() const
{
    // The remembered folder is used only while it still exists as a directory; otherwise the
    // documents folder is tried, then the home folder.
    const QString last = m_defaults.stringForKey(SVDefaultsKey::LastSurveyFolder);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void AppDelegate::rememberSurveyFolder(const QString& path)
{
    m_defaults.setString(QFileInfo(path).absolutePath(), SVDefaultsKey::LastSurveyFolder);
}

void AppDelegate::proceedAfterSaveQuestion(const std::function<void()>& action)
{
    // One job at a time: a second save or open waits until the first is done.
    if (isSaving() || isOpening())
        return;
    // Cancel (the second button) and any other answer fall to default and do nothing.
    switch (showSaveAlertIfNeeded()) {
    case SVAlert::ThirdButtonReturn:
        action();
        break;
    case SVAlert::FirstButtonReturn: {
        const QString path = showSavePanel();
        // An empty save path drops the action; otherwise the action is the save's followUp and
        // runs only once the save has succeeded.
        if (!path.isEmpty())
            doSaveWithFileInBackground(path, action);
        break;
    }
    default:
        break;
    }
}

void AppDelegate::doSaveWithFileInBackground(const QString& path, std::function<void()> followUp)
{
    // A second save while one runs is ignored, not queued.
    if (isSaving())
        return;
    // Scanning has stopped, so the list and its records hold still; the
    // thread writes from this copy of the list.
    const SVNetworkList list = networks();
    const QDateTime lastScanTime = m_lastScanTime;
    m_progress->showProgressPanelWithMessage(tr("Saving") + QLatin1Char(' ') + quoted(path));
    auto job = std::make_shared<SVSaveJob>();
    job->path = path;
    job->followUp = std::move(followUp);
    // The job is shared with the document controller; its result comes back through saveDidEnd.
    m_documents->startSave(job, list, lastScanTime);
}

void AppDelegate::saveDidEnd(const std::shared_ptr<SVSaveJob>& job)
{
    // Quitting may have ended the job already.
    if (job->ended)
        return;
    // Marking the job ended first means a second call for the same job, from endRunningSave and
    // then the queued completion, returns at the guard above.
    job->ended = true;
    m_documents->endSave();
    m_progress->hideProgressPanel();
    const QString& path = job->path;
    if (!job->ok) {
        // Nothing is lost: the results and the title stay, and what was to
        // follow (closing, quitting, opening, scanning) does not happen.
        auto* alert = new SVAlert(m_window);
        alert->setMessageText(tr("The document %1 could not be saved.").arg(quoted(QFileInfo(path).fileName())));
        alert->setInformativeText(job->error);
        alert->setAlertStyle(SVAlert::Style::Critical);
        alert->beginSheetModalForWindow(m_window, [](int) {});
        return;
    }
    didSaveFile(path);
    if (job->followUp)
        job->followUp();
}

// With no save running there is nothing to fail, so it answers true; otherwise it blocks on the
// thread, then runs the normal ending, alert included, before reporting job->ok.
bool AppDelegate::endRunningSave()
{
    if (!m_documents->isSaving())
        return true;
    const std::shared_ptr<SVSaveJob> job = m_documents->saveJob();
    m_documents->waitForSave();
    saveDidEnd(job);
    return job->ok;
}

void AppDelegate::didSaveFile(const QString& path)
{
    m_documents->showDocument(path);
    showDocumentTitle();
    configureAll();
}

QString AppDelegate::showOpenPanel()
{
    return runSurveyPanel(false);
}

// A responder set for tests replaces the dialog entirely; the save dialog also supplies the
// extension when the name typed has none.
QString AppDelegate::runSurveyPanel(bool save)
{
    const auto& responder = save ? m_documents->savePanelResponder : m_documents->openPanelResponder;
    QString path;
    if (responder) {
        path = responder();
    } else {
        QFileDialog panel(m_window, save ? tr("Save") : tr("Open"), surveyPanelFolder());
        panel.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        panel.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        panel.setNameFilter(tr("Skyvane documents (*.skyvane)"));
        if (save)
            panel.setDefaultSuffix(QLatin1String(SVDocument::Extension));
        if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty())
            path = panel.selectedFiles().front();
    }
    // Any non-empty answer, for opening as well as saving, becomes the starting folder of the next
    // panel.
    if (!path.isEmpty())
        rememberSurveyFolder(path);
    return path;
}

void AppDelegate::doOpen()
{
    const QString path = showOpenPanel();
    if (!path.isEmpty())
        doOpenWithFileInBackground(path);
}

void AppDelegate::doOpenWithFileInBackground(const QString& path)
{
    // Returns silently while either kind of job runs, so at most one document thread is started
    // from here.
    if (isOpening() || isSaving())
        return;
    // The suffix is checked before any thread starts; a dropped file with another suffix ends here
    // with the unsupported-format alert.
    if (QFileInfo(path).suffix() != QLatin1String(SVDocument::Extension)) {
        showOpenFailedAlert(path, tr("This file's format is not supported in this version of Skyvane."), {});
        return;
    }
    m_progress->showProgressPanelWithMessage(tr("Opening") + QLatin1Char(' ') + quoted(path));
    // The progress sheet's cancel button reaches cancelOpen, which hides the sheet only if there
    // was an open to give up.
    m_progress->setCancelAction([this] { cancelOpen(); });
    // The reader from Options is used when one was given; otherwise SVDocument::read is wrapped to
    // match its signature.
    auto reader = m_options.documentReader;
    if (!reader)
        reader = [](const QString& p, QString* error) { return SVDocument::read(p, error); };
    m_documents->startOpen(path, std::move(reader));
}

bool AppDelegate::abandonOpen()
{
    return m_documents->abandonOpen();
}

// When abandonOpen reports that no open runs, the sheet is left untouched.
void AppDelegate::cancelOpen()
{
    if (!abandonOpen())
        return;
    m_results->flush();
    m_progress->setCancelAction({});
    m_progress->hideProgressPanel();
}

int AppDelegate::runningDocumentReaders()
{
    return SVDocumentController::runningDocumentReaders();
}

void AppDelegate::openDidEnd(const std::shared_ptr<SVOpenJob>& job)
{
    m_progress->setCancelAction({});
    m_progress->hideProgressPanel();
    std::optional<SVDocument::Content> content;
    QString error;
    {
        // The reader's thread writes content and error under this mutex, so both are taken out
        // together under the lock.
        std::lock_guard lock(job->mutex);
        content = std::move(job->content);
        error = job->error;
    }
    const QString& path = job->path;
    if (!content) {
        // The list, the title and scanning stay as they were.
        m_results->flush();
        showOpenFailedAlert(path, tr("The file does not have a valid format."), error);
        return;
    }
    {
        // One refresh shows the document, not one per step.
        SVResultsController::Batch batch(*m_results);
        // Stopping and clearing come before didOpenFile so that the document's networks replace
        // the old list instead of being merged into it.
        doStopAndClearResults();
        didOpenFile(path, content->networks, content->lastScanTime);
    }
    // This runs after the batch has closed, so the informational sheet appears over the refreshed
    // window.
    reportDataPointsLeftOut(path, content->networks);
}

void AppDelegate::showOpenFailedAlert(const QString& path, const QString& reason, const QString& details)
{
    auto* alert = new SVAlert(m_window);
    alert->setMessageText(tr("The file \"%1\" could not be read.").arg(sv::isolatedText(QFileInfo(path).fileName())));
    alert->setInformativeText(reason);
    alert->setAlertStyle(SVAlert::Style::Critical);
    if (!details.isEmpty())
        alert->setDetailedText(details);
    // The zero-delay timer shows the no-interface sheet only after this alert's callback has
    // returned.
    alert->beginSheetModalForWindow(m_window, [this](int) {
        // Without Wi-Fi and with nothing shown, the window would stay empty:
        // the choice of a launch without Wi-Fi stands again.
        if (!m_currentInterface && m_scenarioError.isEmpty() && networks().isEmpty())
            QTimer::singleShot(0, this, [this] { showNoInterfaceSheet(); });
    });
}

void AppDelegate::reportDataPointsLeftOut(const QString& path, const SVNetworkList& list)
{
    // The counts are summed as qint64 across all networks. For example, two networks with 3 and 0
    // samples left out and 10 and 5 kept give "3 of the document's 18 samples".
    qint64 leftOut = 0, kept = 0;
    for (const auto& network : list) {
        leftOut += qint64(network->dataPointsLeftOut());
        kept += qint64(network->dataPointCount());
    }
    if (leftOut == 0)
        return;
    auto* alert = new SVAlert(m_window);
    alert->setMessageText(
        tr("Some samples in \"%1\" were left out.").arg(sv::isolatedText(QFileInfo(path).fileName())));
    alert->setInformativeText(tr("%1 of the document's %2 samples were left out: a network keeps only its newest %3. "
                                 "Saving this survey keeps only the samples shown.")
                                  .arg(leftOut)
                                  .arg(leftOut + kept)
                                  .arg(qint64(SVNetwork::MaximumDataPoints)));
    alert->setAlertStyle(SVAlert::Style::Informational);
    alert->beginSheetModalForWindow(m_window, [](int) {});
}

// An empty path loads the list without touching the recent documents or the title, which then
// stays as it was.
void AppDelegate::didOpenFile(const QString& path, const SVNetworkList& list, const QDateTime& lastScanTime)
{
    SVResultsController::Batch batch(*m_results);
    didFindNetworks(list, lastScanTime);
    if (!path.isEmpty()) {
        noteRecentDocument(path);
        m_documents->showDocument(path);
        showDocumentTitle();
    }
    configureAll();
}

void AppDelegate::onFileOpen()
{
    proceedAfterSaveQuestion([this] { doOpen(); });
}

// Save As asks no save question: it starts the save panel straight away.
void AppDelegate::onFileSaveAs()
{
    // Only live results are saved; a shown document is already a file.
    if (isSaving() || isOpening() || !hasUnsavedResults())
        return;
    const QString path = showSavePanel();
    if (!path.isEmpty())
        doSaveWithFileInBackground(path);
}

// If a save starts from the question below, the window stays open; its followUp closes it, and on
// that second call didSaveFile has set a title, so hasUnsavedResults is false and the answer is
// true.
bool AppDelegate::windowShouldClose()
{
    // A save under way is waited for; one that failed keeps the window open.
    if (m_documents->isSaving() && !endRunningSave())
        return false;
    // An open is not: it may never end. Nothing of it has been shown yet.
    cancelOpen();
    switch (showSaveAlertIfNeeded()) {
    case SVAlert::ThirdButtonReturn:
        return true;
    // The window stays open even when the path is empty; only the successful save's followUp
    // closes it.
    case SVAlert::FirstButtonReturn: {
        const QString path = showSavePanel();
        if (!path.isEmpty())
            doSaveWithFileInBackground(path, [this] { m_window->close(); });
        return false;
    }
    default:
        return false;
    }
}

// Always reports the file as taken, even when the user cancels the question or the open later
// fails.
bool AppDelegate::applicationOpenFile(const QString& path)
{
    proceedAfterSaveQuestion([this, path] { doOpenWithFileInBackground(path); });
    return true;
}

// The save is joined so its file is written in full; the open is only abandoned, so a stalled
// reader cannot hold up the caller.
void AppDelegate::waitForBackgroundJobs()
{
    // The save's closing call is queued to this object and never runs once
    // it is gone; what matters is that the file is whole.
    m_documents->waitForSave();
    abandonOpen();
}

void AppDelegate::showDocumentTitle()
{
    // With no document shown, the window title is left as it was.
    if (!m_documents->title().isEmpty())
        m_window->setWindowTitle(sv::plainWindowTitle(sv::shownText(m_documents->title())));
}

// ---- recent documents ----

QStringList AppDelegate::recentDocuments() const
{
    return m_documents->recentDocuments();
}

void AppDelegate::noteRecentDocument(const QString& path)
{
    m_documents->noteRecentDocument(path);
}

// This runs on each aboutToShow, so the menu reflects the current list; each entry goes through
// the save question before opening.
void AppDelegate::rebuildRecentDocumentsMenu()
{
    QMenu* recentMenu = m_documents->recentMenu();
    if (!recentMenu)
        return;
    recentMenu->clear();
    for (const QString& path : recentDocuments()) {
        const QString name = sv::plainMnemonicText(sv::shownText(QFileInfo(path).fileName()));
        QAction* item = recentMenu->addAction(name, this, [this, path] {
            proceedAfterSaveQuestion([this, path] { doOpenWithFileInBackground(path); });
        });
        item->setToolTip(sv::plainToolTip(sv::shownText(path)));
    }
    // The separator is added only when there are entries above it; Clear Menu is always present
    // but disabled when the list is empty.
    if (!recentMenu->isEmpty())
        recentMenu->addSeparator();
    QAction* clear = recentMenu->addAction(tr("Clear Menu"), this, [this] { m_documents->clearRecentDocuments(); });
    clear->setEnabled(!recentDocuments().isEmpty());
}

void AppDelegate::buildDocumentMenuItems(QMenu* file)
{
    QAction* open = file->addAction(tr("Open..."), this, [this] { onFileOpen(); });
    open->setShortcut(QKeySequence::Open);
    m_documents->setRecentMenu(file->addMenu(tr("Open Recent")));
    connect(m_documents->recentMenu(), &QMenu::aboutToShow, this, [this] { rebuildRecentDocumentsMenu(); });
    rebuildRecentDocumentsMenu();
    file->addSeparator();
    QAction* saveAs = file->addAction(tr("Save As..."));
    // Both Ctrl+Shift+S and Ctrl+S lead to Save As; there is no separate Save command.
    saveAs->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_S)});
    m_inspect->addValidatedAction(saveAs, {SVMenuCommand::SaveAs, 0, {}, false, false}, [this] { onFileSaveAs(); });
    m_inspect->menuValidator().watch(file);
    file->addSeparator();
}

// ---- drag and drop ----

bool AppDelegate::documentsEventFilter(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // DragEnter and DragMove share one case because QDragEnterEvent derives from
        // QDragMoveEvent; returning true consumes the event in either case.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (acceptsDrop(drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = draggedFiles(drop->mimeData());
        // Only the count is checked at drop time; a single file with the wrong suffix is accepted
        // here and then rejected by doOpenWithFileInBackground with its alert.
        if (files.size() != 1) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The question and the open come after the drop has ended.
        QMetaObject::invokeMethod(this, [this, path = files.front()] { applicationOpenFile(path); },
                                  Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}
