// The network table as CSV, the annotations CSV files and copying rows.

#include "app/AppDelegate.h"
#include "app/SVResultsController.h"
#include "platform/BackgroundJobs.h"
#include "app/SVInspectController.h"
#include "model/SVDefaultsKeys.h"

#include "app/SVAlert.h"
#include "model/SVCSVExport.h"
#include "app/SVMainWindow.h"
#include "app/SVProgressWindowController.h"
#include "app/SVRowCopy.h"
#include "model/SVAnnotationsHelper.h"
#include "model/SVNetwork.h"
#include "platform/Clock.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "model/SVNetworkColumns.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVNetworksTableSetup.h"
#include "views/SVPlainText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStringDecoder>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace {

// An annotations file larger than this is not one.
constexpr qint64 kMaxAnnotationsFileSize = 64 * 1024 * 1024;

// Returns the bar's menu whose action text equals the title exactly, including the '&' mnemonic
// marker, so callers must pass the same translated string the menu was made with; null when no
// menu matches.
QMenu* menuTitled(QMenuBar* bar, const QString& title)
{
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Shows a modal critical alert with the headline above the reason, and blocks until the user
// dismisses it.
void showFileAlert(QWidget* window, const QString& message, const QString& reason)
{
    SVAlert alert(window);
    alert.setAlertStyle(SVAlert::Style::Critical);
    alert.setMessageText(message);
    alert.setInformativeText(reason);
    alert.runModal();
}

} // namespace

// Expects the File and Edit menus to exist already, as buildMenus makes them first, so they can be
// found by their titles; with no File menu, no export or import items are added.
void AppDelegate::buildExportMenus()
{
    // Made before any export item can fire; doExportWithFileInBackground starts every network
    // export as a job on it.
    m_exportJobs = std::make_shared<sv::BackgroundJobs>();

    QMenuBar* bar = m_window->menuBar();
    if (QMenu* file = menuTitled(bar, tr("&File"))) {
        // The insertion point is the last action with the quit role; if there is none it stays
        // null, and insertAction and insertSeparator then append at the end of the menu.
        QAction* before = nullptr;
        for (QAction* a : file->actions())
            if (a->menuRole() == QAction::QuitRole)
                before = a;
        // Each item is enabled by the inspect controller's validation for its command, and when
        // triggered it calls the given member function on this object through the pointer.
        auto add = [&](const QString& title, void (AppDelegate::*action)(), SVMenuCommand command) {
            auto* a = new QAction(title, file);
            m_inspect->addValidatedAction(a, {command, 0, {}, false, false}, [this, action] { (this->*action)(); });
            file->insertAction(before, a);
        };
        add(tr("Export All Networks..."), &AppDelegate::onFileSummaryExportAllNetworks,
            SVMenuCommand::ExportAllNetworks);
        add(tr("Export Displayed Networks..."), &AppDelegate::onFileSummaryExportDisplayedNetworks,
            SVMenuCommand::ExportDisplayedNetworks);
        add(tr("Export Selected Networks..."), &AppDelegate::onFileSummaryExportSelectedNetworks,
            SVMenuCommand::ExportSelectedNetworks);
        file->insertSeparator(before);
        add(tr("Export Annotations..."), &AppDelegate::onFileAnnotationsExportCSV, SVMenuCommand::Other);
        add(tr("Import Annotations..."), &AppDelegate::onFileAnnotationsImportCSV, SVMenuCommand::Other);
        file->insertSeparator(before);
    }

    // A missing Edit menu is made and placed before the bar's second item, so it follows the first
    // menu; with fewer than two menus, the null position appends it at the end.
    QMenu* edit = menuTitled(bar, tr("E&dit"));
    if (!edit) {
        edit = new QMenu(tr("E&dit"), bar);
        const QList<QAction*> menus = bar->actions();
        bar->insertMenu(menus.size() > 1 ? menus.at(1) : nullptr, edit);
    }
    // Copy leads the menu, above what others put there.
    auto* copyAction = new QAction(tr("Copy"), edit);
    connect(copyAction, &QAction::triggered, this, [this] { copy(); });
    // Taken before anything is inserted, so Copy and then Paste both land ahead of the old first
    // item, in that order; on an empty menu value(0) gives null, both append, and no separator is
    // added.
    QAction* first = edit->actions().value(0);
    edit->insertAction(first, copyAction);
    // Nothing here is pasted; the item shows the command is not for this window.
    auto* pasteAction = new QAction(tr("Paste"), edit);
    pasteAction->setShortcut(QKeySequence::Paste);
    pasteAction->setEnabled(false);
    edit->insertAction(first, pasteAction);
    if (first)
        edit->insertSeparator(first);
    copyAction->setShortcut(QKeySequence::Copy);
    // The focused view decides what Copy copies; the table's own copy of
    // one cell must not take the shortcut first.
    copyAction->setShortcutContext(Qt::WindowShortcut);
    // Copy is enabled exactly where it copies, kept so as the focus and the
    // selection move: elsewhere its key goes to the focused view.
    auto validateCopy = [this, copyAction] {
        const SVMenuItemInfo item{SVMenuCommand::Copy, 0, {}, false, false};
        copyAction->setEnabled(validateMenuItem(item, m_inspect->focusState()).enabled);
    };
    // Each connection uses copyAction as its context object, so it ends when the action is
    // destroyed; the focus connection's handle is also kept in m_copyFocusWatch.
    m_copyFocusWatch = connect(qApp, &QApplication::focusChanged, copyAction, validateCopy);
    connect(networksView()->selectionModel(), &QItemSelectionModel::selectionChanged, copyAction, validateCopy);
    connect(edit, &QMenu::aboutToShow, copyAction, validateCopy);
    // Sets the starting state before any focus or selection change has happened.
    validateCopy();

}

