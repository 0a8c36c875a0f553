/*
 * Draws a graph of the listed records' signal over time, with a time axis ending at the reference
 * time, one line per record, a legend of names at the lines' ends, and a hover bubble. drawCached
 * reads each record once on helper threads into Look entries. It then draws the static background
 * through drawStatic, the axis marks, the legend and the lines. The lines live in the m_lines
 * image between ticks: planLines compares the previous KeptLines with the new key to decide
 * whether to redraw the whole layer or shift it and redraw only the incoming strip. pointerMoved
 * picks the hover sample under m_lock and stores it in m_moDataPoint and m_moNetwork, which
 * drawOverlay turns into a bubble and networksWillChange drops when its record goes.
 */
#include "views/SVSignalStrengthView.h"

#include "model/SVSignalQuality.h"
#include "platform/NSDateFormattedStrings.h"
#include "platform/ParallelFor.h"
#include "raster/LineBatch.h"
#include "views/SVPlainText.h"
#include "views/SVThemeHelper.h"

#include <QFontMetricsF>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

using namespace sv::graph;

namespace {

// Points of the lines layer left of the chart.
constexpr double kLayerMargin = 8;

// A solid pen in one colour: the batch draws it at any width.
bool isSolid(const QPen& pen)
{
    // A cosmetic pen keeps its width whatever the painter's transform, so it is left to other
    // paths; so are patterned styles and gradient brushes.
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && !pen.isCosmetic();
}

// A dashed pen's pattern in the painter's units, where the batch can draw
// its dashes as its own solid lines with round ends.
std::optional<std::vector<double>> dashLengths(const QPen& pen)
{
    // Any pen the batch cannot reproduce exactly returns nullopt, and the caller then falls back
    // to addStroke with the pen itself.
    if (pen.style() != Qt::CustomDashLine || pen.capStyle() != Qt::RoundCap || pen.isCosmetic()
        || pen.brush().style() != Qt::SolidPattern || pen.dashOffset() != 0 || pen.widthF() <= 0)
        return std::nullopt;
    std::vector<double> lengths;
    for (const double d : pen.dashPattern()) {
        if (!(d > 0 && std::isfinite(d)))
            return std::nullopt;
        // Qt measures a dash pattern in pen widths: the ad hoc pattern {2.5, 1.5} at width 2
        // becomes {5, 3} in painter units.
        lengths.push_back(d * pen.widthF());
    }
    // The pattern alternates dash and gap, so only a non-empty, even-length pattern can be laid
    // out as dash pairs.
    if (lengths.empty() || lengths.size() % 2 != 0)
        return std::nullopt;
    return lengths;
}

bool allFinite(std::span<const QPointF> points)
{
    // A single non-finite point sends the segment to addStroke instead of the dash path.
    return std::ranges::all_of(points, [](QPointF q) { return std::isfinite(q.x()) && std::isfinite(q.y()); });
}

} // namespace

SVSignalStrengthView::SVSignalStrengthView(QWidget* parent) : SVGraphCanvas(parent)
{
    // Each Alt notification flips the flag the hover drawing reads and asks for a repaint. The
    // observations are kept in m_observations for the life of the view.
    auto& center = sv::NotificationCenter::defaultCenter();
    m_observations.push_back(center.addObserver(
        QStringLiteral("AltKeyUp"),
        [this](const sv::Notification&) {
            m_moDataPointAlternate = false;
            update();
        },
        sv::NotificationCenter::Delivery::MainThread, this));
    m_observations.push_back(center.addObserver(
        QStringLiteral("AltKeyDown"),
        [this](const sv::Notification&) {
            m_moDataPointAlternate = true;
            update();
        },
        sv::NotificationCenter::Delivery::MainThread, this));
}

SVSignalStrengthView::~SVSignalStrengthView() = default;

