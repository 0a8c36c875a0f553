/*
 * Adapts a flat list of shared row records to a Qt item model, with one row per record and one
 * column per entry of networkColumns(). Each cell value is read from its record on demand, under
 * the optional recursive lock. setRows and sort keep the view's persistent indexes on the same
 * records by pointer identity, and reset the model only when the set of records changes. The
 * units, scanning, font size, filter and palette setters repaint every cell through redrawAll.
 * reloadNetworksView wraps setRows for a live view: it refuses while an editor is open or a button
 * is down, then restores the selection, current row and scroll offsets.
 */
#include "views/SVNetworksTableModel.h"

#include "model/SVNetwork.h"
#include "model/SVNetworkCollection.h"
#include "model/SVNetworkColumns.h"
#include "views/SVOutlineViews.h"
#include "views/SVPlainText.h"

#include <QFont>
#include <QHash>
#include <QItemSelection>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <unordered_set>
#include <utility>

SVNetworksTableModel::SVNetworksTableModel(QObject* parent)
    : QAbstractItemModel(parent), m_palette(networkCellPaletteFromTheme())
{
}

std::unique_lock<std::recursive_mutex> SVNetworksTableModel::guard() const
{
    // With no lock set this returns an empty, unlocked unique_lock, so callers use the same
    // guard() code either way.
    return m_lock ? std::unique_lock<std::recursive_mutex>(*m_lock) : std::unique_lock<std::recursive_mutex>();
}

void SVNetworksTableModel::setRows(QVector<SVNetworkRow> rows)
{
    // Most ticks bring the same records, their values changed and now and
    // then their order: a reset would lay out and repaint the whole table,
    // its header and scroll bars with it, and drop the view's indexes.
    // Read through const: the caller usually keeps a copy of the old rows,
    // and a non-const walk would copy all of them to detach.
    const QVector<SVNetworkRow>& old = m_rows;
    // Rows are compared by record identity, not by value, so a record whose fields changed still
    // counts as the same row.
    const auto same = [](const SVNetworkRow& a, const SVNetworkRow& b) { return a.get() == b.get(); };
    // Same records in the same order: only the values need repainting, so no layout or reset
    // signal is sent.
    if (rows.size() == old.size() && std::ranges::equal(std::as_const(rows), old, same)) {
        m_rows = std::move(rows);
        redrawAll();
        return;
    }
    // Maps each new record to its new position; it is built only when the counts match, since
    // otherwise a reset follows anyway.
    QHash<const SVNetworkDelegate*, int> places;
    if (rows.size() == m_rows.size()) {
        places.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            places.insert(std::as_const(rows)[i].get(), i);
    }
    // The new list is a permutation of the old only if the counts match, there are no duplicate
    // pointers (a duplicate leaves the hash smaller) and every old record is found. Example: old
    // [A,B,C] and new [C,A,B] pass; new [A,A,B] gives places.size() 2 and resets.
    const bool sameRecords = rows.size() == m_rows.size() && places.size() == rows.size()
                             && std::ranges::all_of(old, [&](const SVNetworkRow& r) { return places.contains(r.get()); });
    if (!sameRecords) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // The same records in another order: the rows move, and the view's
    // indexes (its selection, its current row) move with them.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& i : persistent)
        moved.append(index(places.value(old[i.row()].get()), i.column()));
    m_rows = std::move(rows);
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The moved records may also carry new values, so every cell repaints after the move as well.
    redrawAll();
}

SVNetworkRow SVNetworksTableModel::rowAt(int row) const
{
    // An out-of-range row gives an empty pointer, which data, setData and flags rely on instead of
    // bounds-checking themselves.
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

int SVNetworksTableModel::rowOf(const SVNetworkDelegate* row) const
{
    // A linear scan by pointer; the result is -1 when the record is no longer in the list.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == row)
            return i;
    }
    return -1;
}

void SVNetworksTableModel::redrawAll()
{
    // Every cell; the table view repaints such a range whole rather than
    // measuring it row by row (SVNetworksView::dataChanged).
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
}

