// The records, the filter, and the refresh of the table, sidebar and footers.

#include "app/SVResultsController.h"

#include "app/SVMainWindow.h"
#include "app/SVWindowTexts.h"
#include "model/SVDefaultsKeys.h"
#include "model/SVNetwork.h"
#include "model/SVNetworkColumns.h"
#include "platform/UserDefaults.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVOutlineViews.h"
#include "views/SVSideViewModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {

// Maps a column's comparison kind onto the sort descriptor's; any kind not named here falls back
// to plain Compare.
SVSortDescriptor::Comparison comparisonFor(SVColumnComparison c)
{
    switch (c) {
    case SVColumnComparison::LocalizedStandard: return SVSortDescriptor::Comparison::LocalizedStandard;
    case SVColumnComparison::CaseInsensitive: return SVSortDescriptor::Comparison::CaseInsensitive;
    default: return SVSortDescriptor::Comparison::Compare;
    }
}

} // namespace

SVResultsController::SVResultsController(SVMainWindow* window, SVSideView* sideView, SVSideViewModel* sideModel,
                                         SVNetworksTableModel* networksModel, sv::UserDefaults& defaults,
                                         SVResultsHost host, QObject* parent)
    : QObject(parent),
      m_window(window),
      m_sideView(sideView),
      m_sideModel(sideModel),
      m_networksModel(networksModel),
      m_defaults(defaults),
      m_host(std::move(host))
{
    // The table model reads its rows under the same recursive lock that guards the lists here, and
    // configureNetworksView holds that lock while reloading the model, so the same thread may take
    // it twice.
    m_networksModel->setLock(&m_lock);
    // A new sort order from the table reorders the filtered list without filtering the records
    // again.
    connect(m_networksModel, &SVNetworksTableModel::sortDescriptorsDidChange, this,
            [this](const QString&, bool) { filteredNetworksDidSort(); });
    connect(m_sideView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { sideViewSelectionDidChange(); });
}

// Both getters return a copy of the list taken under the lock, so a caller can iterate over it
// while the stored list is replaced.
SVNetworkList SVResultsController::networks() const
{
    std::lock_guard g(m_lock);
    return m_networks;
}

SVNetworkList SVResultsController::filteredNetworks() const
{
    std::lock_guard g(m_lock);
    return m_filteredNetworks;
}

void SVResultsController::refresh(Refresh what, bool force)
{
    // Requests merge by keeping the larger Refresh value: a Reload (1) after a Filter (2) still
    // leaves 2 pending, and force stays set once any request has asked for it.
    m_pending = std::max(m_pending, int(what));
    m_pendingForce = m_pendingForce || force;
    // Inside a Batch the request only waits; the outermost Batch's destructor flushes it.
    if (m_batchDepth == 0)
        flush();
}

namespace {
// A private event type, registered once during static initialisation, that marks the deferred
// flush.
const QEvent::Type FlushEvent = QEvent::Type(QEvent::registerEventType());
}

void SVResultsController::refreshSoon(Refresh what, bool force)
{
    m_pending = std::max(m_pending, int(what));
    m_pendingForce = m_pendingForce || force;
    // Only one flush event is queued at a time; any request before it arrives only widens
    // m_pending.
    if (std::exchange(m_flushPosted, true))
        return;
    // Low priority: behind what is queued already, such as the settings
    // panes' own call to filter again.
    QCoreApplication::postEvent(this, new QEvent(FlushEvent), Qt::LowEventPriority);
}

bool SVResultsController::event(QEvent* event)
{
    if (event->type() != FlushEvent)
        return QObject::event(event);
    // Cleared before flushing, so a request made during or after this flush can post a new event.
    m_flushPosted = false;
    // Inside a batch, or while the host holds soon refreshes, the work stays in m_pending until
    // the next refresh or the end of the batch picks it up; an unset holdsSoonRefresh never holds
    // anything.
    if (m_batchDepth == 0 && !(m_host.holdsSoonRefresh && m_host.holdsSoonRefresh()))
        flush();
    return true;
}