// Clears the hover point when its record is gone or not in the new list. It also clears it when
// any listed highlighted record has lost its user highlight.
void SVSignalStrengthView::networksWillChange(const NetworkList& list)
{
    // The hover point goes with its record: when the record left the list,
    // or a record that was highlighted no longer is.
    if (auto hovered = m_moNetwork.lock(); m_moDataPoint && (!hovered || !list.contains(hovered)))
        m_moDataPoint.reset();
    for (const auto& h : std::as_const(m_highlightedNetworks)) {
        if (list.contains(h) && !h->userHighlighted()) {
            m_moDataPoint.reset();
            break;
        }
    }
    // m_moNetwork is cleared only when no hover point is left, so the two are always set or
    // cleared together.
    if (!m_moDataPoint)
        m_moNetwork.reset();
}

void SVSignalStrengthView::setReferenceTime(const QDateTime& time)
{
    m_referenceTime = time;
    // The cached drawing depends on the time axis, so it is dropped.
    invalidateCache();
}

void SVSignalStrengthView::setTimescale(qint64 seconds)
{
    m_timescale = seconds;
    invalidateCache();
}

void SVSignalStrengthView::magnifyWithMagnification(double m)
{
    // The new span comes from zoomedTimescale, given the current span and the min and max bounds.
    setTimescale(zoomedTimescale(m_timescale, m, m_minTimescale, m_maxTimescale));
    update();
}

QRectF SVSignalStrengthView::rectForChart(const QRectF& R) const
{
    return signalChartRect(R);
}

double SVSignalStrengthView::referenceSeconds() const
{
    // An invalid reference time counts as 0 seconds.
    return m_referenceTime.isValid() ? SVDataPoint::secondsSinceReferenceDate(m_referenceTime) : 0.0;
}

QPointF SVSignalStrengthView::makePoint(const QRectF& G, const SVDataPoint& d, Value value) const
{
    // Uses the pixel-snapped reference rather than referenceSeconds, so the bubble's dot sits on
    // the line drawn in drawLines.
    return pointForSample(G, d, value, m_units, m_topMargin, double(m_timescale), pixelReference(G));
}

double SVSignalStrengthView::pixelReference(const QRectF& G, qint64* column) const
{
    // Device pixels per second. For example, a 600-point chart over 300 s at ratio 2 gives 4. A
    // zero or negative timescale passes 0 on.
    const double perSecond = m_timescale > 0 ? G.width() / double(m_timescale) * devicePixelRatioF() : 0.0;
    return wholePixelReferenceTime(referenceSeconds(), perSecond, column);
}

double SVSignalStrengthView::dashAnchor(const LineInput& in)
{
    // The x of time 0 on the line's axis.
    return in.timescale > 0 ? in.G.right() - in.G.width() / in.timescale * in.referenceTime : 0.0;
}

void SVSignalStrengthView::drawXAxisMarks(QPainter& p, const QRectF& G, double x0, double y0, double fontSize)
{
    const TimeAxis axis = timeAxis(G, m_timescale, referenceSeconds());
    const QFont font = graphFont(Face::Plain, fontSize);
    // "Now" is shown only while the reference time is no more than 30 s behind the clock.
    if (m_referenceTime.isValid() && m_referenceTime.secsTo(now()) <= 30)
        centerText(p, QPointF(x0 + G.width(), y0), tr("Now"), font, white(1.0));
    p.save();
    // The tick marks are drawn without antialiasing as 1-point white lines.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 1.0));
    for (const TimeMark& m : axis.marks) {
        // Mark times are seconds since the epoch, read as UTC before formatting.
        const QDateTime t = QDateTime::fromSecsSinceEpoch(m.time, Qt::UTC);
        centerText(p, QPointF(m.x, y0), sv::timeStringWithFormat(t, axis.format), font, white(1.0));
        // Only marks flagged as ticks get a 5-point stroke just below the chart's base, G.y().
        if (m.tick)
            p.drawLine(QPointF(m.x, G.y() - 5), QPointF(m.x, G.y()));
    }
    p.restore();
}

LineInput SVSignalStrengthView::lineInput(const QRectF& G, Value value) const
{
    LineInput in;
    in.G = G;
    in.value = value;
    in.units = m_units;
    in.topMargin = m_topMargin;
    in.timescale = double(m_timescale);
    // The snapped reference, so every record's line uses the same pixel grid.
    in.referenceTime = pixelReference(G);
    return in;
}

