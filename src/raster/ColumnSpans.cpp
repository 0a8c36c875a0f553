/*
 * Appends, for a polyline in pixel coordinates, one vertical span of y values per pixel column it
 * crosses within [firstColumn, lastColumn], for a one-pixel line or a wider one. segmentColumns
 * walks each segment whose two ends are walkable and hands pieces to a local add, which folds them
 * into spans. The wide version walks the line at half-pixel steps and lets each column take in the
 * half-columns its width reaches.
 */
#include "raster/ColumnSpans.h"

#include <limits>

namespace sv::raster {

void appendColumnSpans(std::span<const QPointF> points, int firstColumn, int lastColumn, std::vector<ColumnSpan>& out)
{
    // Spans already in out before this call are never merged into.
    const std::size_t start = out.size();
    auto add = [&](int column, double a, double b) {
        const double lo = std::min(a, b), hi = std::max(a, b);
        // Consecutive pieces in one column, as at a segment's joins, become a single span with
        // their combined extent.
        if (out.size() > start && out.back().column == column) {
            out.back().lo = std::min(out.back().lo, lo);
            out.back().hi = std::max(out.back().hi, hi);
        } else {
            out.push_back({column, lo, hi});
        }
    };
    if (points.size() == 1) {
        const QPointF q = points[0];
        // An unwalkable lone point gets a column outside the range, so nothing is added.
        const int c = walkablePoint(q) ? floorToInt(q.x()) : firstColumn - 1;
        if (c >= firstColumn && c <= lastColumn)
            add(c, q.y(), q.y());
        return;
    }
    // An unwalkable point breaks the line: neither segment touching it is walked.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (walkablePoint(points[i - 1]) && walkablePoint(points[i]))
            segmentColumns(points[i - 1], points[i], firstColumn, lastColumn, false, add);
}

void appendWideColumnSpans(std::span<const QPointF> points, double width, int firstColumn, int lastColumn,
                           std::vector<ColumnSpan>& out)
{
    // Half-pixel columns: column c takes in half-columns 2c + 1 - w .. 2c + w.
    const int w = std::max(1, int(std::lround(width)));
    // With no walkable point, xMin stays above xMax and the check below returns.
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
    bool allWalkable = true;
    for (const QPointF& q : points) {
        if (walkablePoint(q)) {
            xMin = std::min(xMin, q.x());
            xMax = std::max(xMax, q.x());
        } else {
            allWalkable = false;
        }
    }
    if (xMin > xMax)
        return;
    // The half-columns' spans first, each piece of the walk widening its
    // own; then each column takes in the ones beside it.
    const int lowest = std::max(firstColumn, floorToInt(xMin) - w);
    const int highest = std::min(lastColumn, floorToInt(xMax) + w);
    if (highest < lowest)
        return;
    // One half-column of slack beyond what the columns read: for w = 1 and lowest = 5, firstHalf
    // is 9 while column 5 reads halves 10 and 11.
    const int firstHalf = 2 * lowest - w, lastHalf = 2 * highest + 1 + w;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    thread_local std::vector<ColumnSpan> halves;
    // Each half starts empty (lo above hi), so a half nothing reaches adds nothing to its columns.
    halves.assign(std::size_t(lastHalf - firstHalf + 1), ColumnSpan{0, kInf, -kInf});
    auto add = [&](int h, double a, double b) {
        ColumnSpan& s = halves[std::size_t(h - firstHalf)];
        const auto [lo, hi] = std::minmax(a, b);
        s.lo = std::min(s.lo, lo);
        s.hi = std::max(s.hi, hi);
    };
    // Doubling x turns each half-pixel into a whole column for segmentColumns.
    auto doubled = [](QPointF q) { return QPointF(q.x() * 2, q.y()); };
    if (points.size() == 1) {
        const QPointF q = doubled(points[0]);
        if (const int h = floorToInt(q.x()); h >= firstHalf && h <= lastHalf)
            add(h, q.y(), q.y());
    }
    for (std::size_t i = 1; i < points.size(); ++i)
        if (allWalkable || (walkablePoint(points[i - 1]) && walkablePoint(points[i])))
            segmentColumns(doubled(points[i - 1]), doubled(points[i]), firstHalf, lastHalf, false, add);
    // Columns the line skips take no span.
    const std::size_t start = out.size();
    // Room for every column in range; the final resize drops the empty ones.
    out.resize(start + std::size_t(highest - lowest + 1));
    ColumnSpan* kept = out.data() + start;
    for (int c = lowest; c <= highest; ++c) {
        double lo = kInf, hi = -kInf;
        for (int h = 2 * c + 1 - w; h <= 2 * c + w; ++h) {
            const ColumnSpan& half = halves[std::size_t(h - firstHalf)];
            lo = std::min(lo, half.lo);
            hi = std::max(hi, half.hi);
        }
        if (lo <= hi)
            *kept++ = {c, lo, hi};
    }
    out.resize(std::size_t(kept - out.data()));
}

} // namespace sv::raster