// When a responder is installed, it answers in place of any dialog, receiving the panel name and
// the suggested name. Only "annotationsImport" opens an existing file; every other name gives a
// save panel. An empty result means cancelled, and every caller returns on it.
QString AppDelegate::runFilePanel(const QString& panel, const QString& suggestedName)
{
    if (m_filePanelResponder)
        return m_filePanelResponder(panel, suggestedName);
    // Exports start beside the surveys, not in the process's working folder.
    QFileDialog dialog(m_window, QString(), surveyPanelFolder());
    dialog.setNameFilters({tr("CSV files (*.csv *.CSV)"), tr("All files (*)")});
    if (panel == u"annotationsImport") {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setLabelText(QFileDialog::FileName, tr("%1:").arg(tr("Export As")));
        dialog.setLabelText(QFileDialog::Accept, tr("Export"));
        if (!suggestedName.isEmpty())
            dialog.selectFile(suggestedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// ---- network CSV ----

QString AppDelegate::showExportPanel()
{
    // The suggested name is built from the application version and the clock's current time.
    return runFilePanel(QStringLiteral("export"),
                        defaultCSVExportFileName(QCoreApplication::applicationVersion(), m_clock->now()));
}

void AppDelegate::onFileSummaryExportAllNetworks()
{
    const QString path = showExportPanel();
    if (!path.isEmpty())
        doExportWithFileInBackground(path, networks());
}

void AppDelegate::onFileSummaryExportDisplayedNetworks()
{
    const QString path = showExportPanel();
    if (!path.isEmpty())
        doExportWithFileInBackground(path, filteredNetworks());
}

// Here "selected" means marked as user highlighted, which networksSelectionDidChange keeps in step
// with the table's selected rows; if nothing is highlighted, an empty list is passed on.
void AppDelegate::onFileSummaryExportSelectedNetworks()
{
    const QString path = showExportPanel();
    if (path.isEmpty())
        return;
    SVNetworkList selected;
    {
        for (const auto& n : networks())
            if (n->userHighlighted())
                selected.append(n);
    }
    doExportWithFileInBackground(path, selected);
}

void AppDelegate::doExportWithFileInBackground(const QString& path, const SVNetworkList& list)
{
    // The records are copied here, between two merges, and the lines made
    // from the copies on the export's thread: the window never waits for them.
    SVCSVExportSnapshot snapshot =
        csvExportSnapshot(path, list, tableColumnIdentifiers(*networksView()->header()), m_units);
    m_progress->showProgressPanelWithMessage(tr("Exporting") + QStringLiteral(" \"%1\"").arg(sv::isolatedText(path)));
    // The snapshot is moved into the job, so the job reads only its own copy. The outcome goes
    // back through a queued call on this object, so the progress panel, the alert and the signal
    // all run on this object's thread. csvExportDidEnd is emitted for failures too, with written
    // false.
    m_exportJobs->start([this, snapshot = std::move(snapshot)] {
        QString error;
        const bool written = writeCSVExport(snapshot, &error);
        QMetaObject::invokeMethod(
            this,
            [this, path = snapshot.filename, written, error] {
                m_progress->hideProgressPanel();
                if (!written)
                    showFileAlert(m_window, tr("The file \"%1\" could not be written.").arg(sv::isolatedText(path)),
                                  error);
                emit csvExportDidEnd(path, written);
            },
            Qt::QueuedConnection);
    });
}

// ---- annotations CSV ----

void AppDelegate::onFileAnnotationsExportCSV()
{
    const QString path = runFilePanel(QStringLiteral("annotationsExport"), QString());
    if (path.isEmpty())
        return;
    // Starts from the shared store; when the results are saved, each record's own annotations
    // replace the store's entry for the same BSSID.
    QMap<QString, QString> map = SVAnnotationsHelper::sharedAnnotations().annotations();
    if (!hasUnsavedResults()) {
        // A shown document's records carry the annotations they were saved with.
        for (const auto& n : networks())
            if (n->hasAnnotations())
                map.insert(n->bssid(), n->annotations());
    }
    QString error;
    // The whole CSV is produced in memory and written in one call; on failure the alert shows the
    // writer's error text.
    if (!sv::writeFileWhole(path, annotationsCSVData(map), &error))
        showFileAlert(m_window, tr("The file \"%1\" could not be written.").arg(sv::isolatedText(path)), error);
}

void AppDelegate::onFileAnnotationsImportCSV()
{
    const QString path = runFilePanel(QStringLiteral("annotationsImport"), QString());
    if (path.isEmpty())
        return;
    const QString cannotRead = tr("The file \"%1\" could not be read.").arg(sv::isolatedText(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showFileAlert(m_window, cannotRead, file.errorString());
        return;
    }
    // The size is checked before anything is read. The read then asks for one byte past the limit,
    // so a file that grew after this check still fails the byte-count test below.
    if (file.size() > kMaxAnnotationsFileSize) {
        showFileAlert(m_window, cannotRead, tr("It is too large to be an annotations file."));
        return;
    }
    const QByteArray bytes = file.read(kMaxAnnotationsFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxAnnotationsFileSize) {
        showFileAlert(m_window, cannotRead, file.errorString());
        return;
    }
    // Any invalid UTF-8 sequence refuses the whole file; nothing is parsed from a partly decoded
    // text.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        showFileAlert(m_window, cannotRead, tr("It is not UTF-8 text."));
        return;
    }

    // A refusal leaves the store untouched; for a malformed file, import.line names the line that
    // could not be read.
    const SVAnnotationsImport import = parseAnnotationsCSV(text);
    switch (import.refusal) {
    case SVAnnotationsImport::Refusal::Malformed:
        showFileAlert(m_window, tr("The file \"%1\" is not a valid annotations file.").arg(sv::isolatedText(path)),
                      tr("Line %1 could not be read. Nothing was imported.").arg(import.line));
        return;
    case SVAnnotationsImport::Refusal::NotAnnotations:
        showFileAlert(m_window, tr("The file \"%1\" is not an annotations file.").arg(sv::isolatedText(path)),
                      tr("Its lines hold more than a BSSID and an annotation, as an exported network list does. "
                         "Nothing was imported."));
        return;
    case SVAnnotationsImport::Refusal::None:
        break;
    }

    auto& store = SVAnnotationsHelper::sharedAnnotations();
    // The store writes no file it could not read back: an import it cannot
    // hold is refused before anything changes.
    const qint64 size = store.fileSizeWith(import.entries);
    // A negative size means no size could be given, and the alert then names only the limit;
    // otherwise it shows the size the import would reach, with one decimal. The C locale keeps
    // both figures in the same format whatever the user's locale is.
    if (size < 0 || size > store.maximumFileSize()) {
        const QLocale c = QLocale::c();
        const QString most = c.formattedDataSize(store.maximumFileSize(), 0);
        const QString message =
            tr("The file \"%1\" holds more annotations than can be kept.").arg(sv::isolatedText(path));
        showFileAlert(m_window, message,
                      size < 0 ? tr("The annotations can take at most %1. Nothing was imported.").arg(most)
                               : tr("With them the annotations would take %1, more than the %2 they may take. "
                                    "Nothing was imported.")
                                     .arg(c.formattedDataSize(size, 1), most));
        return;
    }
    // The store changes only here, after every check has passed, and it returns the counts used in
    // the report below.
    const SVAnnotationsImportCounts counts = importAnnotations(store, import);
    // A failed save is told by the window's file alerts.
    store.saveToDiskInBackground();
    // Each record is told its annotations may have changed; the filter is then run again, since it
    // matches on the notes.
    for (const auto& n : networks())
        n->annotationsDidChange();
    // The filter reads the notes too.
    m_results->refresh(SVResultsController::Refresh::Filter, true);

    SVAlert report(m_window);
    report.setAlertStyle(SVAlert::Style::Informational);
    report.setMessageText(tr("Annotations imported: %1 added, %2 replaced, %3 removed, %4 lines skipped.")
                              .arg(counts.added)
                              .arg(counts.replaced)
                              .arg(counts.removed)
                              .arg(counts.skipped));
    report.runModal();
}

// ---- copy ----

void AppDelegate::copy()
{
    // Acts only when the networks table itself has focus, and with at least one selected row.
    QTreeView* view = networksView();
    if (!view || QApplication::focusWidget() != view)
        return;
    QModelIndexList selected = view->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // Selection order follows the user's clicks; sorting by row number makes the copied lines
    // follow the table's order.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });

    const QHeaderView* header = view->header();
    const auto columns = networkColumns();
    QVector<SVCopiedColumn> shown;
    // Columns are taken in on-screen order. Hidden sections, and logical indices outside the known
    // column list, are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= int(columns.size()) || header->isSectionHidden(logical))
            continue;
        const SVNetworkColumn& column = columns[size_t(logical)];
        shown.append({column.identifier, networkColumnTitle(column)});
    }
    QString text;
    {
        // The results controller's lock is held while the rows are fetched from the model and
        // turned into text.
        std::lock_guard g(m_results->lock());
        QVector<std::shared_ptr<SVNetworkDelegate>> rows;
        for (const QModelIndex& index : selected)
            rows.append(m_networksModel->rowAt(index.row()));
        text = copiedRowsText(rows, shown, m_networksModel->context());
    }
    // The clipboard takes ownership of the mime data, which is why the pointer is released to it.
    QGuiApplication::clipboard()->setMimeData(copiedRowsMimeData(text).release());
}