void SVResultsController::setNetworks(const SVNetworkList& list)
{
    {
        std::lock_guard g(m_lock);
        m_networks = list;
    }
    refresh(Refresh::Filter);
}

void SVResultsController::flush()
{
    // The pending state is read and reset first, so a request made while this runs is kept for a
    // later flush instead of being lost.
    const int pending = std::exchange(m_pending, 0);
    const bool force = std::exchange(m_pendingForce, false);
    // Returns when nothing is pending, or when the window is gone, since m_window is a QPointer
    // that becomes null once the window is destroyed.
    if (pending == 0 || !m_window)
        return;
    // Filter (2) includes the reload; a Reload (1) alone skips runFilter and runs only the
    // configure step.
    const bool filters = pending >= int(Refresh::Filter);
    // Only passes that filter are timed, and the time covers both the filter and any configure
    // step that follows it.
    const double start = filters ? m_host.passClock() : 0;
    if (filters)
        runFilter();
    // An open editor would be destroyed by a reload.
    if (force || !isEditingCell(*m_window->networksView()))
        configureAll();
    if (filters)
        m_lastFilterPassSeconds = m_host.passClock() - start;
}

void SVResultsController::filteredNetworksDidSort()
{
    {
        std::lock_guard g(m_lock);
        // A sort moves no record in or out of the list, and the table has just
        // sorted the rows it shows: filtering again would sort them once more.
        // A table left behind by a held reload has the list filtered again.
        QSet<const SVNetwork*> shown;
        // Every shown record goes into a set and is ticked off as the table's rows are walked. For
        // example, if the table holds A,B and the list holds A,B,C, then C stays in the set and
        // the list is filtered again.
        shown.reserve(m_filteredNetworks.size());
        for (const auto& n : std::as_const(m_filteredNetworks))
            shown.insert(n.get());
        SVNetworkList sorted;
        sorted.reserve(m_filteredNetworks.size());
        bool same = true;
        for (const auto& row : m_networksModel->rows()) {
            auto n = std::dynamic_pointer_cast<SVNetwork>(row);
            // A row that is not an SVNetwork, is not in the list, or repeats a record already seen
            // fails remove(), which ends the walk.
            if (!n || !shown.remove(n.get())) {
                same = false;
                break;
            }
            sorted.append(std::move(n));
        }
        // This returns from inside the lock's scope; because the mutex is recursive, refresh can
        // take it again on this thread.
        if (!same || !shown.isEmpty())
            return refresh(Refresh::Filter);
        m_filteredNetworks = std::move(sorted);
    }
    // The records are the same but now in the table's order, so only the views need reloading.
    refresh(Refresh::Reload);
}

void SVResultsController::filterAndSetNetworks(const SVNetworkList& list)
{
    setNetworks(list);
}

// Builds the filter's input from the defaults, this controller's filter fields and the host's scan
// state, all under the lock. It then applies every part of the outcome: the filtered list, the
// hidden columns, the footer notice and the sidebar.
void SVResultsController::runFilter()
{
    std::lock_guard g(m_lock);
    SVFilterState state;
    state.showSecure = m_defaults.boolForKey(SVDefaultsKey::ShowSecure);
    state.showAdHoc = m_defaults.boolForKey(SVDefaultsKey::ShowAdHoc);
    state.quickFilter = m_quickFilterFlags;
    state.signalStrengthThreshold = m_signalStrengthThreshold;
    state.units = m_host.units();
    state.filterString = m_filterString;
    state.sourceItemFilterIdentifier = m_sideFilter.identifier();
    state.sourceItemFilterString = m_sideFilter.filterString();
    state.isScanning = m_host.isScanning();
    state.association = m_host.association();
    state.sortDescriptors = sortDescriptors();
    state.footerNoticeShown = m_rightFooterNotice;

    SVFilterOutcome outcome = SVNetworkFilter::filterAndSetNetworks(m_networks, state);
    m_filteredNetworks = outcome.filteredNetworks;
    // An outcome with no column set clears the model's filtered columns instead of keeping the old
    // ones.
    m_networksModel->setFilteredColumnIdentifiers(outcome.filteredColumnIdentifiers.value_or(QSet<QString>()));
    applyFooterNotice(outcome.footer);
    rebuildSideView(outcome.sideViewItems);
    emit didFilter();
}

