/*
 * Draws the network table's cells: each row is dressed by a shared routine into colours, fonts, an
 * optional level bar and an optional padlock, and painted from that result. Four padlock pixmaps
 * are built up front, one per padlock kind, and chosen by the dressing. Tooltips appear only when
 * a cell's text doesn't fit the room that painting gives it. Editors are counted as they are
 * created and destroyed.
 */
#include "views/SVNetworkCellDelegate.h"

#include "model/SVNetworkColumns.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVPlainText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPath>

// Padlocks are ready before the first paint, so painting never builds pixmaps.
SVNetworkCellDelegate::SVNetworkCellDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    setPadlockColors(networkCellPaletteFromTheme());
}

// Builds a 9×11 logical-pixel padlock at the given device pixel ratio, so it stays sharp on
// high-density screens.
QPixmap SVNetworkCellDelegate::padlockPixmap(const QColor& color, qreal dpr)
{
    const QSize size(9, 11);
    // The backing store is scaled to device pixels, for example 18×22 at a ratio of 2, and the
    // ratio set on the pixmap brings its logical size back to 9×11.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Shackle over a body.
    QPen pen(color, 1.4);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt's arc angles are in sixteenths of a degree, so 0 to 180×16 draws the upper half of the
    // ellipse, the shackle's curve.
    p.drawArc(QRectF(1.7, 0.7, 5.6, 7.0), 0, 180 * 16);
    p.drawLine(QPointF(1.7, 4.2), QPointF(1.7, 5.5));
    p.drawLine(QPointF(7.3, 4.2), QPointF(7.3, 5.5));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0, 5, 9, 6), 1, 1);
    return pixmap;
}

void SVNetworkCellDelegate::setPadlockColors(const SVNetworkCellPalette& palette)
{
    // Without an application object, a ratio of 1 is used.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // The normal padlock uses a fixed blue; only the alternate-highlighted and no-data padlocks
    // follow the palette.
    m_padlocks[size_t(SVPadlock::Normal)] = padlockPixmap(QColor::fromRgbF(0.248f, 0.505f, 0.764f), dpr);
    m_padlocks[size_t(SVPadlock::Highlighted)] = padlockPixmap(Qt::white, dpr);
    m_padlocks[size_t(SVPadlock::AlternateHighlighted)] =
        padlockPixmap(palette.isDarkTheme ? QColor(Qt::darkGray) : palette.textColorForNetwork, dpr);
    m_padlocks[size_t(SVPadlock::NoData)] = padlockPixmap(palette.textColorForNetworkNotFound, dpr);
}

void SVNetworkCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const auto* model = qobject_cast<const SVNetworksTableModel*>(index.model());
    // Rows from other models, or a missing row, are painted by the base delegate.
    const SVNetworkRow row = model ? model->rowAt(index.row()) : nullptr;
    if (!row) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const SVNetworkColumn& column = networkColumns()[size_t(index.column())];
    const QString text = index.data(Qt::DisplayRole).toString();
    const QWidget* widget = option.widget;
    const bool firstResponder = widget && widget->hasFocus();
    const bool active = firstResponder && (option.state & QStyle::State_Active);

    SVNetworkCellState state;
    state.fontSize = model->fontSize();
    state.units = model->units();
    state.scanning = model->isScanning();
    state.rowSelected = option.state & QStyle::State_Selected;
    state.cellHighlighted = state.rowSelected;
    state.editing = isEditing();
    state.tableIsFirstResponder = firstResponder;
    state.columnFiltered = model->filteredColumnIdentifiers().contains(column.identifier);
    SVNetworkCellDressing d;
    {
        // The lock starts empty and is taken only when the model offers a mutex; it is held just
        // while the row is dressed and released before any painting.
        std::unique_lock<std::recursive_mutex> lock;
        if (model->lock())
            lock = std::unique_lock<std::recursive_mutex>(*model->lock());
        d = dressNetworkCell(column.identifier, text, networkRowInfo(*row), state, model->palette());
    }

    painter->save();
    const QRectF frame = option.rect;
    QStyleOptionViewItem panel = option;
    if (!d.highlighted)
        panel.state &= ~QStyle::State_Selected;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    if (d.background)
        painter->fillRect(frame, *d.background);

    if (d.levelBar) {
        const SVLevelBarGeometry g = levelBarGeometry(frame, *d.levelBar);
        if (g.drawn) {
            // The level bar is drawn without antialiasing; its lighter part uses the same colour
            // at a quarter opacity.
            painter->setRenderHint(QPainter::Antialiasing, false);
            const QColor c = levelBarColor(*d.levelBar, d.highlighted, active);
            painter->fillRect(g.bar, c);
            if (!g.lighter.isEmpty()) {
                QColor light = c;
                light.setAlphaF(0.25f);
                painter->fillRect(g.lighter, light);
            }
            drawLevelBarOutline(*painter, g.outline, c);
        }
    }

    QRectF textRect = frame;
    if (d.padlock != SVPadlock::None) {
        const QPixmap& image = padlockImage(d.padlock);
        const SVTextAndImageGeometry g = textAndImageGeometry(frame, image.deviceIndependentSize());
        painter->drawPixmap(g.imageOrigin, image);
        // With a padlock, the text moves into the part of the cell the geometry leaves beside the
        // image.
        textRect = g.text;
    }

    if (!text.isEmpty()) {
        QFont font = option.font;
        // The dressing decides the text's point size, weight and slant, overriding the view's
        // font.
        font.setPointSizeF(d.fontSize);
        font.setBold(d.bold);
        font.setItalic(d.italic);
        painter->setFont(font);
        painter->setPen(d.textColor);
        const QRectF inner = textRect.adjusted(kTextPadding, 0, -kTextPadding, 0);
        const Qt::Alignment align = (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, inner.width());
        // Marks above or below a name stay in its own row.
        painter->setClipRect(frame, Qt::IntersectClip);
        painter->drawText(inner, int(align), shown);
    }
    painter->restore();
}

