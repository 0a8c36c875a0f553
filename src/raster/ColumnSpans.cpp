#include "raster/ColumnSpans.h"

#include <limits>

namespace sv::raster {

void appendColumnSpans(std::span<const QPointF> points, int firstColumn, int lastColumn, std::vector<ColumnSpan>& out)
{
    const std::size_t start = out.size();
    auto add = [&](int column, double a, double b) {
        const double lo = std::min(a, b), hi = std::max(a, b);
        if (out.size() > start && out.back().column == column) {
            out.back().lo = std::min(out.back().lo, lo);
            out.back().hi = std::max(out.back().hi, hi);
        } else {
            out.push_back({column, lo, hi});
        }
    };
    if (points.size() == 1) {
        const QPointF q = points[0];
        const int c = walkablePoint(q) ? floorToInt(q.x()) : firstColumn - 1;
        if (c >= firstColumn && c <= lastColumn)
            add(c, q.y(), q.y());
        return;
    }
    for (std::size_t i = 1; i < points.size(); ++i)
        if (walkablePoint(points[i - 1]) && walkablePoint(points[i]))
            segmentColumns(points[i - 1], points[i], firstColumn, lastColumn, false, add);
}

void appendWideColumnSpans(std::span<const QPointF> points, double width, int firstColumn, int lastColumn,
                           std::vector<ColumnSpan>& out)
{
    // Half-pixel columns: column c takes in half-columns 2c + 1 - w .. 2c + w.
    const int w = std::max(1, int(std::lround(width)));
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
    for (const QPointF& q : points) {
        if (walkablePoint(q)) {
            xMin = std::min(xMin, q.x());
            xMax = std::max(xMax, q.x());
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
    const int firstHalf = 2 * lowest - w, lastHalf = 2 * highest + 1 + w;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    thread_local std::vector<ColumnSpan> halves;
    halves.assign(std::size_t(lastHalf - firstHalf + 1), ColumnSpan{0, kInf, -kInf});
    auto add = [&](int h, double a, double b) {
        ColumnSpan& s = halves[std::size_t(h - firstHalf)];
        s.lo = std::min({s.lo, a, b});
        s.hi = std::max({s.hi, a, b});
    };
    auto doubled = [](QPointF q) { return QPointF(q.x() * 2, q.y()); };
    if (points.size() == 1) {
        const QPointF q = doubled(points[0]);
        if (const int h = floorToInt(q.x()); h >= firstHalf && h <= lastHalf)
            add(h, q.y(), q.y());
    }
    for (std::size_t i = 1; i < points.size(); ++i)
        if (walkablePoint(points[i - 1]) && walkablePoint(points[i]))
            segmentColumns(doubled(points[i - 1]), doubled(points[i]), firstHalf, lastHalf, false, add);
    const std::size_t start = out.size();
    out.resize(start + std::size_t(highest - lowest + 1), ColumnSpan{0, kInf, -kInf});
    for (int c = lowest; c <= highest; ++c) {
        ColumnSpan& s = out[start + std::size_t(c - lowest)];
        for (int h = 2 * c + 1 - w; h <= 2 * c + w; ++h) {
            const ColumnSpan& half = halves[std::size_t(h - firstHalf)];
            s.lo = std::min(s.lo, half.lo);
            s.hi = std::max(s.hi, half.hi);
        }
    }
    std::size_t kept = start;
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i].lo > out[i].hi)
            continue; // a column the line skips
        out[kept] = out[i];
        out[kept].column = lowest + int(i - start);
        ++kept;
    }
    out.resize(kept);
}

} // namespace sv::raster