std::vector<LineSegment> SVSignalStrengthView::segmentsFor(const SVNetwork& n, const LineInput& in)
{
    std::vector<LineSegment> segments;
    // The segments are built inside the visitor. If the visitor is never called, the result is
    // empty.
    n.visitDataPoints([&](const SVDataPointBuffer& samples) { segments = lineSegments(samples, in); });
    return segments;
}

void SVSignalStrengthView::drawLine(QPainter& p, const QRectF& G, const SVNetwork& n, Value value, const QPen& pen,
                                    const QColor& fill, sv::raster::LineBatch* hairlines)
{
    const LineInput in = lineInput(G, value);
    drawSegments(p, G, segmentsFor(n, in), pen, fill, hairlines, dashAnchor(in));
}

void SVSignalStrengthView::drawSegments(QPainter& p, const QRectF& G, std::vector<LineSegment> segments,
                                        const QPen& pen, const QColor& fill, sv::raster::LineBatch* hairlines,
                                        double dashAnchorX)
{
    // Areas are filled only for a valid fill colour with nonzero alpha.
    const bool filled = fill.isValid() && fill.alpha() > 0;
    const bool batched = hairlines && hairlines->isValid();
    // Before the painter draws directly, the batch is flushed so earlier lines stay underneath and
    // the drawing order holds.
    auto painterDraws = [&] {
        if (hairlines)
            hairlines->flush(); // what the painter draws goes over the lines before it
    };
    for (LineSegment& s : segments) {
        if (filled) {
            // An opaque line over the area hides its jagged top: columns do.
            if (batched && pen.style() != Qt::NoPen && pen.color().alpha() == 255 && !s.stub) {
                hairlines->addArea(s.points, fill, G.y());
            } else {
                painterDraws();
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                // The polygon is closed down to the chart's base line, G.y().
                p.drawPolygon(segmentAreaPolygon(s, G.y()));
            }
        }
        if (pen.style() == Qt::NoPen)
            continue;
        // Solid lines of any width cost the raster engine's stroker dearly,
        // a wide one most: the batch draws them.
        if (batched && isSolid(pen)) {
            // The segments were taken by value, so their points can be moved into the batch.
            hairlines->add(std::move(s.points), pen.color(), pen.widthF());
            continue;
        }
        // A dashed line: its dashes as lines of the batch where the pattern
        // is a plain one, else the painter's own stroke on a free thread.
        if (batched) {
            if (const auto pattern = dashLengths(pen); pattern && allFinite(s.points)) {
                // The batch lays dashes that share no column onto one of its
                // lines: every other dash of the pattern's count from the
                // anchor onto one, so the lines a dash lands on, and their
                // order where dashes touch, stay the same tick after tick.
                const double period = std::accumulate(pattern->begin(), pattern->end(), 0.0);
                // Two lists: dashes from alternate periods of the pattern.
                std::vector<std::vector<QPointF>> turns[2];
                for (auto& dash : timeAnchoredDashes(s.points, *pattern, dashAnchorX)) {
                    // k counts whole periods between the dash's start and the anchor. Example:
                    // period 8, anchor −1300. A dash at x 100 gives floor(−175) = −175, and fmod
                    // of that is −1, so it goes to list 1. The next dash, at 108, gives −176 and
                    // goes to list 0. A negative remainder is also not 0, which handles the sign.
                    const double k = std::floor((dashAnchorX - dash.front().x()) / period);
                    turns[std::fmod(k, 2.0) == 0 ? 0 : 1].push_back(std::move(dash));
                }
                for (auto& turn : turns)
                    hairlines->addDashes(std::move(turn), pen.color(), pen.widthF());
            } else {
                // A pattern the batch cannot split, or non-finite points, go in as one stroke with
                // the pen itself.
                hairlines->addStroke(s.points, pen);
            }
            continue;
        }
        painterDraws();
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Without a batch, the painter strokes the polyline directly.
        p.drawPolyline(s.points.data(), int(s.points.size()));
    }
}

