/*
 * Computes the level bar, text-and-image and image-and-text cell layouts as plain rectangles and
 * colours from a frame and a few inputs. It also draws the level bar's outline as four
 * device-pixel fills when the painter's transform is only the device's own scale plus a move, and
 * as a thin pen stroke otherwise.
 */
#include "views/SVTableCells.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

SVLevelBarGeometry levelBarGeometry(const QRectF& f, const SVLevelBar& bar)
{
    SVLevelBarGeometry g;
    // A negative level returns a default geometry with drawn false and empty rectangles.
    if (bar.barLevel < 0)
        return g;
    g.drawn = true;
    // The bar and its outline span the frame less the indent and a 5-point right margin. The
    // filled width rounds to the nearest point. Example: frame width 60, indent 5 gives 50
    // available; level 33 gives 16.5 + 0.5, truncated to 17.
    const double available = f.width() - double(bar.barIndent + 5);
    const double filled = std::trunc(double(bar.barLevel) * available / 100.0 + 0.5);
    const double height = f.height() - 7;
    g.bar = QRectF(f.x() + double(bar.barIndent), f.y() + 3, filled, height);
    // The outline sits a quarter point outside the bar on every side, around the full available
    // width rather than the filled part.
    g.outline = QRectF(g.bar.x() - 0.25, g.bar.y() - 0.25, available + 0.5, height + 0.5);
    if (bar.barLevelMax > bar.barLevel) {
        const double maxWidth = std::trunc(double(bar.barLevelMax) * available / 100.0 + 0.5);
        // The lighter part runs from the filled end to barLevelMax's width, rounded the same way.
        g.lighter = QRectF(g.bar.x() + filled, g.bar.y(), maxWidth - filled, height);
    }
    return g;
}

QColor levelBarColor(const SVLevelBar& bar, bool highlighted, bool active)
{
    auto withAlpha = [](QColor c, double alpha) {
        c.setAlphaF(float(alpha));
        return c;
    };
    // Grayed-out bars use grey tones whatever their colour. A highlighted row shows cyan at 0.7
    // only while active; otherwise it uses dark grey.
    if (bar.isGrayedOut) {
        if (highlighted)
            return withAlpha(active ? QColor(Qt::white) : QColor(Qt::darkGray), 0.3);
        return withAlpha(QColor(Qt::lightGray), 0.5);
    }
    if (highlighted)
        return active ? withAlpha(QColor(Qt::cyan), 0.7) : withAlpha(QColor(Qt::darkGray), 0.5);
    return withAlpha(bar.barColor, bar.barAlpha == 0 ? 1.0 : bar.barAlpha);
}

double levelIndicatorCellWidth(double textWidth, double boundsWidth)
{
    return std::min(textWidth + 60, boundsWidth);
}

SVTextAndImageGeometry textAndImageGeometry(const QRectF& f, const QSizeF& image)
{
    SVTextAndImageGeometry g;
    if (image.isEmpty()) {
        g.text = f;
        return g;
    }
    // The image takes its own width plus a 5-point gap at the right. When the frame is narrower
    // than that, the text width clamps to 0 and the image area gets the whole frame.
    const double split = std::max(0.0, f.width() - image.width() - 5);
    g.text = QRectF(f.x(), f.y(), split, f.height());
    g.imageArea = QRectF(f.x() + split, f.y(), f.width() - split, f.height());
    // The image is drawn 2 points into its area and centred vertically in the frame.
    g.imageOrigin = QPointF(g.imageArea.x() + 2, g.imageArea.y() + (f.height() - image.height()) / 2);
    return g;
}

double textAndImageCellWidth(double textWidth, const QSizeF& image, double boundsWidth)
{
    return std::min(textWidth + (image.isEmpty() ? 0.0 : image.width() + 5), boundsWidth);
}

bool isGroupCell(bool hasImage, const QString& title)
{
    return !hasImage && !title.isEmpty();
}

