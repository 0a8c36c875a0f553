/*
 * Pure geometry for the signal, history, spectrum and bar graphs, in y-up coordinates, where
 * adding to G.y() moves upwards. It maps samples and levels to points, lays out chart rectangles,
 * level and time axes, legends and labels, and cuts polylines into dashes. lineSegments walks
 * samples from newest to oldest through pointForSample and a Decimator that thins points sharing a
 * pixel column. placeLegend and placeLabels both use placingOrder and place items greedily, one at
 * a time. The spectrum helpers work on slot tables where a positive value is a labelled channel
 * and a negative one an unlabelled slot; skipping radar channels takes 84 slots out.
 */
#include "views/SVGraphGeometry.h"

#include "platform/wlan/CWChannel.h"

#include "model/SVDataPointBuffer.h"
#include "model/SVSignalQuality.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace sv::graph {

namespace {

// Seconds from 1970 to 2001, the samples' epoch.
constexpr double kEpochOffset = 978307200.0;

// Linear dBm scale: -100 dBm (and below) on the floor, -10 dBm at the top.
double dBmFraction(qint64 v)
{
    // Worked values: -55 gives g = 55 and (100 - 55) / 90 = 0.5; -10 gives 1.0; -100 and anything
    // at or below -101 give 0; 0 gives 100 / 90, about 1.11; any positive value gives 99 / 90,
    // 1.1.
    double g;
    if (v <= -101)
        g = 100;
    else if (v == 0)
        g = 0;
    else if (v < 0)
        g = double(-v);
    else
        g = 1;
    return (100.0 - g) / 90.0;
}

} // namespace

// Units 0 draws the signal-quality percentage, any other units the linear dBm scale. With h = 90,
// -55 dBm under dBm units gives a height of 45.
double levelHeight(qint64 dBm, int units, double h)
{
    if (units == 0)
        return h * double(sv::signalQualityPercent(dBm)) / 100.0;
    return h * dBmFraction(dBm);
}

// An SNR of 0 to 90 dB spans the height: 30 dB with h = 180 gives 60.
double snrHeight(qint64 snr, double h)
{
    return double(snr) * h / 90.0;
}

// The newest time sits at the right edge, and timescale seconds span the width. With G.x = 45,
// width 600, timescale 300 and a sample 150 s old, x = 45 + 600 - 300 = 345. A non-positive
// timescale puts every point on the right edge. A sample without data, and any height below the
// chart, lands on the floor G.y().
QPointF pointForSample(const QRectF& G, const SVDataPoint& p, Value value, int units, double topMargin,
                       double timescale, double referenceTime)
{
    const double age = referenceTime - p.secondsSinceReferenceDate();
    const double x = timescale > 0 ? G.x() + G.width() - (G.width() / timescale) * age : G.x() + G.width();
    const double h = G.height() - topMargin;
    double y = G.y();
    if (p.hasData()) {
        switch (value) {
        case Value::Signal: y = G.y() + levelHeight(p.rssiValue(), units, h); break;
        case Value::Noise: y = G.y() + levelHeight(p.noiseValue(), units, h); break;
        case Value::SNR: y = G.y() + snrHeight(p.snr(), h); break;
        }
    }
    return {x, std::max(y, G.y())};
}

// Every mark colour is 80% opaque; green also serves as the fallback.
QColor markColor(MarkColor c)
{
    switch (c) {
    case MarkColor::Red: return QColor::fromRgbF(1, 0, 0, 0.8f);
    case MarkColor::Yellow: return QColor::fromRgbF(1, 1, 0, 0.8f);
    case MarkColor::Green: break;
    }
    return QColor::fromRgbF(0, 1, 0, 0.8f);
}

// The k-th mark sits k * skip grid steps above the first grid line, less 3. k counts every loop
// pass, including skipped ones, so a chart 75 or less tall keeps each label's height and only
// drops labels. Example: h = 100, m = 10, skip 1 gives d = 10, and the 50% mark (i = 5, k = 4)
// sits at G.y() + 7 + 40. Percent runs 10%–100%, dBm from -90 up to -10, and SNR from 10 to 90.
// Noise gets no marks.
std::vector<LevelMark> levelMarks(const QRectF& G, int m, Value value, int units, int skip, double topMargin)
{
    std::vector<LevelMark> out;
    const double h = G.height() - topMargin;
    if (m <= 0 || skip <= 0 || h <= 0 || G.width() <= 0)
        return out;
    const double d = h / m;
    const double y1 = G.y() + d - 3.0;
    const bool tall = G.height() > 75;
    auto add = [&](int k, QString text, MarkColor color, double offset) {
        LevelMark mark;
        mark.y = y1 + k * d * skip;
        mark.text = std::move(text);
        mark.color = color;
        mark.leftX = G.x() - offset;
        mark.rightX = G.x() + G.width() + offset;
        out.push_back(std::move(mark));
    };
    int k = 0;
    if (value == Value::Signal && units == 0) {
        for (int i = 1; i < 11; i += skip, ++k) {
            if (!tall && i != 1 && i != 5 && i != 9)
                continue;
            const MarkColor c = i < 4 ? MarkColor::Red : i < 7 ? MarkColor::Yellow : MarkColor::Green;
            // The 100% label sits 19 points outside the chart and the others 17; leftX and rightX
            // are mirror images around the chart.
            add(k, QStringLiteral("%1%").arg(i * 10), c, i == 10 ? 19 : 17);
        }
    } else if (value == Value::Signal) {
        for (int i = 9; i > 0; i -= skip, ++k) {
            if (!tall && i != 3 && i != 7)
                continue;
            const MarkColor c = i >= 8 ? MarkColor::Red : i >= 6 ? MarkColor::Yellow : MarkColor::Green;
            add(k, QString::number(-i * 10), c, 14);
        }
    } else if (value == Value::SNR) {
        for (int i = 1; i < 10; i += skip, ++k) {
            if (!tall && i != 3 && i != 7)
                continue;
            const MarkColor c = i <= 3 ? MarkColor::Red : i <= 6 ? MarkColor::Yellow : MarkColor::Green;
            add(k, QString::number(i * 10), c, 14);
        }
    }
    return out;
}