void SVSignalStrengthView::drawBubble(QPainter& p, const QRectF& G, const QString& text, const QString& mark,
                                      double x, double y, const QColor& color)
{
    const Scale s = scale();
    // Both scales are capped at 1.2. The bubble font is 10 × cx × cy, at least 9. At sx = sy = 1.5
    // it is 10 × 1.2 × 1.2 = 14.4.
    const double cx = std::min(1.2, s.sx), cy = std::min(1.2, s.sy);
    const double fb = std::max(9.0, 10 * cx * cy);
    const QFont font = graphFont(Face::Plain, fb);
    const QSizeF size = sizeOfText(text, font);
    const BubbleGeometry b = bubble(G, x, y, size.width(), size.height(), s);

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(withAlpha(color, 0.5), 1.0));
    // A half-transparent guide runs from the chart's base to 5 points past its top.
    p.drawLine(QPointF(x, G.y()), QPointF(x, G.y() + G.height() + 5.0));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
    // The shadow is the same shape offset 3 right and 3 down in y-up coordinates.
    p.drawPath(b.shape.translated(3, -3));
    p.setBrush(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.7f));
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1.0));
    p.drawPath(b.shape);
    // The dot's diameter follows the capped vertical scale: 6 points at cy = 1.
    const double dot = 6 * cy;
    p.setBrush(color);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 0.5));
    p.drawEllipse(QPointF(x, y), dot / 2, dot / 2);
    p.restore();
    centerText(p, b.textCentre, text, font, Qt::white);
    // The time mark sits 9 points above the chart's top, in a font of at most 12.
    centerText(p, QPointF(x, G.y() + G.height() + 9.0), mark, graphFont(Face::Plain, std::min(fb, 12.0)), Qt::white);
}

void SVSignalStrengthView::drawStaticParts(QPainter& p, const QRectF& R)
{
    p.fillRect(R, SVThemeHelper::backgroundColorForChartView());
    const QRectF G = rectForChart(R);
    // With an empty chart, only the background is filled.
    if (G.width() <= 0 || G.height() <= 0)
        return;
    drawChart(p, G, m_units == 0 ? 10 : 9, Value::Signal, 1);
    p.fillRect(QRectF(G.x() + G.width() + 2.0, G.y(), width() - G.width() - 60.0, G.height()),
               SVThemeHelper::backgroundColorForChart());
}

