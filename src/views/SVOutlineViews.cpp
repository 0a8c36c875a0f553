/*
 * Key, menu and mouse handling for the network table and the sidebar tree views, plus free helpers
 * both share. Threshold keys are turned into a number by thresholdForKey and posted on the default
 * notification centre; the network view also claims them at ShortcutOverride so the menu bar never
 * sees them. The network view remembers the record under a first press (weakly), with its time and
 * point, so a second press or double-click can be sent to that record's current row after a
 * reload. The sidebar remembers its open rows by title and the menu's row by its path of titles,
 * so both outlive model resets.
 */
#include "views/SVOutlineViews.h"
#include "model/SVDefaultsKeys.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/SVNetworksTableModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <utility>

// Escape is tested before the modifiers, so it counts with any of them. Worked numbers: Alt+7
// gives 70; Alt+e, the third letter, gives 15 + 10*2 = 35; Escape with a stored 0 gives none, so
// it falls through to the view's own Escape handling. The keypad flag is masked off so Alt with a
// keypad digit still counts, while any other modifier alongside Alt fails the equality test.
std::optional<int> thresholdForKey(int key, Qt::KeyboardModifiers modifiers, qint64 storedThreshold)
{
    if (key == Qt::Key_Escape)
        return storedThreshold >= 1 ? std::optional<int>(0) : std::nullopt;
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods != Qt::AltModifier)
        return std::nullopt;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (key - Qt::Key_0) * 10;
    static constexpr int letters[] = {Qt::Key_Q, Qt::Key_W, Qt::Key_E, Qt::Key_R, Qt::Key_T,
                                      Qt::Key_Y, Qt::Key_U, Qt::Key_I, Qt::Key_O};
    for (int i = 0; i < 9; ++i)
        if (key == letters[i])
            return 15 + 10 * i;
    return std::nullopt;
}

std::optional<int> thresholdForKey(const QKeyEvent& event)
{
    // The stored threshold is read on every call, so Escape counts only while a threshold of at
    // least 1 is in force.
    const qint64 stored = sv::UserDefaults::standardUserDefaults().integerForKey(SVDefaultsKey::SignalStrengthThreshold);
    return thresholdForKey(event.key(), event.modifiers(), stored);
}

bool postThresholdForKey(const QKeyEvent& event)
{
    const auto threshold = thresholdForKey(event);
    if (!threshold)
        return false;
    // The user info holds the chosen threshold under the setting's own key; the event is left
    // alone here and the caller accepts it.
    sv::NotificationCenter::defaultCenter().post(kFilterUsingKeysNotification,
                                                 {{kSignalStrengthThresholdKey, *threshold}});
    return true;
}

bool SVAltKeyState::handle(const QKeyEvent& event)
{
    // Auto-repeated Alt events are passed over, so holding the key down does not flip the state
    // again and again; a press and a release each toggle it.
    if (event.key() != Qt::Key_Alt || event.isAutoRepeat())
        return false;
    m_down = !m_down;
    sv::NotificationCenter::defaultCenter().post(m_down ? kAltKeyDownNotification : kAltKeyUpNotification);
    return true;
}

QPoint contextMenuPoint(const QAbstractItemView& view, const QContextMenuEvent& event)
{
    // A mouse-opened menu uses the event position as it is; for the keyboard the current row's
    // centre is used, or (-1, -1) with no current index, a point outside the viewport and so on no
    // row.
    if (event.reason() != QContextMenuEvent::Keyboard)
        return event.pos();
    const QModelIndex current = view.currentIndex();
    return current.isValid() ? view.visualRect(current).center() : QPoint(-1, -1);
}

void popUpContextMenu(QAbstractItemView& view, const QContextMenuEvent& event,
                      const std::function<QMenu*(QPoint)>& menuForPoint)
{
    const QPoint at = contextMenuPoint(view, event);
    QMenu* menu = menuForPoint(at);
    if (!menu)
        return;
    // WA_DeleteOnClose frees the menu once it closes, so the caller of menuForPoint never deletes
    // it; popup returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The keyboard point is in viewport coordinates and is mapped to global here; a mouse event
    // already carries its global position.
    menu->popup(event.reason() == QContextMenuEvent::Keyboard ? view.viewport()->mapToGlobal(at) : event.globalPos());
}