void SVNetworksTableModel::setUnits(int units)
{
    // std::exchange hands back the old value, so a redraw happens only on a real change; the same
    // pattern serves the next three setters.
    if (std::exchange(m_context.units, units) != units)
        redrawAll();
}

void SVNetworksTableModel::setScanning(bool scanning)
{
    if (std::exchange(m_context.scanning, scanning) != scanning)
        redrawAll();
}

void SVNetworksTableModel::setFontSize(double size)
{
    if (std::exchange(m_fontSize, size) != size)
        redrawAll();
}

void SVNetworksTableModel::setFilteredColumnIdentifiers(const QSet<QString>& identifiers)
{
    if (std::exchange(m_filtered, identifiers) != identifiers)
        redrawAll();
}

void SVNetworksTableModel::setPalette(const SVNetworkCellPalette& palette)
{
    // The palette is not compared, so every call repaints.
    m_palette = palette;
    redrawAll();
}

QModelIndex SVNetworksTableModel::index(int row, int column, const QModelIndex& parent) const
{
    // Any valid parent yields an invalid index, which keeps the model one level deep.
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex SVNetworksTableModel::parent(const QModelIndex&) const
{
    return {}; // the rows are flat: no group row is built
}

int SVNetworksTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SVNetworksTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(networkColumns().size());
}

