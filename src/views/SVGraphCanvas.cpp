/*
 * Base widget for the graphs. paintEvent draws the graph once into a cached image, using a
 * transform whose y axis points up. It can lay a kept overlay, keyed by keptOverlayKey, over a
 * copy of that image, and then draws the live overlay on every paint. Setters and resizes drop the
 * cache so the next paint redraws it. Text layout is cached per text and font, and textInto also
 * caches rendered text images per colour and sub-pixel offset to feed a LineBatch. Mouse events
 * turn a left-button drag past the platform threshold into an image drag; other moves are passed
 * on in y-up coordinates.
 */
#include "views/SVGraphCanvas.h"

#include "model/SVNetworkCollection.h"
#include "views/SVGraphDrag.h"
#include "views/SVThemeHelper.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using namespace sv::graph;

namespace {

// The smallest rectangle holding every pixel of image that is not fully
// transparent (empty when none is).
QRect inkedRect(const QImage& image)
{
    // Reads pixels as 32-bit words, so it expects a 32-bit image in which fully transparent pixels
    // are 0, as in the premultiplied ARGB images made below. Each row is scanned from the left to
    // its first inked pixel, and rows with none are skipped. The scan from the right then always
    // stops at or after that pixel. Rows go downward, so bottom is simply the last inked row.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width() && row[x] == 0)
            ++x;
        if (x == image.width())
            continue;
        int last = image.width() - 1;
        while (row[last] == 0)
            --last;
        left = std::min(left, x);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QColor SVGraphCanvas::white(double a)
{
    return QColor::fromRgbF(1, 1, 1, float(a));
}

SVGraphCanvas::SVGraphCanvas(QWidget* parent) : QWidget(parent)
{
    // The widget's whole area is drawn over from the cached image, so Qt need not clear it first.
    // Mouse tracking delivers moves even without a button pressed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(50, 50);
    m_now = [] { return QDateTime::currentDateTimeUtc(); };
}

SVGraphCanvas::~SVGraphCanvas() = default;

bool SVGraphCanvas::highlightedOrGroup(const SVNetwork& n)
{
    if (n.userHighlighted())
        return true;
    const auto group = n.parentCollection();
    return group && group->isUserHighlighted();
}

// Networks are sorted by average RSSI, strongest first. Highlighted ones, or those whose group is
// highlighted, are prepended; the rest are appended; then the list is reversed. For example, h1
// (-40), n1 (-50), h2 (-60) and n2 (-70) end as n2, n1, h1, h2. m_highlightedNetworks gets the
// user-highlighted ones in that same final order.
void SVGraphCanvas::setNetworks(const NetworkList& list)
{
    invalidateCache();
    std::lock_guard g(m_lock);
    networksWillChange(list);
    std::vector<std::pair<qint64, std::shared_ptr<SVNetwork>>> sorted;
    sorted.reserve(size_t(list.size()));
    for (const auto& n : list)
        if (n)
            sorted.emplace_back(n->rssiAvg(), n);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    NetworkList ordered;
    ordered.reserve(qsizetype(sorted.size()));
    for (const auto& [avg, n] : sorted) {
        if (highlightedOrGroup(*n))
            ordered.prepend(n);
        else
            ordered.append(n);
    }
    m_highlightedNetworks.clear();
    for (auto it = ordered.crbegin(); it != ordered.crend(); ++it)
        if ((*it)->userHighlighted())
            m_highlightedNetworks.append(*it);
    std::reverse(ordered.begin(), ordered.end());
    m_networks = std::move(ordered);
}

void SVGraphCanvas::setUnits(int units)
{
    // Like the other setters, this drops the cached image so the next paint redraws with the new
    // setting.
    m_units = units;
    invalidateCache();
}

void SVGraphCanvas::setItemHighlightEnabled(bool enabled)
{
    m_itemHighlightEnabled = enabled;
    invalidateCache();
}

void SVGraphCanvas::setDisplayAnnotations(bool on)
{
    m_displayAnnotations = on;
    invalidateCache();
}

void SVGraphCanvas::setDisplayDeviceName(bool on)
{
    m_displayDeviceName = on;
    invalidateCache();
}

void SVGraphCanvas::setDisplayOnlyLastSeen(bool on)
{
    m_displayOnlyLastSeen = on;
    invalidateCache();
}

Scale SVGraphCanvas::scale() const
{
    const QWidget* w = window();
    // Without a window the default Scale is used.
    return w ? Scale::forWindow(w->width(), w->height()) : Scale{};
}

QFont SVGraphCanvas::graphFont(Face face, double size)
{
    QFont f(QStringLiteral("Helvetica Neue"));
    f.setStyleHint(QFont::SansSerif);
    // The size is rounded to whole pixels, with a minimum of 1; the sans-serif hint covers systems
    // without the named family.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setBold(face == Face::Bold);
    f.setItalic(face == Face::Italic);
    return f;
}

SVGraphCanvas::TextKey SVGraphCanvas::textKey(const QString& text, const QFont& font)
{
    // Two fonts that agree on these fields share cache entries.
    return TextKey{text, font.family(), font.pixelSize(), font.bold(), font.italic()};
}

const SVGraphCanvas::LaidOutText& SVGraphCanvas::laidOut(const QString& text, const QFont& font) const
{
    return laidOut(textKey(text, font), font);
}

const SVGraphCanvas::LaidOutText& SVGraphCanvas::laidOut(const TextKey& key, const QFont& font) const
{
    // Laying out text costs more than drawing it, and the graphs draw the
    // same names and marks tick after tick.
    if (auto it = m_textCache.find(key); it != m_textCache.end())
        return it.value();
    // Rather than evicting entries one by one, the cache is emptied at 4096 entries. Because an
    // insertion or a clear can move or drop entries, a returned reference has to be used before
    // the next laidOut call.
    if (m_textCache.size() >= 4096)
        m_textCache.clear();
    LaidOutText t;
    const QFontMetricsF fm(font);
    t.size = QSizeF(fm.horizontalAdvance(key.text), fm.height());
    t.ascent = fm.ascent();
    t.text.setText(key.text);
    t.text.setTextFormat(Qt::PlainText);
    t.text.setPerformanceHint(QStaticText::AggressiveCaching);
    t.text.prepare(QTransform(), font);
    return m_textCache.insert(key, t).value();
}

QSizeF SVGraphCanvas::sizeOfText(const QString& text, const QFont& font) const
{
    return laidOut(text, font).size;
}

void SVGraphCanvas::beginYUp(QPainter& p) const
{
    // Maps y upward from the bottom edge. For example, with a height of 200, the point (10, 30)
    // lands on device row 170.
    p.setTransform(QTransform(1, 0, 0, -1, 0, height()));
}

void SVGraphCanvas::centerText(QPainter& p, QPointF at, const QString& text, const QFont& font,
                                      const QColor& color, const QRectF& bounds)
{
    const LaidOutText& laid = laidOut(text, font);
    const QSizeF size = laid.size;
    // Centered on at.x, with at.y lowered by the font's pixel size. When bounds are given, the
    // right and bottom clamps come after the left and top ones, so they win for text larger than
    // the bounds.
    double x = at.x() - size.width() / 2;
    double y = at.y() - font.pixelSize();
    if (!bounds.isEmpty()) {
        x = std::max(bounds.x(), x);
        y = std::max(bounds.y(), y);
        if (x + size.width() > bounds.right())
            x = bounds.right() - size.width();
        if (y + size.height() > bounds.bottom())
            y = bounds.bottom() - size.height();
    }
    p.save();
    // Drawn with the transform reset so the text is not flipped. A black copy at the same alpha
    // one pixel lower gives the shadow under the coloured text.
    p.resetTransform();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);
    const QPointF topLeft(x, textTop(y, laid));
    p.setPen(QColor(0, 0, 0, color.alpha()));
    p.drawStaticText(topLeft + QPointF(0, 1), laid.text);
    p.setPen(color);
    p.drawStaticText(topLeft, laid.text);
    p.restore();
}

bool SVGraphCanvas::centerTextInto(sv::raster::LineBatch& batch, QPainter& p, QPointF at, const QString& text,
                                          const QFont& font, const QColor& color)
{
    const TextKey key = textKey(text, font);
    const LaidOutText& laid = laidOut(key, font);
    // Centered horizontally like centerText, but with no bounds clamp.
    return textInto(batch, p, at.x() - laid.size.width() / 2, at.y(), key, laid, font, color);
}

bool SVGraphCanvas::textAtInto(sv::raster::LineBatch& batch, QPainter& p, QPointF at, const QString& text,
                                      const QFont& font, const QColor& color)
{
    const TextKey key = textKey(text, font);
    // The left edge sits 5 pixels left of at.x, the same rule textAt uses.
    return textInto(batch, p, at.x() - 5.0, at.y(), key, laidOut(key, font), font, color);
}

bool SVGraphCanvas::textInto(sv::raster::LineBatch& batch, QPainter& p, double left, double y,
                                    const TextKey& key, const LaidOutText& laid, const QFont& font,
                                    const QColor& color)
{
    // centerText draws in device pixels: without a view transform or a
    // scaled device they are the image's.
    if (!batch.isValid() || p.viewTransformEnabled() || p.device()->devicePixelRatio() != 1.0)
        return false;
    const QSizeF size = laid.size;
    const QPointF topLeft(left, textTop(y - font.pixelSize(), laid));
    // Rendered once per position within a pixel: the glyphs then fall on
    // the image's grid as they would on the chart's.
    // The painter cuts positions to 64ths, as done here.
    const auto x64 = qint64(topLeft.x() * 64), y64 = qint64(topLeft.y() * 64);
    const QPoint cell(int(x64 >> 6), int(y64 >> 6));
    const int dx = int(x64 & 63), dy = int(y64 & 63);
    // Colour and sub-pixel offset are part of the key because both change the rendered pixels.
    const TextImageKey imageKey{key, color.rgba(), dx, dy};
    auto it = m_textImages.find(imageKey);
    if (it == m_textImages.end()) {
        if (m_textImages.size() >= 4096)
            m_textImages.clear();
        // Room for italic overhang and the shadow below, cut back to the
        // inked pixels afterwards: the batch reads every pixel it is given.
        constexpr int pad = 6;
        // The extra pixel of width covers the sub-pixel offset, and the extra two of height cover
        // the offset plus the one-pixel shadow.
        QImage image(int(std::ceil(size.width())) + 2 * pad + 1, int(std::ceil(size.height())) + 2 * pad + 2,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        ip.setRenderHint(QPainter::TextAntialiasing, true);
        ip.setFont(font);
        const QPointF origin(pad + dx / 64.0, pad + dy / 64.0);
        ip.setPen(QColor(0, 0, 0, color.alpha()));
        ip.drawStaticText(origin + QPointF(0, 1), laid.text);
        ip.setPen(color);
        ip.drawStaticText(origin, laid.text);
        ip.end();
        const QRect inked = inkedRect(image);
        TextImage kept;
        if (!inked.isEmpty())
            kept = {inked.size() == image.size() ? image : image.copy(inked), inked.topLeft() - QPoint(pad, pad)};
        it = m_textImages.insert(imageKey, kept);
    }
    batch.addImage(it->image, cell + it->offset);
    return true;
}

QString SVGraphCanvas::elided(const QString& text, const QFont& font, double width) const
{
    // The cached width answers the common case; elidedText only runs for text that is too wide,
    // and a negative width counts as 0.
    if (sizeOfText(text, font).width() <= width)
        return text;
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

void SVGraphCanvas::textAt(QPainter& p, QPointF at, const QString& text, const QFont& font,
                                  const QColor& color)
{
    const QSizeF size = sizeOfText(text, font);
    // Centering at at.x - 5 + width/2 puts the left edge 5 pixels left of at.x.
    centerText(p, QPointF(at.x() - 5.0 + size.width() / 2, at.y()), text, font, color);
}

size_t qHash(const SVGraphCanvas::TextKey& k, size_t seed)
{
    return qHashMulti(seed, k.text, k.family, k.pixelSize, k.bold, k.italic);
}

size_t qHash(const SVGraphCanvas::TextImageKey& k, size_t seed)
{
    // k.text here is the nested TextKey, hashed through the overload above.
    return qHashMulti(seed, k.text, k.color, k.dx, k.dy);
}

void SVGraphCanvas::drawChart(QPainter& p, const QRectF& G, int marks, Value value, int skip)
{
    p.save();
    // Antialiasing is off so the 1-pixel grid and border fall on whole pixels; save and restore
    // keep this from reaching the caller's painter.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(G, SVThemeHelper::backgroundColorForChart());
    QPen grid(white(0.2), 1.0);
    grid.setDashPattern({1.0, 1.0});
    p.setPen(grid);
    for (double y : gridLines(G, marks, m_topMargin))
        p.drawLine(QPointF(G.x(), y), QPointF(G.right(), y));
    p.setPen(QPen(white(0.3), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(G);
    drawYAxisMarks(p, G, marks, value, skip);
    p.restore();
}

void SVGraphCanvas::drawYAxisMarks(QPainter& p, const QRectF& G, int marks, Value value, int skip)
{
    const Scale s = scale();
    // 12 pixels scaled by the window's scale, clamped between 10 and 12.
    const QFont font = graphFont(Face::Plain, std::clamp(12 * s.sx * s.sy, 10.0, 12.0));
    for (const LevelMark& m : levelMarks(G, marks, value, m_units, skip, m_topMargin)) {
        if (m_drawLeftYLabels)
            centerText(p, QPointF(m.leftX, m.y), m.text, font, markColor(m.color));
        if (m_drawRightYLabels)
            centerText(p, QPointF(m.rightX, m.y), m.text, font, markColor(m.color));
    }
}

void SVGraphCanvas::drawStatic(QPainter& p, const QRectF& R, const QString& key,
                                      const std::function<void(QPainter&)>& draw)
{
    const Scale s = scale();
    // The key includes the scale and the rectangle's size, so a change in either redraws the
    // stored image.
    const QString fullKey = QStringLiteral("%1 %2 %3 %4 ").arg(s.sx).arg(s.sy).arg(R.width()).arg(R.height()) + key;
    const QImage* target =
        p.device() && p.device()->devType() == QInternal::Image ? static_cast<QImage*>(p.device()) : nullptr;
    // Only an ARGB32 premultiplied image target is cached; any other device is drawn on directly
    // every time.
    if (!target || target->format() != QImage::Format_ARGB32_Premultiplied) {
        draw(p);
        return;
    }
    if (m_staticKey != fullKey || m_static.size() != target->size()
        || m_static.devicePixelRatio() != target->devicePixelRatio()) {
        m_static = QImage(target->size(), QImage::Format_ARGB32_Premultiplied);
        m_static.setDevicePixelRatio(target->devicePixelRatio());
        m_static.fill(Qt::transparent);
        QPainter sp(&m_static);
        sp.setTransform(p.transform());
        draw(sp);
        m_staticKey = fullKey;
    }
    p.save();
    p.resetTransform();
    // Source mode copies the stored pixels, transparent ones included, over the whole target,
    // replacing whatever the target held before.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), m_static);
    p.restore();
}

void SVGraphCanvas::paintEvent(QPaintEvent*)
{
    const QRectF R(0, 0, width(), height());
    // The top margin is 10% of the height, truncated; for example, 205 pixels give 20.
    m_topMargin = std::trunc(0.1 * R.height());
    const qreal dpr = devicePixelRatioF();
    // The cache is sized in device pixels, rounded up; for example, a width of 101 at a ratio of
    // 1.5 gives 152.
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (!m_cacheValid || m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr) {
        // The same image is drawn over again: a fresh one costs page faults.
        // Every graph covers its whole rectangle with its background first,
        // so only a fresh image is cleared (for what a fractional scale
        // leaves at its edge).
        if (m_cache.size() != pixels || !m_cache.isDetached()) {
            m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_cache.fill(Qt::transparent);
        }
        m_cache.setDevicePixelRatio(dpr);
        QPainter cp(&m_cache);
        beginYUp(cp);
        drawCached(cp, R);
        m_cacheValid = true;
        // Clearing the key forces the kept overlay to be laid again over the redrawn cache.
        m_keptKey.clear();
    }
    const QImage* image = &m_cache;
    // An empty key means there is no kept overlay, and the cache is shown as it is.
    if (const QString key = keptOverlayKey(); !key.isEmpty()) {
        if (key != m_keptKey || m_kept.size() != m_cache.size()) {
            if (m_kept.size() != m_cache.size() || !m_kept.isDetached())
                m_kept = QImage(m_cache.size(), m_cache.format());
            // m_kept has the cache's size and format, so a byte copy reproduces the cache before
            // the kept overlay is drawn on it.
            std::memcpy(m_kept.bits(), m_cache.constBits(), std::size_t(m_cache.sizeInBytes()));
            m_kept.setDevicePixelRatio(dpr);
            QPainter kp(&m_kept);
            beginYUp(kp);
            drawKeptOverlay(kp, R);
            m_keptKey = key;
        }
        image = &m_kept;
    }
    QPainter p(this);
    p.drawImage(0, 0, *image);
    beginYUp(p);
    // The live overlay is drawn on every paint, over whichever image was shown.
    drawOverlay(p, R);
}

void SVGraphCanvas::drawKeptOverlay(QPainter&, const QRectF&) {}

void SVGraphCanvas::resizeEvent(QResizeEvent* event)
{
    invalidateCache();
    QWidget::resizeEvent(event);
}

void SVGraphCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A drag starts only after a left press, with the button still held, once the pointer has
    // moved at least the platform's drag distance.
    if (m_pressed && !m_dragInProgress && (event->buttons() & Qt::LeftButton)
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag();
        return;
    }
    // Flipped to match the y-up drawing coordinates.
    pointerMoved(QPointF(pos.x(), height() - pos.y()));
}

void SVGraphCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void SVGraphCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends the press, so a later move cannot start a drag.
    m_pressed = false;
    m_dragInProgress = false;
    QWidget::mouseReleaseEvent(event);
}

void SVGraphCanvas::leaveEvent(QEvent* event)
{
    pointerLeft();
    QWidget::leaveEvent(event);
}

QImage SVGraphCanvas::imageWithSubviews()
{
    // grab renders the widget together with its child widgets.
    return grab().toImage();
}

QMimeData* SVGraphCanvas::makeDragData(const QImage& image, QString* file) const
{
    return sv::graphDragData(image, m_now(), file);
}

void SVGraphCanvas::startDrag()
{
    m_dragInProgress = true;
    const QImage image = imageWithSubviews();
    QString file;
    QMimeData* data = makeDragData(image, &file);
    sv::dragGraphImage(this, image, data, file);
    // Clearing the press afterwards stops further moves of the same press from starting another
    // drag.
    m_dragInProgress = false;
    m_pressed = false;
}