void SVSignalStrengthView::drawCached(QPainter& p, const QRectF& R)
{
    const Scale s = scale();
    const QRectF G = rectForChart(R);
    const bool chart = G.width() > 0 && G.height() > 0;
    // What the drawing reads of each record is read once, on the free
    // threads: every read takes the record's lock.
    const std::size_t count = std::size_t(m_networks.size());
    const LineInput in = lineInput(G, Value::Signal);
    std::vector<Look> looks(count);
    const bool deviceNames = m_displayDeviceName;
    // With no chart, nothing is read (count 0). The reads run while this thread draws the static
    // parts and axis marks, and they must be waited for before looks is used.
    sv::ParallelFor reads(chart ? count : 0, [&](std::size_t i) {
        const SVNetwork& n = *m_networks[qsizetype(i)];
        Look& look = looks[i];
        LineMark& mark = look.mark;
        mark.record = &n;
        mark.hidden = n.userHidden();
        // A hidden record keeps a default Look apart from record and hidden. Later passes skip it
        // by that flag.
        if (mark.hidden)
            return;
        mark.highlighted = n.userHighlighted();
        mark.emphasized = highlightedOrGroup(n);
        mark.associated = n.associated();
        mark.adHoc = n.isAdHoc();
        look.color = n.color();
        mark.color = look.color.rgba();
        std::optional<SVDataPoint> last;
        n.visitDataPoints([&](const SVDataPointBuffer& samples) {
            // Runs under the record's lock. first, last and the newest sample are set only when
            // there is a sample.
            mark.count = samples.size();
            if (samples.empty())
                return;
            mark.first = samples.front().secondsSinceReferenceDate();
            mark.last = samples.back().secondsSinceReferenceDate();
            last = samples.back();
        });
        if (last) {
            // lastY, the legend's level, exists only for records with at least one sample.
            look.lastY = pointForSample(G, *last, Value::Signal, in.units, in.topMargin, in.timescale, in.referenceTime).y();
            // The device-name line is read only when names are shown, the record is highlighted
            // and it has a device name.
            if (deviceNames && mark.highlighted && n.hasDeviceName())
                look.deviceName = sv::shownText(n.deviceName());
        }
    }, sv::helpersFor(count));
    // Background, grid and level marks change only with the size and the
    // settings: drawn once, then copied in on every data tick.
    drawStatic(p, R, QStringLiteral("%1 %2 %3 %4").arg(m_units).arg(m_topMargin).arg(m_drawLeftYLabels).arg(m_drawRightYLabels),
               [&](QPainter& sp) { drawStaticParts(sp, R); });
    if (!chart) {
        // Marking the kept lines invalid makes the next drawLines redraw its whole layer.
        m_keptLines.valid = false;
        return;
    }

    // Legend font size, clamped to [9, 13]: 10 at scale 1, and 13 at scale 1.3 where 16.9 would
    // overflow.
    const double f = std::clamp(10 * s.sx * s.sy, 9.0, 13.0);
    const double e = s.sx * 4.5;
    if (!m_networks.isEmpty())
        drawXAxisMarks(p, G, float(G.x() + 0.5), float(G.y() - 18.0), float(f));

    // The clip reaches one point past the chart at the top and bottom.
    const QRectF lineClip(G.x(), G.y() - 1.0, G.width(), G.height() + 2.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Every Look must be complete before the legend and lines read it.
    reads.wait();
    drawLegend(p, G, lineClip, looks, f, e);
    if (m_referenceTime.isValid())
        drawLines(p, G, lineClip, looks);
    else
        m_keptLines.valid = false;
    p.restore();
}

void SVSignalStrengthView::drawLegend(QPainter& p, const QRectF& G, const QRectF& clip, const std::vector<Look>& looks,
                                      double f, double e)
{
    const Scale s = scale();
    const bool emphasis = m_itemHighlightEnabled;
    // The legend's names, hundreds in a crowded graph, are laid in from
    // images rendered once, and blended in one pass on the free threads.
    sv::raster::LineBatch names(p, clip, m_hairlineStorage);
    const QFont nameFonts[] = {graphFont(Face::Plain, f + 2.5), graphFont(Face::Bold, f + 2.5)};
    // Names at about the same level would overprint: they move apart or,
    // the weaker ones, give way; each is cut to end inside the view.
    // A highlighted record's device name, when shown, is a line of its own
    // below its name.
    struct Named {
        const Look* look;
        bool device;
    };
    std::vector<Named> named;
    std::vector<LegendEntry> wanted;
    for (const Look& look : looks) {
        // Records that are hidden or have no samples get no name.
        if (look.mark.hidden || !look.lastY)
            continue;
        named.push_back({&look, false});
        // wanted and named grow together, so placeLegend's places[i] belongs to named[i].
        wanted.push_back({*look.lastY, look.mark.emphasized});
        if (!look.deviceName.isEmpty()) {
            named.push_back({&look, true});
            // The device line asks for a place f + 3 below the name (y-up), and always counts as
            // emphasized.
            wanted.push_back({*look.lastY - (f + 3.0), true});
        }
    }
    const double lineHeight = QFontMetricsF(nameFonts[1]).height();
    const auto places = placeLegend(wanted, lineHeight, G.y(), G.y() + G.height());
    const double nameLeft = G.x() + G.width() + e - 5.0;
    const QColor legendBackground =
        blended(SVThemeHelper::backgroundColorForChart(), SVThemeHelper::backgroundColorForChartView());
    for (std::size_t i = 0; i < named.size(); ++i) {
        // An empty place means the name gave way to a stronger neighbour.
        if (!places[i])
            continue;
        const Look& look = *named[i].look;
        // Emphasized names are opaque. Others are 0.2 when item highlighting is on and 0.8
        // otherwise.
        double alpha = look.mark.emphasized ? 1.0 : emphasis ? 0.2 : 0.8;
        QFont font = nameFonts[look.mark.associated ? 1 : 0];
        // Read only for the names that find a place: hundreds do not.
        const SVNetwork& n = *m_networks[qsizetype(named[i].look - looks.data())];
        // A hidden network shows its device id instead of its ssid.
        QString text = sv::shownText(n.isHidden() ? n.deviceid() : n.ssid());
        if (named[i].device) {
            font = graphFont(look.mark.associated ? Face::Bold : Face::Plain, std::min(1.1, s.sy) * f);
            text = look.deviceName;
            alpha *= 0.8;
        }
        // Cut to end 2 points before the view's right edge.
        text = elided(text, font, width() - nameLeft - 2.0);
        // A highlighted name reads against the legend's panel whatever its colour.
        const QColor color =
            withAlpha(look.mark.emphasized ? readableOn(look.color, legendBackground) : look.color, alpha);
        const QPointF at(G.x() + G.width() + e, *places[i] - e);
        // When the batch cannot take the text, it is flushed first so the painter's text lands
        // over the names before it.
        if (!textAtInto(names, p, at, text, font, color)) {
            names.flush();
            textAt(p, at, text, font, color);
        }
    }
}

void SVSignalStrengthView::drawLines(QPainter& p, const QRectF& G, const QRectF& clip, const std::vector<Look>& looks)
{
    // The lines are kept as an image of their own between ticks: a tick
    // moves it by the whole pixels the axis moved and draws only the strip
    // that came in. planLines decides, from what changed, how much to draw.
    const Scale s = scale();
    // When painting into an image, its pixel size is used. Otherwise the widget's size times the
    // pixel ratio, rounded up, is used.
    const QImage* target =
        p.device() && p.device()->devType() == QInternal::Image ? static_cast<QImage*>(p.device()) : nullptr;
    const double dpr = p.device() ? p.device()->devicePixelRatio() : 1.0;
    const QSize pixels = target ? target->size() : QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    qint64 column = 0;
    // column receives the snapped reference in whole device pixels, which planLines compares
    // between ticks.
    const double reference = pixelReference(G, &column);
    const bool emphasis = m_itemHighlightEnabled;
    const double associatedWidth = std::min(3.0, 4 * s.sx);
    // Any change in this key (geometry, pixel ratio, units, margin, span, emphasis, scale) is part
    // of what planLines compares against the kept state.
    const LinesKey key{G, pixels, dpr, m_units, m_topMargin, m_timescale, emphasis, s.sx};
    std::vector<LineMark> marks;
    marks.reserve(looks.size());
    for (const Look& look : looks)
        marks.push_back(look.mark);
    // A new size or ratio reallocates the image, whose old content is then worthless, so the kept
    // state is invalidated.
    if (m_lines.size() != pixels || m_lines.devicePixelRatio() != dpr) {
        m_lines = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_lines.setDevicePixelRatio(dpr);
        m_keptLines.valid = false;
    }
    // The last argument is half the widest line, at least 1. At sx = 1, associatedWidth = min(3,
    // 4) = 3, giving 1.5.
    const LinesPlan plan = planLines(m_keptLines, key, column, reference, marks, std::max(2.0, associatedWidth) / 2);
    // Stored right after planning, so the next tick is planned against this one.
    m_keptLines = {true, key, column, reference, std::move(marks)};

    // The layer reaches a little left of the chart, so its first column is
    // drawn as any other, whether afresh or moved in from the right.
    const QRectF layer = clip.adjusted(-kLayerMargin, 0, 0, 0);
    // Both boxes are in device pixels, clipped to the image.
    const QRect box = p.combinedTransform().mapRect(clip).toAlignedRect().intersected(m_lines.rect());
    const QRect layerBox = p.combinedTransform().mapRect(layer).toAlignedRect().intersected(m_lines.rect());
    LineInput in = lineInput(G, Value::Signal);
    // Every line runs on out of the layer's left edge, as it runs on
    // left of a kept layer's that moved.
    in.beyond = m_timescale > 0 ? (kLayerMargin + 4.0) * double(m_timescale) / G.width() : 0.0;
    QRectF drawn = layer;
    if (plan.whole) {
        // The whole-layer plan shifts by zero, with the strip starting at the layer's left.
        shiftLeft(m_lines, layerBox, 0, layerBox.left());
    } else {
        // The strip's left edge in device pixels: stripLeft × dpr, rounded.
        shiftLeft(m_lines, layerBox, int(plan.shift), int(std::lround(plan.stripLeft * dpr)));
        drawn.setLeft(plan.stripLeft);
        // A line's points a little left of the strip still shape it there.
        in.stopX = plan.stripLeft - 8.0;
    }
    const std::size_t count = looks.size();
    std::vector<std::vector<LineSegment>> lines(count);
    // Segments are built in parallel for visible records only. Hidden ones stay empty.
    sv::ParallelFor walks(count, [&](std::size_t i) {
        if (!looks[i].mark.hidden)
            lines[i] = segmentsFor(*m_networks[qsizetype(i)], in);
    }, sv::helpersFor(count));
    walks.wait();

    QPainter lp(&m_lines);
    // The layer uses the same y-up coordinates as the view, so points from lineInput land in
    // place.
    beginYUp(lp);
    lp.setRenderHint(QPainter::Antialiasing, true);
    // Clipping to the drawn area keeps the kept part of the image untouched.
    lp.setClipRect(drawn);
    sv::raster::LineBatch batch(lp, drawn, m_hairlineStorage);
    const double anchor = dashAnchor(in);
    for (std::size_t i = 0; i < count; ++i) {
        const Look& look = looks[i];
        if (look.mark.hidden)
            continue;
        // Associated records get the wider line, up to 3 points. Others get 2.
        QPen pen(look.color, look.mark.associated ? associatedWidth : 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::BevelJoin);
        if (look.mark.adHoc)
            pen.setDashPattern({5.0 / pen.widthF(), 3.0 / pen.widthF()});
        QColor fill;
        // Without emphasis every line is 0.8 opaque. With it, emphasized lines are opaque, the
        // rest 0.15, and highlighted ones also get a 0.6 fill.
        if (!emphasis) {
            pen.setColor(withAlpha(look.color, 0.8));
        } else {
            pen.setColor(withAlpha(look.color, look.mark.emphasized ? 1.0 : 0.15));
            if (look.mark.highlighted)
                fill = withAlpha(look.color, 0.6);
        }
        drawSegments(lp, G, std::move(lines[i]), pen, fill, &batch, anchor);
    }
    // Batched lines must be blended before the image's painter ends.
    batch.flush();
    lp.end();

    p.save();
    // The box is in device pixels, so the transform is dropped and the target rectangle is divided
    // by the ratio.
    p.resetTransform();
    p.drawImage(QRectF(QPointF(box.topLeft()) / dpr, QSizeF(box.size()) / dpr), m_lines, QRectF(box));
    p.restore();
}

void SVSignalStrengthView::drawOverlay(QPainter& p, const QRectF& R)
{
    const QRectF G = rectForChart(R);
    if (G.width() <= 0 || G.height() <= 0)
        return;
    const Scale s = scale();
    const double f = std::clamp(10 * s.sx * s.sy, 9.0, 13.0);
    const double e = s.sx * 4.5;
    // Cleared on every overlay, so a tooltip area from an earlier draw does not outlive its note.
    m_elidedNote = {};
    if (!m_moDataPoint) {
        std::lock_guard g(m_lock);
        // With no hover point and exactly one highlighted record, its bssid and note are shown
        // instead of a bubble.
        if (m_highlightedNetworks.size() == 1) {
            const auto& n = m_highlightedNetworks.front();
            centerText(p, QPointF(G.x() + G.width(), G.y() + G.height() + 9.0), sv::shownText(n->bssid()),
                       graphFont(Face::Plain, f + 1.0), Qt::white,
                       QRectF(G.x(), G.y(), G.width(), G.height() + 20.0));
            const QString note = m_displayAnnotations ? sv::shownText(n->annotations()) : QString();
            if (!note.isEmpty()) {
                // Cut at the view's edge; the whole note is the tooltip there.
                const QFont font = graphFont(Face::Italic, f + 1.0);
                const QPointF at(G.x() + G.width() + e, G.y() + G.height() + 9.0);
                const QString shown = elided(note, font, width() - (at.x() - 5.0) - 2.0);
                textAt(p, at, shown, font, white(0.5));
                if (shown != note)
                    m_elidedNote = {note, QRectF(at.x() - 5.0, height() - at.y() - 4.0, width(), f + 10.0)};
            }
        }
        return;
    }
    // A bubble needs the reference time to place its point.
    if (!m_referenceTime.isValid())
        return;
    const SVDataPoint& d = *m_moDataPoint;
    const QPointF q = makePoint(G, d, Value::Signal);
    QString text;
    // Percent units show the quality percent without checking hasData. dBm units show "No Data"
    // for an empty sample.
    if (m_units == 0)
        text = QStringLiteral("%1%").arg(sv::signalQualityPercent(d.rssiValue()));
    else if (d.hasData())
        text = QStringLiteral("%1 dBm").arg(d.rssiValue());
    else
        text = tr("No Data");
    drawBubble(p, G, text, sv::timeStringWithFormat(d.timestamp(), QStringLiteral("HH:mm:ss")), q.x(), q.y(),
               m_moDataPointColor);
}

void SVSignalStrengthView::pointerMoved(QPointF p)
{
    std::optional<SVDataPoint> best;
    std::weak_ptr<SVNetwork> bestNetwork;
    QColor color;
    {
        // The highlighted list is read under m_lock. The hover state is changed only after the
        // lock is released.
        std::lock_guard g(m_lock);
        const QRectF G = rectForChart(QRectF(0, 0, width(), height()));
        if (!m_highlightedNetworks.isEmpty() && G.contains(p) && m_referenceTime.isValid() && m_timescale > 0) {
            // With one highlighted record and a hover already made, vertical distance is ignored,
            // so the bubble follows the pointer's time.
            const bool followTime = m_highlightedNetworks.size() == 1 && m_moDataPointActivated;
            const double perSecond = G.width() / double(m_timescale);
            const double ref = referenceSeconds();
            // Only samples within 50 points sideways can be picked.
            const double newest = ref - (G.right() - p.x() - 50) / perSecond;
            const double oldest = ref - (G.right() - p.x() + 50) / perSecond;
            const Value value = hoverValue();
            double bestD = -1;
            for (const auto& h : std::as_const(m_highlightedNetworks)) {
                h->visitDataPoints([&](const SVDataPointBuffer& samples) {
                    const std::size_t first = firstVisibleSample(samples, oldest);
                    // Walks from the newest sample down to the first one in view, skipping those
                    // newer than the window.
                    for (std::size_t i = samples.size(); i-- > first;) {
                        const SVDataPoint& d = samples.at(i);
                        if (d.secondsSinceReferenceDate() > newest)
                            continue;
                        const QPointF q = makePoint(G, d, value);
                        const double dy = followTime ? 0.0 : q.y() - p.y();
                        const double dx = q.x() - p.x();
                        const double dist = std::sqrt(dx * dx + dy * dy);
                        // Strictly closer only: on a tie, the sample found first (newer, or from
                        // an earlier record) stays.
                        if (dist < 50 && (bestD < 0 || dist < bestD)) {
                            bestD = dist;
                            best = d;
                            bestNetwork = h;
                            color = h->color();
                        }
                    }
                });
            }
        }
    }
    if (!best) {
        if (m_moDataPoint) {
            m_moDataPoint.reset();
            m_moNetwork.reset();
            update();
        }
        return;
    }
    // Same timestamp and same record means nothing changed, so no repaint.
    const bool same = m_moDataPoint && m_moDataPoint->secondsSinceReferenceDate() == best->secondsSinceReferenceDate()
                      && m_moNetwork.lock() == bestNetwork.lock();
    if (!same) {
        m_moDataPoint = best;
        m_moNetwork = bestNetwork;
        m_moDataPointColor = color;
        // Once set, later moves with a single highlighted record use time-only picking.
        m_moDataPointActivated = true;
        update();
    }
}

void SVSignalStrengthView::pointerLeft()
{
    m_moDataPoint.reset();
    m_moNetwork.reset();
    // The next hover starts with full distance picking again.
    m_moDataPointActivated = false;
    update();
}

bool SVSignalStrengthView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The tooltip shows the whole note only when it was cut and the pointer is over it. The
        // event is consumed either way.
        if (!m_elidedNote.text.isEmpty() && m_elidedNote.rect.contains(help->pos()))
            QToolTip::showText(help->globalPos(), sv::plainToolTip(m_elidedNote.text), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Spreading the fingers shortens the span.
            magnifyWithMagnification(-gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}