QVariant SVNetworksTableModel::data(const QModelIndex& index, int role) const
{
    const SVNetworkRow row = rowAt(index.row());
    // rowAt already rejects out-of-range rows; the isValid check also turns away an invalid index.
    if (!index.isValid() || !row)
        return {};
    const SVNetworkColumn& column = networkColumns()[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole: {
        const auto g = guard();
        // The record is read under the controller's lock when one is set; the same holds for the
        // edit and font roles below.
        return sv::shownText(networkCellText(*row, column.identifier, m_context));
    }
    case Qt::EditRole: {
        const auto g = guard();
        // The editable column hands the editor the raw annotation value; every other column gives
        // its cell text.
        return column.editable ? QVariant(row->annotationsValue())
                               : QVariant(networkCellText(*row, column.identifier, m_context));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::FontRole: {
        const auto g = guard();
        // dressNetworkCell works from the cell text, row info, size, units, scanning state and
        // palette, and only its size, bold and italic flags reach the QFont.
        const QString text = networkCellText(*row, column.identifier, m_context);
        SVNetworkCellState state;
        state.fontSize = m_fontSize;
        state.units = m_context.units;
        state.scanning = m_context.scanning;
        const SVNetworkCellDressing d =
            dressNetworkCell(column.identifier, text, networkRowInfo(*row), state, m_palette);
        QFont font;
        font.setPointSizeF(d.fontSize);
        font.setBold(d.bold);
        font.setItalic(d.italic);
        return font;
    }
    case IdentifierRole:
        return column.identifier;
    default:
        return {};
    }
}

bool SVNetworksTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const SVNetworkRow row = rowAt(index.row());
    // Editability is decided by flags(), so collection rows and a refusing annotationsEditable
    // callback block the edit here too.
    if (!row || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    {
        const auto g = guard();
        // A set editor takes precedence; without one, only SVNetwork records take the text.
        if (m_editor) {
            m_editor(*row, value.toString());
        } else if (auto* record = dynamic_cast<SVNetwork*>(row.get())) {
            record->setAnnotations(value.toString());
        }
    }
    // Emitted after the lock scope has closed, so slots reacting to it do not run under the lock.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags SVNetworksTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const SVNetworkRow row = rowAt(index.row());
    // Editable only in an editable column, for a row that is not a collection, and when the
    // annotationsEditable callback, if one is set, allows it.
    if (networkColumns()[size_t(index.column())].editable && !dynamic_cast<SVNetworkCollection*>(row.get())
        && (!m_annotationsEditable || m_annotationsEditable()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant SVNetworksTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const SVNetworkColumn& column = networkColumns()[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return networkColumnTitle(column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignCenter);
    case IdentifierRole:
        return column.identifier;
    default:
        return {};
    }
}

void SVNetworksTableModel::sort(int column, Qt::SortOrder order)
{
    // A column without a sort key leaves the sort descriptor and the row order unchanged.
    if (column < 0 || column >= columnCount() || networkColumns()[size_t(column)].sortKey.isEmpty())
        return;
    m_sortIdentifier = networkColumns()[size_t(column)].identifier;
    m_sortAscending = order == Qt::AscendingOrder;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    // Records are captured by pointer before sorting, so each persistent index can be found again
    // with rowOf afterwards.
    QVector<SVNetworkDelegate*> rowsBefore;
    for (const QModelIndex& i : persistent)
        rowsBefore.append(m_rows[i.row()].get());
    {
        const auto g = guard();
        sortRows(m_rows);
    }
    QModelIndexList moved;
    for (int k = 0; k < persistent.size(); ++k)
        moved.append(index(rowOf(rowsBefore[k]), persistent[k].column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // Emitted after layoutChanged, so listeners see the rows already in their final order.
    emit sortDescriptorsDidChange(m_sortIdentifier, m_sortAscending);
}

void SVNetworksTableModel::sortRows(QVector<SVNetworkRow>& rows) const
{
    // An empty identifier leaves the rows in the order given.
    if (!m_sortIdentifier.isEmpty())
        sortNetworkRows(rows, m_sortIdentifier, m_sortAscending);
}

bool isEditingCell(const QTreeView& view)
{
    // Editors live on the viewport; the table shows no other widgets there.
    const auto children = view.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Any visible direct child of the viewport counts as an open editor.
    return std::any_of(children.begin(), children.end(), [](const QWidget* w) { return w->isVisible(); });
}

bool reloadNetworksView(QTreeView& view, SVNetworksTableModel& model, QVector<SVNetworkRow> rows,
                        const std::function<bool(const SVNetworkDelegate&)>& isUserHighlighted)
{
    if (isEditingCell(view))
        return false;
    // Rows hold still under a press or a drag until the button is up.
    if (const auto* table = qobject_cast<const SVNetworksView*>(&view); table && table->isPressed())
        return false;
    // The scroll offsets are saved now so they can be put back after the rows are replaced.
    const int h = view.horizontalScrollBar()->value();
    const int v = view.verticalScrollBar()->value();

    std::unordered_set<const SVNetworkDelegate*> selected;
    std::shared_ptr<SVNetworkDelegate> current;
    // With a highlight callback the old selection is not consulted, so it is not collected.
    if (!isUserHighlighted && view.selectionModel()) {
        for (const QModelIndex& i : view.selectionModel()->selectedRows())
            selected.insert(model.rowAt(i.row()).get());
    }
    if (view.selectionModel())
        current = model.rowAt(view.selectionModel()->currentIndex().row());

    // The old rows stay alive until the selection has been carried over.
    const QVector<SVNetworkRow> previous = model.rows();
    model.setRows(std::move(rows));

    QItemSelection selection;
    const int last = model.columnCount() - 1;
    for (int i = 0; i < model.rows().size(); ++i) {
        const SVNetworkDelegate* row = model.rows()[i].get();
        // Example: rows A and C were selected and the new order is [C,B,A]; rows 0 and 2 are
        // selected again, across every column.
        const bool keep = isUserHighlighted ? isUserHighlighted(*row) : selected.count(row) > 0;
        if (keep)
            selection.select(model.index(i, 0), model.index(i, last));
    }
    if (QItemSelectionModel* sm = view.selectionModel()) {
        const int currentRow = model.rowOf(current.get());
        if (currentRow >= 0)
            sm->setCurrentIndex(model.index(currentRow, 0), QItemSelectionModel::NoUpdate);
        // ClearAndSelect replaces the whole selection, so rows that were dropped simply disappear
        // from it.
        sm->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    view.horizontalScrollBar()->setValue(h);
    view.verticalScrollBar()->setValue(v);
    return true;
}