QSize SVNetworkCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    if (const auto* model = qobject_cast<const SVNetworksTableModel*>(index.model()))
        opt.font.setPointSizeF(model->fontSize());
    // The base size is measured at the model's font size, then widened by the padding on both
    // sides, plus 60 for a level bar or the padlock's width plus 5 for a text-and-image column.
    QSize size = QStyledItemDelegate::sizeHint(opt, index);
    size.setWidth(size.width() + int(2 * kTextPadding));
    const SVNetworkColumn& column = networkColumns()[size_t(index.column())];
    if (column.cell == SVColumnCell::LevelIndicator)
        size.setWidth(size.width() + 60);
    else if (column.cell == SVColumnCell::TextAndImage)
        size.setWidth(size.width() + padlockImage(SVPadlock::Normal).deviceIndependentSize().toSize().width() + 5);
    return size;
}

QWidget* SVNetworkCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Only editors that were actually created are counted, so the count matches the later
    // destroyEditor calls.
    if (editor)
        ++m_editors;
    return editor;
}

void SVNetworkCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The count never goes below zero, even for an editor that was not counted.
    if (editor && m_editors > 0)
        --m_editors;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void SVNetworkCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Each editor is filled from the model only once; the property marks it so later calls to fill
    // it leave what the user has typed alone.
    static const char* const kFilled = "svEditorFilled";
    if (editor->property(kFilled).toBool())
        return;
    editor->setProperty(kFilled, true);
    QStyledItemDelegate::setEditorData(editor, index);
}

QRectF SVNetworkCellDelegate::textRect(const QRectF& frame, const QModelIndex& index) const
{
    // The SSID column keeps room for its padlock whether or not it shows one.
    QRectF rect = frame;
    // Out-of-range columns get the plain frame less padding, without the padlock room.
    if (index.column() >= 0 && index.column() < int(networkColumns().size())
        && networkColumns()[size_t(index.column())].cell == SVColumnCell::TextAndImage)
        rect = textAndImageGeometry(frame, padlockImage(SVPadlock::Normal).deviceIndependentSize()).text;
    return rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
}

bool SVNetworkCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    // Only tooltip events on a valid index are handled here; everything else goes to the base
    // delegate.
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    const QVariant f = index.data(Qt::FontRole);
    if (f.canConvert<QFont>())
        font = f.value<QFont>();
    const double room = textRect(option.rect, index).width();
    // A tooltip shows only when the text is wider than the room painting gives it, measured in the
    // model's font when it gives one.
    if (!text.isEmpty() && QFontMetricsF(font).horizontalAdvance(text) > room) {
        QToolTip::showText(event->globalPos(), sv::plainToolTip(text), view->viewport(), option.rect);
        return true;
    }
    // Consuming the event after hiding keeps the base delegate from showing its own tooltip for
    // text that fits.
    QToolTip::hideText();
    return true;
}