// Gives at most one descriptor: the table's current sort column, when it names a known column that
// has a sort key; otherwise the filter gets none.
QList<SVSortDescriptor> SVResultsController::sortDescriptors() const
{
    const SVNetworkColumn* column = networkColumn(m_networksModel->sortIdentifier());
    if (!column || column->sortKey.isEmpty())
        return {};
    return {SVSortDescriptor{column->sortKey, m_networksModel->sortAscending(), comparisonFor(column->comparison)}};
}

// Only stores the text; the caller uses the returned flag to decide whether to refresh.
bool SVResultsController::setFilterString(const QString& text)
{
    if (text == m_filterString)
        return false;
    m_filterString = text;
    return true;
}

// Stores both values without refreshing; the caller asks for the refresh.
void SVResultsController::setQuickFilter(int tag, SVQuickFilter flags)
{
    m_quickFilterFlags = flags;
    m_quickFilterTag = tag;
}

// Clearing the view's selection fires sideViewSelectionDidChange synchronously; the filter and the
// kept selection are then cleared whatever that handler did.
void SVResultsController::clearSideFilter()
{
    m_sideView->clearSelection();
    m_sideFilter.clear();
    m_sideSelection.reset();
}

// Keep leaves both the label and m_rightFooterNotice unchanged; the flag goes back into the next
// filter state as footerNoticeShown.
void SVResultsController::applyFooterNotice(const SVFooterNotice& notice)
{
    QLabel* footer = m_window->rightFooterLbl();
    switch (notice.action) {
    case SVFooterNotice::Action::Keep:
        break;
    case SVFooterNotice::Action::Show:
        footer->setText(notice.text);
        // HexArgb keeps the colour's alpha in the style sheet, for example #80ff0000 for
        // half-transparent red.
        footer->setStyleSheet(QStringLiteral("color: %1").arg(notice.color.name(QColor::HexArgb)));
        m_rightFooterNotice = true;
        break;
    case SVFooterNotice::Action::Clear:
        footer->clear();
        footer->setStyleSheet(QString());
        m_rightFooterNotice = false;
        break;
    }
}

void SVResultsController::visitSideViewRows(const std::function<void(const QModelIndex&)>& visit) const
{
    // A depth-first walk with an explicit stack, starting at the invisible root. Each child is
    // visited before it is pushed, so every row is visited once, and always before its own
    // children.
    std::vector<QModelIndex> stack{QModelIndex()};
    while (!stack.empty()) {
        const QModelIndex parent = stack.back();
        stack.pop_back();
        for (int row = 0; row < m_sideModel->rowCount(parent); ++row) {
            const QModelIndex index = m_sideModel->index(row, 0, parent);
            visit(index);
            stack.push_back(index);
        }
    }
}