// There are m lines evenly spaced up to the top of the data area, which excludes the top margin:
// with h = 100 and m = 4 they sit at 25, 50, 75 and 100 above G.y().
std::vector<double> gridLines(const QRectF& G, int m, double topMargin)
{
    std::vector<double> out;
    const double h = G.height() - topMargin;
    if (m <= 0 || h <= 0)
        return out;
    const double step = h / m;
    for (int k = 1; k <= m; ++k)
        out.push_back(G.y() + k * step);
    return out;
}

TimeAxis timeAxis(const QRectF& G, qint64 timescale, double referenceTime)
{
    TimeAxis axis;
    if (timescale <= 0 || G.width() <= 0)
        return axis;
    const double p = G.width() / double(timescale);
    qint64 b;
    if (timescale < 121) {
        b = 15;
        axis.format = QStringLiteral("HH:mm:ss");
    } else if (timescale < 241) {
        b = 30;
        axis.format = QStringLiteral("HH:mm:ss");
    } else {
        b = 60;
        axis.format = QStringLiteral("HH:mm");
    }
    const qint64 n = qint64(double(b) / (p * 0.9));
    qint64 I = n - (n % b) + b;
    if (I > 3600)
        I = 7200;
    else if (I > 1800)
        I = 3600;
    else if (I > 900)
        I = 1800;
    else if (I > 600)
        I = 900;
    else if (I > 300)
        I = 600;
    axis.interval = I;
    // R is the right edge's time as seconds since 1970, truncated to 32 bits. o is how far R lies
    // past the last multiple of I, kept non-negative even for a negative R.
    const qint64 R = std::int32_t(qint64(referenceTime + kEpochOffset));
    const qint64 o = ((R % I) + I) % I;
    qint64 k = timescale - o;
    for (qint64 j = 0; k >= 0; ++j, k -= I) {
        const double x = float(G.x() + double(k) * p);
        if (j == 0 && !((G.width() - x) * p > -0.15))
            continue;
        axis.marks.push_back({x, R - o - j * I, k > 0});
    }
    return axis;
}

// m is a relative change: 300 with m = 0.5 gives 450. NaN, or an m of -1 or below, gives the
// minimum. Huge products are capped before the integer conversion, and the result is always
// clamped to minimum..maximum.
qint64 zoomedTimescale(qint64 timescale, double m, qint64 minimum, qint64 maximum)
{
    const double t = (m + 1.0) * double(timescale);
    // A shrink by -1 or more would give no span at all: the smallest instead.
    qint64 next = !(t >= 1.0) ? minimum : t >= 1e12 ? maximum : qint64(t);
    return std::max(minimum, std::min(next, maximum));
}

QRectF signalChartRect(const QRectF& R)
{
    return {R.x() + 45, R.y() + 35, R.width() - 220, R.height() - 65};
}

QRectF spectrumChartRect(const QRectF& R)
{
    return {R.x() + 45, R.y() + 56, R.width() - 90, R.height() - 80};
}

// The history chart loses a quarter of the view's width for each bar chart shown, and each bar
// chart follows the chart before it after a 7-point gap. With w = 800 and both bar charts, hw =
// 800 - 95 - 400 = 305, and each bar chart is 193 wide.
DetailsLayout detailsLayout(const QRectF& R, bool coSSID, bool coChannel)
{
    const double w = R.width();
    double hw = w - 95;
    if (coSSID)
        hw -= 0.25 * w;
    if (coChannel)
        hw -= 0.25 * w;
    DetailsLayout l;
    l.history = QRectF(R.x() + 45, R.y() + 30, hw, R.height() - 55);
    l.coSSID = QRectF(l.history.x() + l.history.width() + 7, l.history.y(), 0.25 * w - 7, l.history.height());
    const QRectF& previous = coSSID ? l.coSSID : l.history;
    l.coChannel = QRectF(previous.x() + previous.width() + 7, l.history.y(), 0.25 * w - 7, l.history.height());
    return l;
}

