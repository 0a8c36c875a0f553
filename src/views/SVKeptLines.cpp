#include "views/SVKeptLines.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sv::graph {

LinesPlan planLines(const KeptLines& kept, const LinesKey& key, qint64 column, double reference,
                    const std::vector<LineMark>& marks, double halfWidth)
{
    LinesPlan whole;
    if (!kept.valid || !(kept.key == key) || column < kept.column || key.timescale <= 0 || key.G.width() <= 0)
        return whole;
    const QRectF& G = key.G;
    const double perSecond = G.width() / double(key.timescale);
    auto xOf = [&](double t) { return G.right() - perSecond * (reference - t); };
    LinesPlan plan;
    plan.whole = false;
    plan.shift = column - kept.column;
    // The columns that came in, and a one-sample record's stub that was at
    // the right edge.
    double left = G.right() - double(plan.shift) / key.dpr - 3.0;

    QHash<const void*, std::size_t> before;
    before.reserve(qsizetype(kept.marks.size()));
    std::size_t shownBefore = 0;
    for (std::size_t i = 0; i < kept.marks.size(); ++i) {
        before.insert(kept.marks[i].record, i);
        shownBefore += kept.marks[i].hidden ? 0 : 1;
    }
    std::size_t shownAgain = 0;
    for (const LineMark& m : marks) {
        const auto it = before.constFind(m.record);
        if (it == before.cend()) {
            // A record new to the graph: drawn in the strip when all of it is new.
            if (!m.hidden && m.count > 0 && m.first <= kept.reference)
                return whole;
            continue;
        }
        const LineMark& old = kept.marks[*it];
        if (!m.looksAlike(old))
            return whole;
        if (m.hidden)
            continue;
        ++shownAgain;
        if (m.count == 0 && old.count == 0)
            continue;
        if (m.count == 0 || old.count == 0 || m.last < old.last || (m.last == old.last && m.count != old.count))
            return whole;
        // Samples dropped from the front matter once the line could reach them.
        if (m.first != old.first && m.first >= kept.reference - double(key.timescale))
            return whole;
        if (m.last > old.last)
            left = std::min(left, xOf(old.last));
    }
    if (shownAgain != shownBefore)
        return whole;
    // Round ends and smoothing reach past a point by half a line and a pixel.
    plan.stripLeft = std::floor((left - halfWidth - 2.0) * key.dpr) / key.dpr;
    if (plan.stripLeft <= G.x())
        return whole;
    return plan;
}

void shiftLeft(QImage& image, const QRect& box, int shift, int clearFrom)
{
    const QRect b = box.intersected(image.rect());
    if (b.isEmpty() || image.depth() != 32)
        return;
    const int from = std::clamp(clearFrom, b.left(), b.right() + 1);
    const int moved = std::max(0, from - b.left()); // columns that keep pixels
    for (int y = b.top(); y <= b.bottom(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y)) + b.left();
        const int keep = std::clamp(b.width() - shift, 0, moved);
        if (keep > 0 && shift > 0)
            std::memmove(row, row + shift, std::size_t(keep) * 4);
        std::memset(row + keep, 0, std::size_t(b.width() - keep) * 4);
    }
}

} // namespace sv::graph