bool takeSecondaryPress(QMouseEvent& event)
{
    if (event.button() != Qt::RightButton)
        return false;
    // Accepting the right press and returning true tells the caller to skip the base press
    // handler, so the selection and current row stay as they were.
    event.accept();
    return true;
}

// ---- network table ----

SVNetworksView::SVNetworksView(QWidget* parent) : QTreeView(parent)
{
    setAnimated(false);
}

void SVNetworksView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Only a change spanning row 0 through the last top-level row, with uniform heights and more
    // than one cell, takes the fast path; for example (0,0) to (4999,n) over 5000 rows does, while
    // a single cell or a partial range goes through QTreeView.
    const bool everyRow = uniformRowHeights() && model() && topLeft.isValid() && bottomRight.isValid()
                          && !topLeft.parent().isValid() && topLeft.row() == 0
                          && bottomRight.row() == model()->rowCount() - 1 && topLeft != bottomRight;
    if (everyRow)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles); // editors, then the viewport whole
    else
        QTreeView::dataChanged(topLeft, bottomRight, roles);
}

bool SVNetworksView::event(QEvent* event)
{
    // Alt with a letter is a menu mnemonic on this platform: the threshold
    // keys are claimed before the menu bar sees them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as an ordinary key press to this view,
        // where keyPressEvent posts the threshold.
        if (thresholdForKey(*key)) {
            event->accept();
            return true;
        }
    }
    return QTreeView::event(event);
}