// This is the slot width a channel's number needs before it can be shown. 0 means any width will
// do, and those numbers are placed first.
double minimumSlotForNumber(int channel)
{
    switch (channel) {
    case 11: case 13: return 12.0;
    case 40: case 48: case 56: case 64: return 4.5;
    case 104: case 112: case 120: case 128: case 136: case 144: case 161: return 5.5;
    case 108: case 124: case 140: case 157: return 2.2;
    default: return 0;
    }
}

// The candidates are positive channels whose slots are wide enough. They are tried in ascending
// order of their minimum width; the stable sort keeps axis order among equals. Each number,
// centred on its slot, is kept only if it stays at least gap away from every number already kept.
// The result has one flag per slot.
std::vector<bool> numberedSlots(const std::vector<AxisSlot>& axis, double s, double gap,
                                const std::function<double(int)>& textWidth)
{
    std::vector<bool> shown(axis.size(), false);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < axis.size(); ++i)
        if (axis[i].channel > 0 && s >= minimumSlotForNumber(axis[i].channel))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return minimumSlotForNumber(axis[a].channel) < minimumSlotForNumber(axis[b].channel);
    });
    std::vector<std::pair<double, double>> kept; // left and right edges
    for (std::size_t i : order) {
        const double w = textWidth(axis[i].channel);
        const double left = axis[i].x - w / 2, right = axis[i].x + w / 2;
        const bool clear = std::none_of(kept.begin(), kept.end(), [&](const auto& k) {
            return left < k.second + gap && right > k.first - gap;
        });
        if (clear) {
            kept.emplace_back(left, right);
            shown[i] = true;
        }
    }
    return shown;
}

namespace {

// Indexes 0..n-1 in the order labels are placed: those whose rank says
// they always go first, then by weight, the larger first; ties keep their
// order. rank(i) gives {first, weight}.
template <typename Rank>
std::vector<std::size_t> placingOrder(std::size_t n, Rank rank)
{
    // The stable sort makes ties keep index order. When only one of two items has first set, that
    // item goes ahead.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto [firstA, weightA] = rank(a);
        const auto [firstB, weightB] = rank(b);
        if (firstA != firstB)
            return firstA;
        return weightA > weightB;
    });
    return order;
}

} // namespace

std::vector<std::optional<double>> placeLegend(const std::vector<LegendEntry>& entries, double lineHeight,
                                               double low, double high)
{
    std::vector<std::optional<double>> placed(entries.size());
    // Highlighted entries are placed first, then the others by descending y. An entry that finds
    // no free place within h of its wanted height stays unplaced, as nullopt.
    const std::vector<std::size_t> order = placingOrder(entries.size(), [&](std::size_t i) {
        return std::make_pair(entries[i].highlighted, entries[i].y);
    });
    const double h = lineHeight;
    std::vector<double> taken; // ascending
    // The first taken place closer than h above y, or end.
    auto above = [&](double y) {
        // The lowest taken place lying strictly within h of y, below or above it.
        auto it = std::upper_bound(taken.begin(), taken.end(), y - h);
        return it != taken.end() && *it < y + h ? it : taken.end();
    };
    for (std::size_t i : order) {
        // An empty range holds nothing, so every remaining entry stays unplaced.
        if (high < low)
            break;
        const double wanted = std::clamp(entries[i].y, low, high);
        std::optional<double> best;
        // Upwards: step over each name in the way.
        for (double y = wanted; y <= high && y - wanted <= h;) {
            const auto it = above(y);
            if (it == taken.end()) {
                best = y;
                break;
            }
            // Past the name in the way; where rounding would leave y in
            // place, a step on all the same, or this never ends.
            const double next = *it + h;
            y = next > y ? next : std::nextafter(y, std::numeric_limits<double>::infinity());
        }
        // Downwards, when that is nearer.
        for (double y = wanted; y >= low && wanted - y <= h;) {
            // The place before lower_bound(y + h) is the highest one below y + h; it blocks y
            // unless it lies at or below y - h. Going down replaces the upward result only when
            // strictly nearer, so ties go upwards.
            auto it = std::lower_bound(taken.begin(), taken.end(), y + h);
            if (it == taken.begin() || *(it - 1) <= y - h) {
                if (!best || wanted - y < *best - wanted)
                    best = y;
                break;
            }
            const double next = *(it - 1) - h;
            y = next < y ? next : std::nextafter(y, -std::numeric_limits<double>::infinity());
        }
        if (!best)
            continue;
        placed[i] = best;
        // Inserting at the upper bound keeps taken ascending for the binary searches above.
        taken.insert(std::upper_bound(taken.begin(), taken.end(), *best), *best);
    }
    return placed;
}