QRectF imageAndTextTitleRect(const QRectF& b, const QSizeF& image)
{
    // The image width plus 3 is taken off the left, never more than the whole width; the title is
    // then inset 5 points left and 2 points top and bottom.
    const double split = std::min(b.width(), (image.isEmpty() ? 0.0 : image.width()) + 3);
    const QRectF rest(b.x() + split, b.y(), b.width() - split, b.height());
    return QRectF(rest.x() + 5, rest.y() + 2, rest.width(), rest.height() - 4);
}

SVImageAndTextGeometry imageAndTextGeometry(const QRectF& frame, double leftMargin, double rightMargin,
                                            const QSizeF& image, bool groupCell, double titleHeight)
{
    SVImageAndTextGeometry g;
    QRectF f = frame;
    // Margins that together exceed the frame leave a zero-width frame rather than a negative one.
    if (leftMargin + rightMargin > f.width())
        f.setWidth(0);
    else
        f = QRectF(f.x() + leftMargin, f.y(), f.width() - leftMargin - rightMargin, f.height());

    if (!image.isEmpty()) {
        const double split = std::min(image.width(), f.width());
        g.imageArea = QRectF(f.x(), f.y(), split, f.height());
        // The image is drawn 3 points into its area and centred vertically against the full frame
        // height.
        g.imageOrigin = QPointF(g.imageArea.x() + 3, g.imageArea.y() + (frame.height() - image.height()) / 2);
        f = QRectF(f.x() + split, f.y(), f.width() - split, f.height());
    } else if (groupCell) {
        // A group heading's title is centred vertically, trimmed by a whole-point offset above and
        // below. Example: height 20, title 13 gives offset 3 and a 14-high rect.
        const double offset = std::floor((f.height() - titleHeight) / 2);
        f = QRectF(f.x(), f.y() + offset, f.width(), f.height() - 2 * offset);
    }
    g.title = QRectF(f.x() + 5, f.y(), f.width(), f.height());
    return g;
}

double imageAndTextCellWidth(double textWidth, const QSizeF& image)
{
    return textWidth + (image.isEmpty() ? 0.0 : image.width()) + 3;
}

void drawLevelBarOutline(QPainter& painter, const QRectF& outline, const QColor& color)
{
    constexpr double kWidth = 0.5;
    // Only under the device's own scale (and any move): the fills keep to it.
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform t = painter.deviceTransform();
    const bool plain = t.type() <= QTransform::TxScale && t.m11() == scale && t.m22() == scale;
    const QRectF d = t.mapRect(outline);
    // Each edge lands on the device pixel at the floor of its mapped coordinate. Example: 10.3 to
    // 20.7 gives x0 = 10 and x1 = 20, an 11-pixel top row.
    const int x0 = int(std::floor(d.left())), x1 = int(std::floor(d.right()));
    const int y0 = int(std::floor(d.top())), y1 = int(std::floor(d.bottom()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Outlines under two device pixels across in either direction cannot be split into four fills
    // and are stroked instead.
    if (!plain || x1 - x0 < 2 || y1 - y0 < 2) {
        painter.setPen(QPen(color, kWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline);
    } else {
        // A pen 0.5 wide covers half of a one-pixel line at ratio 1, so opacity is halved there.
        // At ratio 2 or more it covers whole pixels and opacity stays as it is.
        if (kWidth * scale < 1)
            painter.setOpacity(painter.opacity() * kWidth * scale);
        // Dividing by the ratio makes the device transform the identity, so the QRects below
        // address device pixels directly.
        painter.setTransform(QTransform::fromScale(1 / scale, 1 / scale));
        painter.fillRect(QRect(x0, y0, x1 - x0 + 1, 1), color);
        painter.fillRect(QRect(x0, y1, x1 - x0 + 1, 1), color);
        // The side columns leave out the top and bottom rows, so no corner pixel is filled twice.
        painter.fillRect(QRect(x0, y0 + 1, 1, y1 - y0 - 1), color);
        painter.fillRect(QRect(x1, y0 + 1, 1, y1 - y0 - 1), color);
    }
    painter.restore();
}