void SVNetworksView::keyPressEvent(QKeyEvent* event)
{
    // Alt is handled first so its own press never reaches the threshold test; threshold keys come
    // before Escape, so Escape with a stored threshold clears the threshold instead of the
    // selection.
    if (m_alt.handle(*event)) {
        event->accept();
        return;
    }
    if (postThresholdForKey(*event)) {
        event->accept();
        return;
    }
    // Only plain Escape outside editing is taken here; while an editor is open, Escape is left to
    // the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        // Escape without a threshold to clear deselects.
        if (selectionModel() && selectionModel()->hasSelection()) {
            clearSelection();
            event->accept();
            return;
        }
    }
    // Edit keys open an editor only when none is open; otherwise, or when no shown cell is
    // editable, the key goes on to QTreeView.
    if (isEditKey(*event) && state() != EditingState && editNoteOfCurrentRow(*event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool SVNetworksView::isEditKey(const QKeyEvent& event)
{
    // The keypad flag is masked so keypad Enter still counts as unmodified.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return event.key() == Qt::Key_F2 || event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

bool SVNetworksView::editNoteOfCurrentRow(QKeyEvent& event)
{
    // The rows are selected whole: the key edits the row's editable cell,
    // whichever column the current cell happens to be in.
    QModelIndex current = currentIndex();
    // With no current index, the first selected row stands in for it.
    if (!current.isValid() && selectionModel() && !selectionModel()->selectedRows().isEmpty())
        current = selectionModel()->selectedRows().first();
    if (!current.isValid() || !model())
        return false;
    // Columns are scanned in visual order, skipping hidden ones, so the leftmost shown editable
    // cell is the one edited; edit() with EditKeyPressed leaves it to the view's edit triggers
    // whether an editor opens.
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int column = header()->logicalIndex(visual);
        if (column < 0 || header()->isSectionHidden(column))
            continue;
        const QModelIndex cell = current.siblingAtColumn(column);
        if (model()->flags(cell) & Qt::ItemIsEditable)
            return edit(cell, EditKeyPressed, &event);
    }
    return false;
}

void SVNetworksView::keyReleaseEvent(QKeyEvent* event)
{
    if (m_alt.handle(*event)) {
        event->accept();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

// Needs a live record from the first press, a timestamp no earlier than that press, and both
// elapsed time and Manhattan distance within the platform limits; with a 400 ms interval and a 10
// px drag distance, a press 300 ms later and 4+3 = 7 px away counts.
bool SVNetworksView::isSecondPress(const QMouseEvent& event) const
{
    // The platform's own test for a double-click: soon after, close by.
    return !m_pressedRecord.expired() && event.timestamp() >= m_pressTime
        && event.timestamp() - m_pressTime <= quint64(QApplication::doubleClickInterval())
        && (event.position().toPoint() - m_pressPoint).manhattanLength() <= QApplication::startDragDistance();
}

// Without this table model or a remembered record the point stays as it is; a record gone from the
// model gives none. Over the record's own row the point is kept, otherwise y moves to the centre
// of that row's current rectangle, in the column under the pointer or column 0, while x is kept.
std::optional<QPoint> SVNetworksView::pointOfPressedRecord(const QMouseEvent& event) const
{
    const auto* table = qobject_cast<const SVNetworksTableModel*>(model());
    const auto record = m_pressedRecord.lock();
    const QPoint at = event.position().toPoint();
    if (!table || !record)
        return at;
    const int row = table->rowOf(record.get());
    if (row < 0)
        return std::nullopt;
    const QModelIndex under = indexAt(at);
    if (under.isValid() && under.row() == row)
        return at;
    const QRect rect = visualRect(table->index(row, under.isValid() ? under.column() : 0));
    if (!viewport()->rect().intersects(rect))
        return std::nullopt; // moved out of sight: nothing the user aimed at
    return QPoint(at.x(), rect.center().y());
}

// Hands handle the same event at another point of the viewport.
template <typename Handler>
static void atPoint(const QMouseEvent& event, QEvent::Type type, QPoint at, Handler&& handle)
{
    // The copy keeps button, buttons, modifiers, device and timestamp, so the base handlers see
    // the same click only at the new local position; scene and global positions stay those of the
    // original event.
    QMouseEvent moved(type, QPointF(at), event.scenePosition(), event.globalPosition(), event.button(),
                      event.buttons(), event.modifiers(), event.pointingDevice());
    moved.setTimestamp(event.timestamp());
    handle(&moved);
}

void SVNetworksView::mousePressEvent(QMouseEvent* event)
{
    // m_pressed follows whether the left button is still held after this event; isPressed reads it
    // to hold back reloads.
    m_pressed = event->buttons() & Qt::LeftButton;
    // A qualifying second press is redirected and returns early, keeping the first press's record,
    // time and point, so the double-click event that follows is matched against the same record.
    if (event->button() == Qt::LeftButton && isSecondPress(*event)) {
        m_secondPressSeen = true;
        const auto at = pointOfPressedRecord(*event);
        // The record is gone or out of sight: the press is swallowed rather than landing on
        // whatever row now sits there.
        if (!at) {
            event->accept();
            return;
        }
        atPoint(*event, event->type(), *at, [this](QMouseEvent* e) { QTreeView::mousePressEvent(e); });
        return;
    }
    const auto* table = qobject_cast<const SVNetworksTableModel*>(model());
    const QModelIndex under = indexAt(event->position().toPoint());
    // The record is held weakly, so a reload that drops it makes it expire and the next
    // isSecondPress test fail.
    m_pressedRecord = table && under.isValid() ? table->rowAt(under.row()) : nullptr;
    m_secondPressSeen = false;
    m_pressTime = event->timestamp();
    m_pressPoint = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void SVNetworksView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_pressed = event->buttons() & Qt::LeftButton;
    // std::exchange reads and resets the flag in one step, so each double-click uses up at most
    // one seen press.
    const bool secondPressSeen = std::exchange(m_secondPressSeen, false);
    const auto at = pointOfPressedRecord(*event);
    if (!at) {
        event->accept();
        return;
    }
    // Where the platform sends no press of its own before the double-click,
    // the view is pressed on the record first: a reload since the first
    // click left the view no pressed row to compare with.
    if (!secondPressSeen && !m_pressedRecord.expired())
        atPoint(*event, QEvent::MouseButtonPress, *at, [this](QMouseEvent* e) { QTreeView::mousePressEvent(e); });
    atPoint(*event, event->type(), *at, [this](QMouseEvent* e) { QTreeView::mouseDoubleClickEvent(e); });
}

void SVNetworksView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = event->buttons() & Qt::LeftButton;
    QTreeView::mouseReleaseEvent(event);
}

// ---- sidebar ----

SVSideView::SVSideView(QWidget* parent) : QTreeView(parent)
{
    // Open rows are tracked by display text, not by index, because indexes do not outlive the
    // model's resets; rows sharing a title share one entry.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        m_expanded.insert(index.data().toString());
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        m_expanded.remove(index.data().toString());
    });
}

void SVSideView::setExpandedTitles(const QStringList& titles)
{
    // The set is replaced whole; duplicate titles fold into one.
    m_expanded = QSet<QString>(titles.begin(), titles.end());
}

QStringList SVSideView::expandedTitles() const
{
    // Sorted so the stored list does not depend on the set's iteration order.
    QStringList out(m_expanded.begin(), m_expanded.end());
    out.sort();
    return out;
}

void SVSideView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Up, Down, Tab and Backtab go to the base class; Left and Right only on a row with children;
    // plain Space toggles the first selected row; every other key is ignored and so passes to the
    // parent widget.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QTreeView::keyPressEvent(event);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Opens or closes a category; never moves to another row.
        if (current.isValid() && model() && model()->hasChildren(current.siblingAtColumn(0))) {
            QTreeView::keyPressEvent(event);
            return;
        }
        break;
    case Qt::Key_Space:
        // Space with any modifier falls through to the ignore below.
        if (event->modifiers() == Qt::NoModifier && selectionModel()) {
            const QModelIndexList selected = selectionModel()->selectedRows();
            if (!selected.isEmpty()) {
                const QModelIndex row = selected.first();
                if (isExpanded(row))
                    collapse(row);
                else
                    expand(row);
            }
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    // Letters, digits and the other moving keys would jump to a row and
    // narrow the table; they go on to the window instead.
    event->ignore();
}

QModelIndex SVSideView::clickedIndex() const
{
    QModelIndex found;
    // Walks m_clicked from the top title down, at each level taking the first child of the
    // previous match whose column-0 text equals the title; ["A", "B"] finds A among the top rows,
    // then B among A's children. A level without a match gives an invalid index, as does an empty
    // path.
    for (const QString& title : m_clicked) {
        const QModelIndex parent = found;
        found = {};
        for (int row = 0; model() && row < model()->rowCount(parent); ++row)
            if (model()->index(row, 0, parent).data().toString() == title) {
                found = model()->index(row, 0, parent);
                break;
            }
        if (!found.isValid())
            return {};
    }
    return found;
}

void SVSideView::mousePressEvent(QMouseEvent* event)
{
    // A secondary click picks no side filter.
    if (!takeSecondaryPress(*event))
        QTreeView::mousePressEvent(event);
}

void SVSideView::expandWithChildren(const QModelIndex& index, bool expand)
{
    // An invalid index stands for the whole tree.
    if (!index.isValid()) {
        if (expand)
            expandAll();
        else
            collapseAll();
        return;
    }
    if (expand) {
        expandRecursively(index);
        return;
    }
    // Collapsing closes the children depth first and then the row, so descendants stay closed when
    // it is reopened; each collapse also drops its title from m_expanded through the collapsed
    // signal.
    for (int row = 0; row < model()->rowCount(index); ++row)
        expandWithChildren(model()->index(row, 0, index), false);
    collapse(index);
}

QMenu* SVSideView::menuForPoint(const QPoint& viewportPoint)
{
    // The title path is rebuilt before the validity check, so a click off every row leaves
    // m_clicked empty and clickedIndex invalid.
    const QModelIndex index = indexAt(viewportPoint).siblingAtColumn(0);
    m_clicked.clear();
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        m_clicked.prepend(i.data().toString());
    if (!index.isValid())
        return nullptr;
    const bool expandable = model()->hasChildren(index);
    // Only expandable rows are selected, replacing the selection, so the menu's row shows as
    // chosen; a leaf row leaves the selection as it is.
    if (expandable && selectionModel())
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto* menu = new QMenu(this);
    // The sidebar is rebuilt every few seconds: each action finds its row
    // again and does nothing when it is gone.
    QAction* expandItem = menu->addAction(tr("Expand Item"), this, [this] {
        if (const QModelIndex i = clickedIndex(); i.isValid())
            expandWithChildren(i, true);
    });
    QAction* collapseItem = menu->addAction(tr("Collapse Item"), this, [this] {
        if (const QModelIndex i = clickedIndex(); i.isValid())
            expandWithChildren(i, false);
    });
    // Both item actions are enabled only on rows with children.
    expandItem->setEnabled(expandable);
    collapseItem->setEnabled(expandable);
    menu->addAction(tr("Expand All"), this, [this] { expandWithChildren({}, true); });
    menu->addAction(tr("Collapse All"), this, [this] { expandWithChildren({}, false); });
    return menu;
}

void SVSideView::contextMenuEvent(QContextMenuEvent* event)
{
    popUpContextMenu(*this, *event, [this](QPoint at) { return menuForPoint(at); });
}