std::pair<bool, bool> barChartsThatFit(const QRectF& R, bool coSSID, bool coChannel)
{
    // The co-channel chart is dropped first, then the co-SSID chart, until the history chart is at
    // least kMinHistoryWidth wide. The second test uses the co-channel choice already made.
    auto fits = [&](bool a, bool b) { return detailsLayout(R, a, b).history.width() >= kMinHistoryWidth; };
    if (coChannel && !fits(coSSID, true))
        coChannel = false;
    if (coSSID && !fits(true, coChannel))
        coSSID = false;
    return {coSSID, coChannel};
}

std::size_t firstVisibleSample(const SVDataPointBuffer& samples, double spanStart)
{
    // The binary search needs samples in ascending time. It finds the first sample at or after
    // spanStart, then steps back one so the line still reaches the left edge. An empty buffer
    // gives 0.
    std::size_t lo = 0, hi = samples.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (samples.at(mid).secondsSinceReferenceDate() < spanStart)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo > 0 ? lo - 1 : 0;
}

namespace {

// Keeps at most first, lowest, highest and last of the points that share a
// pixel column, in their order, so the drawn line looks the same. The
// column's points wait at the end of out itself.
class Decimator {
public:
    // add flushes the waiting points whenever a point starts a new column. flush thins only
    // columns with more than max(perColumn, 4) points, and a perColumn of 0 or less turns thinning
    // off. Example: 10 points with the lowest at 3 and the highest at 7 keep indexes 0, 3, 7 and
    // 9. Fewer are kept when those coincide with an end.
    Decimator(std::vector<QPointF>& out, int perColumn) : m_out(out), m_perColumn(perColumn) {}
    void add(QPointF q)
    {
        const double column = std::floor(q.x());
        if (m_waiting > 0 && column != m_column)
            flush();
        m_column = column;
        m_out.push_back(q);
        ++m_waiting;
    }
    void flush()
    {
        const std::size_t n = std::exchange(m_waiting, 0);
        if (m_perColumn <= 0 || int(n) <= std::max(m_perColumn, 4))
            return;
        const std::size_t begin = m_out.size() - n;
        const QPointF* bucket = m_out.data() + begin;
        std::size_t lo = 0, hi = 0;
        for (std::size_t i = 1; i < n; ++i) {
            if (bucket[i].y() < bucket[lo].y())
                lo = i;
            if (bucket[i].y() > bucket[hi].y())
                hi = i;
        }
        const std::size_t last = n - 1;
        const std::size_t a = std::min(lo, hi), b = std::max(lo, hi);
        QPointF kept[4];
        std::size_t k = 0;
        kept[k++] = bucket[0];
        if (a != 0 && a != last)
            kept[k++] = bucket[a];
        if (b != a && b != 0 && b != last)
            kept[k++] = bucket[b];
        kept[k++] = bucket[last];
        m_out.resize(begin);
        m_out.insert(m_out.end(), kept, kept + k);
    }

private:
    std::vector<QPointF>& m_out;
    std::size_t m_waiting = 0; // the last points of m_out, all in m_column
    double m_column = 0;
    int m_perColumn;
};

} // namespace

std::vector<LineSegment> lineSegments(const SVDataPointBuffer& samples, const LineInput& in)
{
    std::vector<LineSegment> out;
    const std::size_t n = samples.size();
    if (n == 0)
        return out;
    const QRectF& G = in.G;
    auto point = [&](const SVDataPoint& p) {
        return pointForSample(G, p, in.value, in.units, in.topMargin, in.timescale, in.referenceTime);
    };
    // A single sample is drawn as a 3-point stub at the right edge, at its height.
    if (n == 1) {
        const QPointF q = point(samples.at(0));
        LineSegment s;
        s.stub = true;
        s.points = {QPointF(G.x() + G.width() - 3.0, q.y()), QPointF(G.x() + G.width(), q.y())};
        out.push_back(std::move(s));
        return out;
    }
    // beyond stretches the span past the left edge, so a line entering from off-chart is still
    // included.
    const double spanStart = in.referenceTime - in.timescale - in.beyond;
    // A strip's walk ends within a few samples: no search for the span's
    // start, no room for the whole of it.
    const bool strip = std::isfinite(in.stopX);
    const std::size_t first = strip ? 0 : firstVisibleSample(samples, spanStart);
    LineSegment current;
    current.points.reserve(strip ? 16 : n - first);
    Decimator decimator(current.points, in.pointsPerColumn);
    double prevTime = 0;
    bool havePrev = false;
    // Walking from newest to oldest puts the points right to left.
    for (std::size_t i = n; i-- > first;) {
        const SVDataPoint& p = samples.at(i);
        const double t = p.secondsSinceReferenceDate();
        // A gap of more than 60 s between neighbouring samples starts a new segment. The decimator
        // is flushed first, so its waiting points stay with the old segment. It keeps referring to
        // current.points, which is assigned anew, not replaced.
        if (havePrev && prevTime - t > 60.0) {
            decimator.flush();
            if (!current.points.empty())
                out.push_back(std::move(current));
            current = LineSegment();
        }
        decimator.add(point(p));
        prevTime = t;
        havePrev = true;
        // The check comes after the add, so the first sample past the span start or past stopX is
        // still drawn, and the line reaches the edge.
        if (t < spanStart || current.points.back().x() < in.stopX)
            break;
    }
    decimator.flush();
    if (!current.points.empty())
        out.push_back(std::move(current));
    return out;
}