void SVResultsController::rebuildSideView(const QVector<SVSideViewItem>& items)
{
    // Most ticks change no row of the sidebar: resetting it then would lay
    // it out and repaint it, its scroll bar with it, for nothing.
    if (std::ranges::equal(items, m_sideModel->items())) {
        // The model is left alone only when the items are equal and the view's selection already
        // matches the kept selection: exactly the kept row, or nothing when no row is kept.
        const QModelIndex keep = m_sideSelection ? m_sideModel->indexOf(*m_sideSelection) : QModelIndex();
        const QModelIndexList selected = m_sideView->selectionModel()->selectedRows();
        if (keep.isValid() ? selected == QModelIndexList{keep} : selected.isEmpty())
            return;
    }
    // Marks the rebuild so that sideViewSelectionDidChange ignores the selection changes it
    // causes.
    m_reloading = true;
    // The reader's place stays: selecting the kept row would scroll to it.
    const int scroll = m_sideView->verticalScrollBar()->value();
    // setItems returns the index of the kept selection within the new items, or an invalid index
    // if that item is gone.
    const QModelIndex keep = m_sideModel->setItems(items, m_sideSelection);
    // Expansion is restored by title, so a group keeps its expanded state across the rebuild as
    // long as its title does not change.
    visitSideViewRows([&](const QModelIndex& index) {
        if (m_sideView->isExpandedTitle(index.data().toString()))
            m_sideView->expand(index);
    });
    // The kept row becomes the current one as well, so Up and Down go on
    // from it rather than from the top.
    if (keep.isValid())
        m_sideView->selectionModel()->setCurrentIndex(keep, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    // The rows are laid out before the scroll position is restored, so the scroll bar's range
    // already covers the new rows when the value is set.
    m_sideView->doItemsLayout();
    m_sideView->verticalScrollBar()->setValue(scroll);
    m_reloading = false;
}

// Records the user's sidebar choice. When the side filter reports that the choice changed what is
// filtered, it clears every user highlight and asks for a filter pass.
void SVResultsController::sideViewSelectionDidChange()
{
    if (m_reloading)
        return;
    const QModelIndexList selected = m_sideView->selectionModel()->selectedRows();
    const SVSideViewItem* item = selected.isEmpty() ? nullptr : m_sideModel->itemAt(selected.first());
    if (item)
        m_sideSelection = SVSideViewSelection::of(*item);
    else
        m_sideSelection.reset();
    if (m_sideFilter.selectionDidChange(item)) {
        // networks() returns a copy of the list, but the records in it are shared, so the
        // highlight is cleared on the live records.
        for (const auto& n : networks())
            n->setUserHighlighted(false);
        // After the selection's own handlers: the sidebar is rebuilt by the filter.
        QTimer::singleShot(0, this, [this] { refresh(Refresh::Filter); });
    }
}

// The reload step updates the table, the selected tab, the left footer's counts and the state
// info, in that order.
void SVResultsController::configureAll()
{
    configureNetworksView();
    m_host.configureSelectedTab();
    // Each getter takes the lock on its own, so the two counts come from two separate reads.
    m_window->leftFooterLbl()->setText(leftFooterText(networks().size(), filteredNetworks().size()));
    m_host.updateStateInfo();
}

void SVResultsController::configureNetworksView()
{
    // Held for the whole reload, so the filtered list cannot change while the model is given its
    // rows.
    std::lock_guard g(m_lock);
    QVector<SVNetworkRow> rows;
    rows.reserve(m_filteredNetworks.size());
    for (const auto& n : std::as_const(m_filteredNetworks))
        rows.append(n);
    QTreeView* view = m_window->networksView();
    // The selection is compared by row identity rather than by index, because a reload can move
    // rows.
    const auto selectedRows = [&] {
        QSet<const SVNetworkDelegate*> out;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            out.insert(m_networksModel->rowAt(index.row()).get());
        return out;
    };
    const QSet<const SVNetworkDelegate*> before = selectedRows();
    m_reloading = true;
    // The lambda picks the rows to highlight: those whose best network the user highlighted.
    // m_reloading hides the reload's own selection changes from the selection handlers.
    const bool reloaded = reloadNetworksView(*view, *m_networksModel, std::move(rows), [](const SVNetworkDelegate& row) {
        const auto n = row.bestNetwork();
        return n && n->userHighlighted();
    });
    m_reloading = false;
    if (reloaded)
        emit didReload();
    // A reload that dropped or filtered out a selected row changed the
    // selection: its handler runs, so nothing keeps showing the old record.
    if (reloaded && selectedRows() != before)
        m_host.selectionDidChange();
}
