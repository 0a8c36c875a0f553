/*
 * Paints a list cell as an optional image left of its title, keeping per-cell left and right
 * margins. Margins come from model roles when they are set and answered, otherwise from the
 * delegate's own defaults. The same image lookup and margins feed painting, sizing and editor
 * placement, so the three stay consistent.
 */
#include "views/SVImageAndTextDelegate.h"

#include "views/SVTableCells.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// Turns the decoration into a pixmap, whether the model gives a pixmap, an icon or an image;
// anything else yields a null pixmap, which callers treat as "no image".
QPixmap imageOf(const QModelIndex& index)
{
    const QVariant v = index.data(Qt::DecorationRole);
    if (v.canConvert<QPixmap>() && v.typeId() == QMetaType::QPixmap)
        return v.value<QPixmap>();
    if (v.typeId() == QMetaType::QIcon) {
        const QIcon icon = v.value<QIcon>();
        // Icons are drawn at a fixed 16×16 logical size, whatever sizes the icon offers.
        return icon.pixmap(16, 16);
    }
    if (v.typeId() == QMetaType::QImage)
        return QPixmap::fromImage(v.value<QImage>());
    return QPixmap();
}

} // namespace

SVImageAndTextDelegate::SVImageAndTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

double SVImageAndTextDelegate::leftMarginFor(const QModelIndex& index) const
{
    // A role below zero means no role was set, so the model is not asked; an unanswered role gives
    // an invalid variant and the default is used. For example, with no roles set and a default of
    // 8, every cell gets 8.
    const QVariant v = m_leftMarginRole >= 0 ? index.data(m_leftMarginRole) : QVariant();
    return v.isValid() ? v.toDouble() : m_leftMargin;
}

double SVImageAndTextDelegate::rightMarginFor(const QModelIndex& index) const
{
    const QVariant v = m_rightMarginRole >= 0 ? index.data(m_rightMarginRole) : QVariant();
    return v.isValid() ? v.toDouble() : m_rightMargin;
}

void SVImageAndTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const QPixmap image = imageOf(index);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QFont font = option.font;
    // Whether the cell is a group heading depends only on having an image and on its title; the
    // geometry below then places the title for that case using the font's line height.
    const bool group = isGroupCell(!image.isNull(), title);
    const SVImageAndTextGeometry g =
        imageAndTextGeometry(option.rect, leftMarginFor(index), rightMarginFor(index), image.deviceIndependentSize(),
                             group, QFontMetricsF(font).height());

    painter->save();
    const QWidget* widget = option.widget;
    // Falls back to the application style when the option carries no widget, as when painting
    // off-screen.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    if (!image.isNull())
        painter->drawPixmap(g.imageOrigin, image);
    if (!title.isEmpty() && g.title.width() > 0) {
        painter->setFont(font);
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant fg = index.data(Qt::ForegroundRole);
        // A selected row always uses the palette's highlighted text colour, so a model foreground
        // colour only applies to unselected rows and only when it is a valid colour.
        QColor colour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        if (!selected && fg.canConvert<QColor>() && fg.value<QColor>().isValid())
            colour = fg.value<QColor>();
        painter->setPen(colour);
        // The title never runs into the right margin.
        QRectF area = g.title;
        area.setRight(std::min(area.right(), option.rect.right() - rightMarginFor(index)));
        const QString shown = QFontMetricsF(font).elidedText(title, Qt::ElideRight, area.width());
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        // With no alignment from the model, the title is left-aligned and vertically centred.
        const int align = alignment.isValid() ? alignment.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
        // Marks above or below a name stay in its own row.
        painter->setClipRect(option.rect, Qt::IntersectClip);
        painter->drawText(area, align, shown);
    }
    painter->restore();
}

QSize SVImageAndTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetricsF metrics(option.font);
    const QPixmap image = imageOf(index);
    // Width is the title's advance plus 5, widened for the image by the shared width helper, then
    // the margins; height is the taller of text and image plus 4. A 13-point-high font with a
    // 16-high image gives a height of 20.
    const double width = imageAndTextCellWidth(metrics.horizontalAdvance(index.data().toString()) + 5,
                                               image.deviceIndependentSize());
    const double height = std::max(metrics.height(), image.deviceIndependentSize().height()) + 4;
    return QSize(int(std::ceil(width + leftMarginFor(index) + rightMarginFor(index))), int(std::ceil(height)));
}

void SVImageAndTextDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const
{
    // The editor covers the title area worked out from the cell rect and the image's size alone.
    editor->setGeometry(imageAndTextTitleRect(option.rect, imageOf(index).deviceIndependentSize()).toRect());
}