// The area follows the line, drops to floorY under its last point, runs back under the first
// point, offset by 0.075, and closes up to it. Stubs and empty segments give an empty polygon.
QPolygonF segmentAreaPolygon(const LineSegment& s, double floorY)
{
    QPolygonF polygon;
    if (s.points.empty() || s.stub)
        return polygon;
    polygon.reserve(qsizetype(s.points.size()) + 3);
    for (const QPointF& q : s.points)
        polygon << q;
    polygon << QPointF(s.points.back().x(), floorY) << QPointF(s.points.front().x() + 0.075, floorY)
            << QPointF(s.points.front().x() + 0.075, s.points.front().y());
    return polygon;
}

namespace {

// Where in a dash pattern a phase (0 <= phase < the pattern's length) lies:
// the dash or gap k, and how much of it is left.
struct DashState {
    std::size_t k = 0;
    double left = 0;
    bool on() const { return k % 2 == 0; }
};
DashState dashStateAt(std::span<const double> pattern, double phase)
{
    DashState st;
    // Whole entries are subtracted until the phase falls inside one; a phase past the total stops
    // in the last entry with 0 left. Example: pattern {4, 2} and phase 5 give entry 1, a gap, with
    // 1 left.
    for (;; st.k = (st.k + 1) % pattern.size()) {
        if (phase < pattern[st.k] || st.k + 1 == pattern.size()) {
            st.left = std::max(pattern[st.k] - phase, 0.0);
            return st;
        }
        phase -= pattern[st.k];
    }
}

// The dashes of a polyline. phaseAt(j), when given, sets where in the
// pattern point j lies; without it the pattern runs on from the first point.
std::vector<std::vector<QPointF>> walkDashes(std::span<const QPointF> points, std::span<const double> pattern,
                                             const std::function<double(std::size_t)>& phaseAt)
{
    std::vector<std::vector<QPointF>> out;
    if (points.empty())
        return out;
    // A pattern with a length that is not above 0 would never get past it:
    // the line is then drawn whole.
    if (pattern.empty() || !std::ranges::all_of(pattern, [](double d) { return d > 0; })) {
        out.emplace_back(points.begin(), points.end());
        return out;
    }
    // Without phaseAt the walk starts at the beginning of the first dash, with its full length.
    DashState st = phaseAt ? dashStateAt(pattern, phaseAt(0)) : DashState{0, pattern[0]};
    bool on = st.on();
    std::vector<QPointF> dash{points[0]};
    for (std::size_t j = 1; j < points.size(); ++j) {
        const QPointF a = points[j - 1], b = points[j];
        // With phaseAt, the state is recomputed at every vertex from that vertex's phase, not
        // carried along the path, so the pattern stays tied to x. A dash ends or starts there when
        // on/off flips.
        if (phaseAt && j > 1) {
            st = dashStateAt(pattern, phaseAt(j - 1));
            if (on != st.on()) {
                if (on && dash.size() > 1)
                    out.push_back(std::move(dash));
                dash.assign(1, a);
                on = st.on();
            }
        }
        const double length = QLineF(a, b).length();
        double at = 0;
        // Each pattern boundary inside the edge a→b ends or starts a dash at the interpolated
        // point. What is left of the edge is then taken off the current entry.
        while (length - at > st.left) {
            at += st.left;
            const QPointF q = a + (b - a) * (at / length);
            if (on) {
                dash.push_back(q);
                out.push_back(std::move(dash));
            }
            dash.assign(1, q);
            on = !on;
            st.k = (st.k + 1) % pattern.size();
            st.left = pattern[st.k];
        }
        st.left -= length - at;
        if (on)
            dash.push_back(b);
    }
    // A dash begun right at the end draws nothing.
    if (on && (dash.size() > 1 || points.size() == 1))
        out.push_back(std::move(dash));
    return out;
}

} // namespace

std::vector<std::vector<QPointF>> dashes(std::span<const QPointF> points, std::span<const double> pattern)
{
    return walkDashes(points, pattern, {});
}

std::vector<std::vector<QPointF>> timeAnchoredDashes(std::span<const QPointF> points, std::span<const double> pattern,
                                                     double anchorX)
{
    double period = 0;
    for (const double d : pattern)
        period += d;
    if (!(period > 0) || !std::isfinite(period))
        return walkDashes(points, pattern, {});
    // The phase is (anchorX - x) mod period, brought into 0..period: with period 6 and anchorX
    // 100, x = 95 gives 5 and x = 103 gives 3. A period that is not positive or not finite falls
    // back to plain dashes.
    return walkDashes(points, pattern, [&](std::size_t j) {
        const double phase = std::fmod(anchorX - points[j].x(), period);
        return phase < 0 ? phase + period : phase;
    });
}

double wholePixelReferenceTime(double referenceTime, double pixelsPerSecond, qint64* column)
{
    // Non-positive or non-finite rates, a non-finite time, and products too large to round
    // reliably return the time unchanged, with column 0.
    if (!(pixelsPerSecond > 0) || !std::isfinite(pixelsPerSecond) || !std::isfinite(referenceTime)
        || std::abs(referenceTime * pixelsPerSecond) > 1e15) {
        if (column)
            *column = 0;
        return referenceTime;
    }
    // The time is rounded to a whole pixel count: 1000.3 s at 2 px/s gives column 2001 and time
    // 1000.5.
    const double k = std::round(referenceTime * pixelsPerSecond);
    if (column)
        *column = qint64(k);
    return k / pixelsPerSecond;
}

BubbleGeometry bubble(const QRectF& G, double x, double y, double textWidth, double textHeight, Scale s)
{
    // Scales are capped at 1.2, and offsets and the corner radius grow with the product of the two
    // capped scales. The bubble flips in x when it would cross the chart's left edge, and in y
    // when its top would pass the chart's top. It is mirrored about the point itself, and the text
    // centre follows the mirrored box.
    const double cx = std::min(1.2, s.sx), cy = std::min(1.2, s.sy);
    const double ox = 10 * cx * cy, oy = 6 * cx * cy, r = 5 * cx * cy;
    BubbleGeometry b;
    b.fontSize = std::max(9.0, ox);
    const double px = std::min(18.0, 18 * cx), py = std::min(4.0, 4 * cy);
    const double w = textWidth * cx + px;
    const double hb = textHeight * cy + py;
    b.mirroredX = G.x() >= x - ox - w;
    b.mirroredY = y + oy + hb >= G.y() + G.height();

    // The unmirrored shape: left of and above the point, pointer at the bottom right.
    QPainterPath p;
    const double left = x - ox - w, bottom = y + oy, top = y + oy + hb, right = x - ox;
    p.moveTo(x, y);
    p.lineTo(x - 2 * ox, bottom);
    p.lineTo(left + r, bottom);
    p.quadTo(left, bottom, left, bottom + r);
    p.lineTo(left, top - r);
    p.quadTo(left, top, left + r, top);
    p.lineTo(right - r, top);
    p.quadTo(right, top, right, top - r);
    p.lineTo(right, y + 2 * oy);
    p.closeSubpath();
    QTransform mirror;
    mirror.translate(x, y);
    mirror.scale(b.mirroredX ? -1 : 1, b.mirroredY ? -1 : 1);
    mirror.translate(-x, -y);
    b.shape = mirror.map(p);
    const double bx = b.mirroredX ? x + w + 2 * ox : x;
    const double by = b.mirroredY ? y - hb - 2 * oy : y;
    b.textCentre = QPointF(bx - w / 2 - ox, by + 3 * cx + hb / 2);
    return b;
}

// ---- spectrum ----

const std::vector<int>& slotTable2Dot4GHz()
{
    // Negative entries are slots drawn without a number.
    static const std::vector<int> table = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -14, 14, -15, -16};
    return table;
}

namespace {
bool labelled5GHz(int c)
{
    static const int labelled[] = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104, 108, 112, 116,
                                   120, 124, 128, 132, 136, 140, 144, 149, 153, 157, 161, 165,
                                   169, 173, 177};
    return std::find(std::begin(labelled), std::end(labelled), c) != std::end(labelled);
}

// The 5 GHz channels under radar rules; hiding them skips their slots.
constexpr qint64 kFirstDFSChannel = 52;
constexpr qint64 kLastDFSChannel = 144;

// Whether any of the 20 MHz channels lo..hi is one of them.
bool overlapsDFS(qint64 lo, qint64 hi) { return hi >= kFirstDFSChannel && lo <= kLastDFSChannel; }
} // namespace

const std::vector<int>& slotTable5GHz()
{
    // One slot per channel number from 32 to 188, negated where the number is not labelled.
    static const std::vector<int> table = [] {
        std::vector<int> t;
        for (int c = 32; c <= 188; ++c) // to 177, the plan's last, and the margin 165 had
            t.push_back(labelled5GHz(c) ? c : -c);
        return t;
    }();
    return table;
}

const std::vector<int>& slotTable5GHzNoDFS()
{
    static const std::vector<int> table = [] {
        // Radar channels are negated, so they lose their labels. Already negative entries fail
        // isDFSChannel and stay as they are.
        std::vector<int> t = slotTable5GHz();
        for (int& v : t)
            if (isDFSChannel(v))
                v = -v;
        return t;
    }();
    return table;
}

bool isDFSChannel(qint64 channel)
{
    return overlapsDFS(channel, channel);
}

int halfWidthSlots(qint64 widthCode)
{
    // This is the number of channel-number slots from a block's centre to its edge; a 40 MHz block
    // reaches 4 on each side. Unknown codes count as 20 MHz, 2.
    switch (widthCode) {
    case kCWChannelWidth40MHz: return 4;
    case kCWChannelWidth80MHz: return 8;
    case kCWChannelWidth160MHz: return 16;
    case kCWChannelWidth80Plus80MHz: return 8; // the primary 80 MHz block
    default: return 2;
    }
}

bool reachesIntoDFS(qint64 channelCenter, qint64 widthCode)
{
    if (!isChannelIn5GHzBand(channelCenter))
        return false;
    const int w = halfWidthSlots(widthCode);
    // First and last 20 MHz channel the block covers.
    const qint64 lo = channelCenter - w + 2, hi = channelCenter + w - 2;
    return overlapsDFS(lo, hi);
}

SpectrumPanes spectrumPanes(const QRectF& G, bool has24, bool has5, bool hideChannelGraphs, bool skipDFS)
{
    // Unless empty bands are hidden, both panes are always shown. Split, the 2.4 GHz pane takes
    // 45% of the width, or 60% when radar slots are skipped, with a 4-point divider between them.
    // With width 1000 and 45%, the 2.4 GHz pane is 448 wide and the 5 GHz pane starts 452 in.
    if (!hideChannelGraphs)
        has24 = has5 = true;
    SpectrumPanes panes;
    if (has24 && !has5) {
        panes.pane24 = G;
    } else if (has5 && !has24) {
        panes.pane5 = G;
    } else {
        const double f = skipDFS ? 0.6 : 0.45;
        panes.pane24 = QRectF(G.x(), G.y(), f * G.width() - 2, G.height());
        panes.pane5 = QRectF(G.x() + f * G.width() + 2, G.y(), (1 - f) * G.width() - 2, G.height());
        panes.divider = QRectF(G.x() + f * G.width() - 2, G.y() - 1, 4, G.height() + 2);
    }
    return panes;
}

int slotCount(const std::vector<int>& table, bool skipDFS)
{
    const int n = int(table.size());
    // Only tables longer than 84 slots lose them when skipping.
    return n > 84 && skipDFS ? n - 84 : n;
}

double slotWidth(const QRectF& P, const std::vector<int>& table, bool skipDFS)
{
    const int n = slotCount(table, skipDFS);
    return n > 0 ? P.width() / n : 0;
}

// Slots start one slot width past P.x() + 10. When skipping, every slot from channel 52 on is
// moved 84 slot widths to the left: the 84 slots from 52 fall left of the pane, and the next slot
// lands where 52 would have been.
std::vector<AxisSlot> axisSlots(const QRectF& P, const std::vector<int>& table, bool skipDFS)
{
    std::vector<AxisSlot> out;
    const double s = slotWidth(P, table, skipDFS);
    double x = P.x() + 10;
    for (int v : table) {
        x += s;
        if (skipDFS && std::abs(v) == kFirstDFSChannel)
            x -= 84 * s;
        out.push_back({x, v});
    }
    return out;
}

std::vector<std::optional<QRectF>> placeLabels(const std::vector<LabelBlock>& blocks, const QRectF& bounds,
                                               double gap)
{
    std::vector<std::optional<QRectF>> placed(blocks.size());
    // Blocks that keep their place go first, then by descending strength. A keeping block always
    // stands, even over others. Any other block is dropped when it comes within gap of a block
    // already standing. Empty rectangles stay unplaced.
    const std::vector<std::size_t> order = placingOrder(blocks.size(), [&](std::size_t i) {
        return std::make_pair(blocks[i].keeps, blocks[i].strength);
    });
    std::vector<QRectF> standing;
    standing.reserve(blocks.size());
    for (const std::size_t i : order) {
        QRectF r = blocks[i].rect;
        if (r.isEmpty())
            continue;
        // y grows upwards: bottom() is the upper edge.
        r.moveLeft(std::max(bounds.left(), std::min(r.left(), bounds.right() - r.width())));
        // The upper edge is kept between bounds.top() + height and bounds.bottom(), so the block
        // lies wholly inside bounds whenever it fits.
        r.moveBottom(std::min(std::max(r.bottom(), bounds.top() + r.height()), bounds.bottom()));
        if (!blocks[i].keeps) {
            const QRectF wide = r.adjusted(-gap, -gap, gap, gap);
            if (std::any_of(standing.begin(), standing.end(), [&](const QRectF& s) { return wide.intersects(s); }))
                continue;
        }
        standing.push_back(r);
        placed[i] = r;
    }
    return placed;
}

// An exact positive match wins. Otherwise the first slot whose absolute value matches is used,
// which finds unlabelled slots, and it also finds a slot when the channel given is negative.
std::optional<int> slotIndexForChannel(const std::vector<int>& table, qint64 channel)
{
    std::optional<int> any;
    for (int i = 0; i < int(table.size()); ++i) {
        if (table[size_t(i)] == channel && channel > 0)
            return i;
        if (!any && std::abs(table[size_t(i)]) == channel)
            any = i;
    }
    return any;
}

std::optional<ShapeExtent> shapeExtent(const QRectF& P, const std::vector<int>& table, bool skipDFS,
                                       qint64 channel, qint64 channelCenter, qint64 widthCode)
{
    // A centre of 0, an empty table, a centre outside the table's range or one absent from it
    // gives no shape.
    if (channelCenter == 0 || table.empty())
        return std::nullopt;
    if (channelCenter < std::abs(table.front()) || channelCenter > std::abs(table.back()))
        return std::nullopt;
    const auto k = slotIndexForChannel(table, channelCenter);
    if (!k)
        return std::nullopt;
    const double s = slotWidth(P, table, skipDFS);
    const int w = halfWidthSlots(widthCode);
    // The origin matches axisSlots: the first slot one slot width past P.x() + 10, moved back 84
    // slots when skipping. The shift here follows the primary channel. The extent is the centre
    // slot plus or minus the half width, in slot widths.
    double x0 = P.x() + 10 + s;
    if (skipDFS && channel >= kFirstDFSChannel)
        x0 -= 84 * s;
    return ShapeExtent{(*k - w) * s + x0, *k * s + x0, (*k + w) * s + x0};
}

double spectrumLevel(qint64 rssiLast, int units, double paneHeight, double topMargin)
{
    // The level never goes below the pane's floor.
    return std::max(0.0, levelHeight(rssiLast, units, paneHeight - topMargin));
}

Shape spectrumShape(const ShapeInput& in)
{
    const QRectF& P = in.P;
    const double lv = in.level;
    const double yTop = P.y() + lv;
    // 2.4 GHz shapes are widened by e on each side; 5 GHz shapes have e = 0.
    const double cf = in.sxp * (in.is2Dot4GHz ? 0.4 : 0.1);
    const double e = in.is2Dot4GHz ? 5 * cf : 0;
    double xL = in.e.xL, xC = in.e.xC, xR = in.e.xR;
    Shape shape;
    QPainterPath& o = shape.outline;
    // The plain shape is a trapezoid whose shoulders move in, and whose corner radius grows, with
    // the level as a fraction of the pane height. The bell is two cubics, with a straight top
    // between flatTop's ends when one is given.
    if (!in.bell) {
        const double r = P.height() > 0 ? lv / P.height() : 0;
        const double rho = 10 * r;
        const double d1 = 7.5 * r * in.sxp * cf, d2 = 15 * r * in.sxp * cf;
        const double yMid = P.y() + lv * (1 - 0.8 * r);
        o.moveTo(xR + e, P.y());
        o.lineTo(xR - d1, yMid);
        o.lineTo(xR - d2, yTop - rho);
        o.quadTo(xR - d2, yTop, xR - d2 - rho, yTop);
        o.lineTo(xL + d2 + rho, yTop);
        o.quadTo(xL + d2, yTop, xL + d2, yTop - rho);
        o.lineTo(xL + d1, yMid);
        o.lineTo(xL - e, P.y());
    } else {
        const double hh = P.height() - in.topMargin;
        const double r = hh > 0 ? lv / hh : 0;
        const double k1 = (1 - r) * 45 * 0.4 * in.sxp + 5;
        const double k2 = r * 50 * 0.4;
        const double k3 = (in.only24Pane ? 56 : 36) * in.sxp;
        xL -= e;
        xR += e;
        const double a = in.flatTop ? in.flatTop->first : xC;
        const double b = in.flatTop ? in.flatTop->second : xC;
        o.moveTo(xL, P.y());
        o.cubicTo(xL + k1, P.y() + k2, a - k3, yTop, a, yTop);
        if (b != a)
            o.lineTo(b, yTop);
        o.cubicTo(b + k3, yTop, xR - k1, P.y() + k2, xR, P.y());
    }
    // The outline stays open along the floor for stroking; the fill is the same path closed.
    shape.fill = o;
    shape.fill.closeSubpath();
    return shape;
}

// ---- bars ----

BarLayout barLayout(const QRectF& r, int n)
{
    BarLayout b;
    // The slot count is clamped to 2..16, and only min(n, count) bars get positions. Example:
    // width 410 and n = 3 give a = 400, gap = 50, pitch about 133.3, and the first bar's left edge
    // at r.x() + 55.
    b.count = std::min(std::max(n, 2), 16);
    const float a = float(r.width() - 10);
    b.gap = a / float(2 * b.count + 2);
    b.pitch = a / float(b.count);
    const int drawn = std::min(std::max(n, 0), b.count);
    for (int i = 0; i < drawn; ++i) {
        const double x = r.x() + b.gap + i * b.pitch + 5;
        b.left.push_back(x);
        // The hit area is the column around the drawn bar, one pitch wide.
        b.columns.emplace_back(x + b.gap / 2 - b.pitch / 2, r.y(), b.pitch, r.height());
    }
    return b;
}

int barAt(const BarLayout& bars, const QRectF& r, QPointF p)
{
    // Returns -1 outside r or between columns. Columns are half-open, so on a shared edge the
    // right-hand column wins.
    if (!r.contains(p))
        return -1;
    for (int i = 0; i < int(bars.columns.size()); ++i) {
        const QRectF& c = bars.columns[size_t(i)];
        if (p.x() >= c.left() && p.x() < c.right())
            return i;
    }
    return -1;
}

} // namespace sv::graph
