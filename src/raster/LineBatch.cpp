#include "raster/LineBatch.h"

#include "platform/ParallelFor.h"
#include "raster/ColumnSpans.h"

#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <future>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace sv::raster {

namespace {

// A line's column as the tiles blend it: device rows first to last,
// their coverage already scaled to 0..255, so tiles do integer work only.
// Small, as tiles read some megabytes of them on every repaint; rows
// beyond the box are pulled in to just outside it.
struct InkSpan {
    qint16 first, last;
    quint8 column; // within its strip
    quint8 firstCover; // all of it when first == last
    quint8 lastCover;
    quint8 innerCover;
};

// An area's rows in one pixel column: the whole rows [top, bottom], and
// the row its edge cuts (edgeCover 0 where none) with what it covers of it.
struct AreaColumn {
    int column, top, bottom, edgeRow;
    quint32 edgeCover;
};

// What a line has within one strip of columns: the rows its spans touch
// and where those spans lie, in its slots or in its own list.
struct StripReach {
    qint16 firstRow, lastRow;
    quint32 begin, end;
};

enum class Kind : quint8 { Line, Area, Image };

} // namespace

// Buffers kept between batches for their capacity.
struct LineBatch::Storage::Data {
    std::vector<std::vector<QPointF>> points;
    std::vector<std::vector<AreaColumn>> areaColumns; // an area's
    // A line's spans when it turns back over a column (more than one
    // span there), strip after strip.
    std::vector<std::vector<InkSpan>> inks;
    std::vector<char> ownInks;
    // A wide line the tiles walk themselves, strip by strip.
    std::vector<char> byCovers;
    std::vector<quint32> colors;
    std::vector<double> widths; // device pixels
    std::vector<double> floors; // device row of an area's floor, NaN for a line
    std::vector<char> toTop;
    // Whether a line counts as a point or more per column: -1 to tell by
    // its own points, else as its maker says.
    std::vector<signed char> dense;
    std::vector<QImage> images; // null for a line or an area
    std::vector<QPoint> origins; // device pixel of an image's top left
    std::vector<Kind> kinds;
    std::vector<qint32> ordinals; // a line's place among the lines
    // The device rows and columns each item may touch, together: every
    // tile checks every item's.
    struct Bounds {
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    std::vector<Bounds> bounds;
    // Strip by strip, the items that reach its columns, in their order:
    // strip s's are stripItems[stripRanges[s].first] up to [.second].
    std::vector<std::pair<quint32, quint32>> stripRanges;
    std::vector<quint32> stripItems, stripCounts;
    // Strip by strip, each line's reach side by side, and its slots for
    // one span per column of the strip side by side.
    std::vector<StripReach> reaches;
    std::vector<InkSpan> spanSlots;
};

namespace {

// x * a / 255 on each byte of a premultiplied pixel, rounded: the four
// bytes spread to 16-bit lanes of one 64-bit word, one multiply for all.
inline quint32 byteMul(quint32 x, quint32 a)
{
    constexpr quint64 lanes = 0x00ff00ff00ff00ffULL;
    quint64 v = ((quint64(x) << 24) | x) & lanes;
    v *= a;
    v = ((v + ((v >> 8) & lanes) + 0x0080008000800080ULL) >> 8) & lanes;
    return quint32(v | (v >> 24));
}

// A premultiplied colour laid over a pixel at cover (0 to 255) of its
// strength: the one blend of the batch, which blendFour and coverFour do
// four at a time.
inline void blendOver(quint32& px, quint32 src, quint32 cover = 255)
{
    const quint32 s = cover >= 255 ? src : byteMul(src, cover);
    px = s + byteMul(px, 255 - qAlpha(s));
}

// An image's premultiplied pixels laid over n pixels, one at a time; the
// clear ones (most of a text's) left alone.
inline void blendImagePixels(quint32* px, const quint32* s, int n)
{
    for (int c = 0; c < n; ++c)
        if (s[c] != 0)
            blendOver(px[c], s[c]);
}

// A tile is one cache line wide and kBand rows tall: it stays in the
// first-level cache while every line crosses it, and tiles are small enough
// to share out evenly among the threads.
constexpr int kStrip = 16;
constexpr int kBand = 128;

// The rows an area covers in each column of a tile.
struct RowRange {
    alignas(16) qint32 top[kStrip];
    alignas(16) qint32 bottom[kStrip];
    int first = std::numeric_limits<int>::max(), last = std::numeric_limits<int>::min();
    RowRange() { clear(); }
    void clear()
    {
        std::fill(std::begin(top), std::end(top), std::numeric_limits<qint32>::max());
        std::fill(std::begin(bottom), std::end(bottom), std::numeric_limits<qint32>::min());
        first = std::numeric_limits<int>::max();
        last = std::numeric_limits<int>::min();
    }
    bool empty() const { return first > last; }
    void set(int column, int from, int to)
    {
        if (from > to)
            return;
        top[column] = from;
        bottom[column] = to;
        first = std::min(first, from);
        last = std::max(last, to);
    }
};

// The covers one line leaves in a tile, row by row, blended once the line
// is walked: a row of the tile at a time rather than a pixel at a time down
// each column. A line that puts one cover in each pixel gives the pixels of
// blending each cover as it comes.
struct CoverMask {
    alignas(32) quint8 rows[kBand][kStrip] = {};
    int first = kBand, last = -1; // the rows holding covers
    void reach(int from, int to)
    {
        first = std::min(first, from);
        last = std::max(last, to);
    }
};

// One column of a wide pen as its four samples' slices, each [lo, hi]
// relative to the column's first row (a sample that misses it empty), and
// the rows [first, last] they reach.
struct ColumnSlices {
    alignas(16) float lo[4];
    alignas(16) float hi[4];
    int column, first, last;
};

#ifdef __SSE2__
constexpr bool kRowBlend = true;

// x * a / 255 on 16-bit lanes, rounded exactly as byteMul does it.
inline __m128i mulLanes(__m128i x, __m128i a)
{
    const __m128i v = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), _mm_set1_epi16(0x80)), 8);
}

// src + x * keep / 255 on four pixels, exactly as byteMul does it.
inline __m128i blendFour(__m128i x, __m128i src, __m128i keep)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = mulLanes(_mm_unpacklo_epi8(x, zero), keep), hi = mulLanes(_mm_unpackhi_epi8(x, zero), keep);
    return _mm_add_epi32(_mm_packus_epi16(lo, hi), src);
}

// blendOver on four pixels, each at its own cover: src spread to 16-bit
// lanes, the covers of the low and high two pixels each in all four lanes
// of its pixel.
inline __m128i coverFour(__m128i x, __m128i src, __m128i coversLo, __m128i coversHi)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i sLo = mulLanes(src, coversLo), sHi = mulLanes(src, coversHi);
    // 255 less each pixel's alpha, in all four of its lanes.
    const __m128i keepLo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xff), 0xff));
    const __m128i keepHi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xff), 0xff));
    const __m128i lo = mulLanes(_mm_unpacklo_epi8(x, zero), keepLo);
    const __m128i hi = mulLanes(_mm_unpackhi_epi8(x, zero), keepHi);
    return _mm_add_epi32(_mm_packus_epi16(lo, hi), _mm_packus_epi16(sLo, sHi));
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SV_RASTER_AVX2 1
// blendRows and blendCovers eight pixels at a time, on machines that have
// the wider registers: the same integer steps lane by lane, so the same pixels.
__attribute__((target("avx2"))) inline __m256i mulLanes(__m256i x, __m256i a)
{
    const __m256i v = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), _mm256_set1_epi16(0x80)), 8);
}

__attribute__((target("avx2"))) inline __m256i blendEight(__m256i x, __m256i src, __m256i keep)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = mulLanes(_mm256_unpacklo_epi8(x, zero), keep), hi = mulLanes(_mm256_unpackhi_epi8(x, zero), keep);
    return _mm256_add_epi32(_mm256_packus_epi16(lo, hi), src);
}

__attribute__((target("avx2"))) inline __m256i coverEight(__m256i x, __m256i src, __m256i coversLo, __m256i coversHi)
{
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    const __m256i sLo = mulLanes(src, coversLo), sHi = mulLanes(src, coversHi);
    const __m256i keepLo = _mm256_sub_epi16(full, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLo, 0xff), 0xff));
    const __m256i keepHi = _mm256_sub_epi16(full, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHi, 0xff), 0xff));
    const __m256i lo = mulLanes(_mm256_unpacklo_epi8(x, zero), keepLo);
    const __m256i hi = mulLanes(_mm256_unpackhi_epi8(x, zero), keepHi);
    return _mm256_add_epi32(_mm256_packus_epi16(lo, hi), _mm256_packus_epi16(sLo, sHi));
}

__attribute__((target("avx2"))) void blendRowsWide(uchar* tile, qsizetype stride, const RowRange& ranges,
                                                   quint32 src, quint32 keep)
{
    static_assert(kStrip == 16);
    const __m256i srcV = _mm256_set1_epi32(int(src)), keepV = _mm256_set1_epi16(short(keep));
    __m256i tops[2], bottoms[2];
    for (int g = 0; g < 2; ++g) {
        tops[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ranges.top + 8 * g));
        bottoms[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ranges.bottom + 8 * g));
    }
    for (int row = ranges.first; row <= ranges.last; ++row) {
        auto* line = reinterpret_cast<__m256i*>(tile + qsizetype(row) * stride);
        const __m256i r = _mm256_set1_epi32(row);
        for (int g = 0; g < 2; ++g) {
            const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(tops[g], r), _mm256_cmpgt_epi32(r, bottoms[g]));
            const __m256i x = _mm256_loadu_si256(line + g);
            _mm256_storeu_si256(line + g, _mm256_blendv_epi8(blendEight(x, srcV, keepV), x, outside));
        }
    }
}

__attribute__((target("avx2"))) void blendCoversWide(uchar* tile, qsizetype stride, CoverMask& mask, quint32 src)
{
    const __m256i srcV = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(src)), _mm256_setzero_si256());
    // Each pixel's cover into the four lanes of its pixel, as unpacking
    // the pixels spreads them: two of the eight in each half of a register.
    const __m256i lo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,
                                        4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i hi = _mm256_add_epi8(lo, _mm256_set1_epi16(2));
    for (int row = mask.first; row <= mask.last; ++row) {
        auto* line = reinterpret_cast<__m256i*>(tile + qsizetype(row) * stride);
        quint8* covers = mask.rows[row];
        const __m128i all = _mm_load_si128(reinterpret_cast<const __m128i*>(covers));
        const unsigned held = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_setzero_si128()))) & 0xffff;
        for (int g = 0; g < 2; ++g) {
            const unsigned bits = (held >> (8 * g)) & 0xff;
            if (bits == 0)
                continue;
            // One pixel alone costs less blended by itself.
            if ((bits & (bits - 1)) == 0) {
                const int column = 8 * g + __builtin_ctz(bits);
                blendOver(reinterpret_cast<quint32*>(line)[column], src, covers[column]);
                continue;
            }
            const __m256i eight = _mm256_broadcastq_epi64(g == 0 ? all : _mm_unpackhi_epi64(all, all));
            const __m256i x = _mm256_loadu_si256(line + g);
            const __m256i y = coverEight(x, srcV, _mm256_shuffle_epi8(eight, lo), _mm256_shuffle_epi8(eight, hi));
            _mm256_storeu_si256(line + g, y);
        }
        if (held != 0)
            _mm_store_si128(reinterpret_cast<__m128i*>(covers), _mm_setzero_si128());
    }
    mask.first = kBand;
    mask.last = -1;
}

// Eight rows' covers of a column, from row y's on: each sample's ink for
// the eight rows in a register of its own, so no lanes to turn; summed in
// the order columnCovers sums them.
__attribute__((target("avx2"))) inline __m128i eightCovers(const __m256* los, const __m256* his, __m256 y)
{
    const __m256 none = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 scale = _mm256_set1_ps(255.0f / 4), half = _mm256_set1_ps(0.5f), full = _mm256_set1_ps(255.0f);
    __m256 ink[4];
    for (int k = 0; k < 4; ++k) {
        const __m256 a = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(los[k], y), none), one);
        const __m256 b = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(his[k], y), none), one);
        ink[k] = _mm256_sub_ps(b, a);
    }
    const __m256 sum = _mm256_add_ps(_mm256_add_ps(ink[0], ink[1]), _mm256_add_ps(ink[2], ink[3]));
    const __m256i c = _mm256_cvttps_epi32(_mm256_min_ps(full, _mm256_add_ps(_mm256_mul_ps(sum, scale), half)));
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1));
    return _mm_packus_epi16(words, words);
}

__attribute__((target("avx2"))) void columnCoversWide(const float* lo, const float* hi, int rows, quint8* covers)
{
    __m256 los[4], his[4];
    for (int k = 0; k < 4; ++k) {
        los[k] = _mm256_set1_ps(lo[k]);
        his[k] = _mm256_set1_ps(hi[k]);
    }
    const __m256 eight = _mm256_set1_ps(8.0f);
    __m256 y = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    for (int row = 0; row < rows; row += 8, y = _mm256_add_ps(y, eight)) {
        const __m128i bytes = eightCovers(los, his, y);
        if (rows - row >= 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(covers + row), bytes);
        } else {
            alignas(8) quint8 last[8];
            _mm_storel_epi64(reinterpret_cast<__m128i*>(last), bytes);
            std::memcpy(covers + row, last, std::size_t(rows - row));
        }
    }
}

// coversIntoMask with the wider registers: the columns of a line one after
// another in one loop, so the sums of one overlap the next's.
__attribute__((target("avx2"))) void coversIntoMaskWide(const ColumnSlices* columns, int count, CoverMask& mask,
                                                        int bandTop, int from)
{
    const __m256 eight = _mm256_set1_ps(8.0f), rows0 = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < count; ++i) {
        const ColumnSlices& s = columns[i];
        __m256 los[4], his[4];
        for (int k = 0; k < 4; ++k) {
            los[k] = _mm256_set1_ps(s.lo[k]);
            his[k] = _mm256_set1_ps(s.hi[k]);
        }
        const int rows = s.last - s.first + 1;
        quint8* at = &mask.rows[s.first - bandTop][s.column - from];
        __m256 y = rows0;
        for (int row = 0; row < rows; row += 8, y = _mm256_add_ps(y, eight)) {
            alignas(8) quint8 covers[8];
            _mm_storel_epi64(reinterpret_cast<__m128i*>(covers), eightCovers(los, his, y));
            for (int k = 0; k < std::min(8, rows - row); ++k, at += kStrip)
                *at = covers[k];
        }
        mask.reach(s.first - bandTop, s.last - bandTop);
    }
}
#endif

// The covers (0 to 255) of a column's rows from its four samples' slices,
// [lo, hi] each, relative to the first row: what each slice covers of a
// row, summed.
void columnCoversNarrow(const float* lo, const float* hi, int rows, quint8* covers)
{
    const __m128 loV = _mm_load_ps(lo), hiV = _mm_load_ps(hi), none = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    auto inkAt = [&](int row) {
        const __m128 y = _mm_set1_ps(float(row));
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_sub_ps(loV, y), none), one);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_sub_ps(hiV, y), none), one);
        return _mm_sub_ps(b, a);
    };
    const __m128 scale = _mm_set1_ps(255.0f / 4), half = _mm_set1_ps(0.5f), full = _mm_set1_ps(255.0f);
    // Four rows at once: their samples turned to lanes of a row each, summed.
    int row = 0;
    for (; row + 4 <= rows; row += 4) {
        __m128 r0 = inkAt(row), r1 = inkAt(row + 1), r2 = inkAt(row + 2), r3 = inkAt(row + 3);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        const __m128 ink = _mm_add_ps(_mm_add_ps(r0, r1), _mm_add_ps(r2, r3));
        const __m128i c = _mm_cvttps_epi32(_mm_min_ps(full, _mm_add_ps(_mm_mul_ps(ink, scale), half)));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(c, c), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(covers + row, &four, 4);
    }
    for (; row < rows; ++row) {
        __m128 v = inkAt(row);
        v = _mm_add_ps(v, _mm_movehl_ps(v, v));
        v = _mm_add_ss(v, _mm_shuffle_ps(v, v, 1));
        const float ink = _mm_cvtss_f32(v);
        covers[row] = quint8(std::min(255.0f, ink * (255.0f / 4) + 0.5f));
    }
}

// Writes each column's covers into the mask of the tile whose top row is
// bandTop and first column from.
void coversIntoMaskNarrow(const ColumnSlices* columns, int count, CoverMask& mask, int bandTop, int from)
{
    for (int i = 0; i < count; ++i) {
        const ColumnSlices& s = columns[i];
        quint8 covers[kBand];
        columnCoversNarrow(s.lo, s.hi, s.last - s.first + 1, covers);
        for (int row = s.first; row <= s.last; ++row)
            mask.rows[row - bandTop][s.column - from] = covers[row - s.first];
        mask.reach(s.first - bandTop, s.last - bandTop);
    }
}

// Blends src over the rows of each of the tile's kStrip columns that ranges
// holds, row by row: sixteen pixels of a row are one cache line.
void blendRowsNarrow(uchar* tile, qsizetype stride, const RowRange& ranges, quint32 src, quint32 keep)
{
    const __m128i srcV = _mm_set1_epi32(int(src)), keepV = _mm_set1_epi16(short(keep));
    __m128i tops[kStrip / 4], bottoms[kStrip / 4];
    for (int g = 0; g < kStrip / 4; ++g) {
        tops[g] = _mm_load_si128(reinterpret_cast<const __m128i*>(ranges.top + 4 * g));
        bottoms[g] = _mm_load_si128(reinterpret_cast<const __m128i*>(ranges.bottom + 4 * g));
    }
    for (int row = ranges.first; row <= ranges.last; ++row) {
        auto* line = reinterpret_cast<__m128i*>(tile + qsizetype(row) * stride);
        const __m128i r = _mm_set1_epi32(row);
        for (int g = 0; g < kStrip / 4; ++g) {
            const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(tops[g], r), _mm_cmpgt_epi32(r, bottoms[g]));
            const __m128i x = _mm_loadu_si128(line + g);
            const __m128i y = blendFour(x, srcV, keepV);
            _mm_storeu_si128(line + g, _mm_or_si128(_mm_and_si128(outside, x), _mm_andnot_si128(outside, y)));
        }
    }
}

// Blends src over the tile's rows at the covers mask holds, and empties it.
void blendCoversNarrow(uchar* tile, qsizetype stride, CoverMask& mask, quint32 src)
{
    const __m128i zero = _mm_setzero_si128(), srcV = _mm_unpacklo_epi8(_mm_set1_epi32(int(src)), zero);
    for (int row = mask.first; row <= mask.last; ++row) {
        auto* line = reinterpret_cast<__m128i*>(tile + qsizetype(row) * stride);
        quint8* covers = mask.rows[row];
        const __m128i all = _mm_load_si128(reinterpret_cast<const __m128i*>(covers));
        const unsigned held = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(all, zero))) & 0xffff;
        for (int g = 0; g < kStrip / 4; ++g) {
            const unsigned bits = (held >> (4 * g)) & 0xf;
            if (bits == 0)
                continue;
            if ((bits & (bits - 1)) == 0) {
                const int column = 4 * g + __builtin_ctz(bits);
                blendOver(reinterpret_cast<quint32*>(line)[column], src, covers[column]);
                continue;
            }
            qint32 four;
            std::memcpy(&four, covers + 4 * g, 4);
            __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
            c = _mm_unpacklo_epi16(c, c);
            const __m128i x = _mm_loadu_si128(line + g);
            _mm_storeu_si128(line + g, coverFour(x, srcV, _mm_unpacklo_epi32(c, c), _mm_unpackhi_epi32(c, c)));
        }
        if (held != 0)
            _mm_store_si128(reinterpret_cast<__m128i*>(covers), zero);
    }
    mask.first = kBand;
    mask.last = -1;
}
// blendImagePixels four at a time, four clear pixels skipped at once.
void blendImageRow(quint32* px, const quint32* s, int n)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    int c = 0;
    for (; c + 4 <= n; c += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff)
            continue;
        // 255 less each pixel's alpha, in all four of its lanes.
        const __m128i sLo = _mm_unpacklo_epi8(src, zero), sHi = _mm_unpackhi_epi8(src, zero);
        const __m128i keepLo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xff), 0xff));
        const __m128i keepHi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xff), 0xff));
        auto* at = reinterpret_cast<__m128i*>(px + c);
        const __m128i x = _mm_loadu_si128(at);
        const __m128i lo = mulLanes(_mm_unpacklo_epi8(x, zero), keepLo), hi = mulLanes(_mm_unpackhi_epi8(x, zero), keepHi);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_packus_epi16(lo, hi), src));
    }
    blendImagePixels(px + c, s + c, n - c);
}
#else
constexpr bool kRowBlend = false;
void blendImageRow(quint32* px, const quint32* s, int n)
{
    blendImagePixels(px, s, n);
}
void columnCoversNarrow(const float* lo, const float* hi, int rows, quint8* covers)
{
    for (int row = 0; row < rows; ++row) {
        float ink = 0;
        for (int k = 0; k < 4; ++k)
            ink += std::clamp(hi[k] - float(row), 0.0f, 1.0f) - std::clamp(lo[k] - float(row), 0.0f, 1.0f);
        covers[row] = quint8(std::min(255.0f, ink * (255.0f / 4) + 0.5f));
    }
}
#endif

// The kernels the tiles run, one set per instruction set: each set does
// the same integer steps, so every set gives the same pixels.
struct KernelTable {
    // The covers (0 to 255) of a column's rows from its four samples'
    // slices, [lo, hi] each, relative to the first row: what each slice
    // covers of a row, summed.
    void (*columnCovers)(const float* lo, const float* hi, int rows, quint8* covers);
    // Writes each column's covers into the mask of the tile whose top row
    // is bandTop and first column from.
    void (*coversIntoMask)(const ColumnSlices* columns, int count, CoverMask& mask, int bandTop, int from);
    // Blends src over the rows of each of the tile's kStrip columns that
    // ranges holds, row by row: sixteen pixels of a row are one cache line.
    void (*blendRows)(uchar* tile, qsizetype stride, const RowRange& ranges, quint32 src, quint32 keep);
    // Blends src over the tile's rows at the covers mask holds, and empties it.
    void (*blendCovers)(uchar* tile, qsizetype stride, CoverMask& mask, quint32 src);
};

#ifdef __SSE2__
constexpr KernelTable kNarrowKernels{columnCoversNarrow, coversIntoMaskNarrow, blendRowsNarrow, blendCoversNarrow};
#else
// Without SSE2 the tiles blend pixel by pixel (kRowBlend): only the covers.
constexpr KernelTable kNarrowKernels{columnCoversNarrow, nullptr, nullptr, nullptr};
#endif
#ifdef SV_RASTER_AVX2
constexpr KernelTable kWideKernels{columnCoversWide, coversIntoMaskWide, blendRowsWide, blendCoversWide};
#endif

const KernelTable* tableFor(Kernels set)
{
    switch (set) {
    case Kernels::Narrow:
        return &kNarrowKernels;
    case Kernels::Wide:
#ifdef SV_RASTER_AVX2
        if (__builtin_cpu_supports("avx2"))
            return &kWideKernels;
#endif
        return nullptr;
    }
    return nullptr;
}

std::atomic<const KernelTable*> gKernels{tableFor(Kernels::Wide) ? tableFor(Kernels::Wide) : &kNarrowKernels};

const KernelTable& kernels()
{
    return *gKernels.load(std::memory_order_relaxed);
}

bool byColumn(const ColumnSpan& a, const ColumnSpan& b)
{
    return a.column < b.column;
}

// Calls out(column, lo, hi) for the spans appendColumnSpans finds, once per
// column and left to right, for a polyline whose x runs one way (descending
// tells which): no list to reverse or sort. The same arithmetic on the same
// ends of each segment, so the same spans.
template <typename Emit>
void walkColumnsLeftToRight(std::span<const QPointF> points, bool descending, int firstColumn, int lastColumn,
                            Emit&& out)
{
    int pending = std::numeric_limits<int>::min();
    double pendingLo = 0, pendingHi = 0;
    auto add = [&](int column, double a, double b) {
        const double lo = std::min(a, b), hi = std::max(a, b);
        if (column == pending) {
            pendingLo = std::min(pendingLo, lo);
            pendingHi = std::max(pendingHi, hi);
            return;
        }
        if (pending != std::numeric_limits<int>::min())
            out(pending, pendingLo, pendingHi);
        pending = column;
        pendingLo = lo;
        pendingHi = hi;
    };
    const std::size_t n = points.size();
    if (n == 1) {
        const QPointF q = points[0];
        const int c = walkablePoint(q) ? floorToInt(q.x()) : firstColumn - 1;
        if (c >= firstColumn && c <= lastColumn)
            add(c, q.y(), q.y());
    }
    for (std::size_t step = 1; step < n; ++step) {
        // Segment j - 1 -> j in the polyline's own order.
        const std::size_t j = descending ? n - step : step;
        if (walkablePoint(points[j - 1]) && walkablePoint(points[j]))
            segmentColumns(points[j - 1], points[j], firstColumn, lastColumn, true, add);
    }
    if (pending != std::numeric_limits<int>::min())
        out(pending, pendingLo, pendingHi);
}

// Four floats side by side: one vector register where the machine has
// them, a plain array where it has not.
struct Lanes {
#ifdef __SSE2__
    __m128 v;
    static Lanes all(float x) { return {_mm_set1_ps(x)}; }
    static Lanes load(const float* p) { return {_mm_load_ps(p)}; }
    void store(float* p) const { _mm_store_ps(p, v); }
    friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Lanes min(Lanes a, Lanes b) { return {_mm_min_ps(a.v, b.v)}; }
    friend Lanes max(Lanes a, Lanes b) { return {_mm_max_ps(a.v, b.v)}; }
    friend Lanes sqrt(Lanes a) { return {_mm_sqrt_ps(a.v)}; }
    friend Lanes abs(Lanes a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
    // Masks: all bits set in a lane where true.
    friend Lanes operator<=(Lanes a, Lanes b) { return {_mm_cmple_ps(a.v, b.v)}; }
    friend Lanes operator<(Lanes a, Lanes b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    friend Lanes operator|(Lanes a, Lanes b) { return {_mm_or_ps(a.v, b.v)}; }
    friend Lanes select(Lanes mask, Lanes a, Lanes b)
    {
        return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
    }
#else
    float v[4];
    template <typename F>
    static Lanes each(F&& f)
    {
        Lanes r;
        for (int k = 0; k < 4; ++k)
            r.v[k] = f(k);
        return r;
    }
    static Lanes all(float x) { return each([&](int) { return x; }); }
    static Lanes load(const float* p) { return each([&](int k) { return p[k]; }); }
    void store(float* p) const { std::copy(v, v + 4, p); }
    friend Lanes operator+(Lanes a, Lanes b) { return each([&](int k) { return a.v[k] + b.v[k]; }); }
    friend Lanes operator-(Lanes a, Lanes b) { return each([&](int k) { return a.v[k] - b.v[k]; }); }
    friend Lanes operator*(Lanes a, Lanes b) { return each([&](int k) { return a.v[k] * b.v[k]; }); }
    friend Lanes min(Lanes a, Lanes b) { return each([&](int k) { return a.v[k] < b.v[k] ? a.v[k] : b.v[k]; }); }
    friend Lanes max(Lanes a, Lanes b) { return each([&](int k) { return a.v[k] > b.v[k] ? a.v[k] : b.v[k]; }); }
    friend Lanes sqrt(Lanes a) { return each([&](int k) { return std::sqrt(a.v[k]); }); }
    friend Lanes abs(Lanes a) { return each([&](int k) { return std::abs(a.v[k]); }); }
    friend Lanes operator<=(Lanes a, Lanes b) { return each([&](int k) { return a.v[k] <= b.v[k] ? 1.0f : 0.0f; }); }
    friend Lanes operator<(Lanes a, Lanes b) { return each([&](int k) { return a.v[k] < b.v[k] ? 1.0f : 0.0f; }); }
    friend Lanes operator|(Lanes a, Lanes b) { return each([&](int k) { return a.v[k] != 0 || b.v[k] != 0 ? 1.0f : 0.0f; }); }
    friend Lanes select(Lanes mask, Lanes a, Lanes b) { return each([&](int k) { return mask.v[k] != 0 ? a.v[k] : b.v[k]; }); }
#endif
};

// What a pen width pixels wide (round ends and joins) draws across the
// columns [firstColumn, lastColumn]: the union of a disc at every point
// and a band along every segment. Each is convex, and so is its slice on a
// vertical line; each column is sampled along kSamples vertical lines, each
// slice exact, so the ink of a row is what the pen covers of it, up to the
// sampling across.
class PenSlices {
public:
    static constexpr int kSamples = 4;

    PenSlices(double width, int firstColumn, int lastColumn)
        : m_r(width / 2), m_c0(firstColumn), m_c1(lastColumn), m_rf(Lanes::all(float(m_r))),
          m_r2(Lanes::all(float(m_r * m_r))), m_offsets(Lanes::load(kOffsets)), m_columns(columnsOfThisThread())
    {
        m_columns.assign(std::size_t(m_c1 - m_c0 + 1), Slices{m_inf, m_negInf});
    }

    void disc(QPointF v)
    {
        const int from = std::max(m_c0, floorToInt(v.x() - m_r)), to = std::min(m_c1, floorToInt(v.x() + m_r));
        const Lanes vy = Lanes::all(float(v.y()));
        for (int c = from; c <= to; ++c) {
            const Lanes dx = Lanes::all(float(c - v.x())) + m_offsets;
            const Lanes d2 = m_r2 - dx * dx;
            const Lanes d = sqrt(max(d2, m_zero));
            widen(c, select(m_zero <= d2, vy - d, m_inf), vy + d);
        }
    }

    // Across: |dx * nx + dy * ny| <= r; along: 0 <= dx * ux + dy * uy <= length.
    void band(QPointF a, QPointF b)
    {
        const double ex = b.x() - a.x(), ey = b.y() - a.y();
        const double length = std::sqrt(ex * ex + ey * ey);
        if (length <= 0)
            return;
        const Direction d{ex / length, ey / length, -ey / length, ex / length, length};
        const double reach = m_r * std::abs(d.nx);
        const int from = std::max(m_c0, floorToInt(std::min(a.x(), b.x()) - reach));
        const int to = std::min(m_c1, floorToInt(std::max(a.x(), b.x()) + reach));
        if (d.ny == 0 || d.uy == 0)
            straightBand(a, d, from, to);
        else
            slantedBand(a, d, from, to);
    }

    // out(slices) for each column the pen reaches, left to right, its rows
    // cut to [firstRow, lastRow] and its slices relative to its first row.
    template <typename Emit>
    void forEachColumn(int firstRow, int lastRow, Emit&& out) const
    {
        for (int c = m_c0; c <= m_c1; ++c) {
            const Slices& s = m_columns[std::size_t(c - m_c0)];
            const Lanes in = s.lo < s.hi;
            ColumnSlices slices;
            select(in, s.lo, m_inf).store(slices.lo);
            select(in, s.hi, m_negInf).store(slices.hi);
            const float* lo = slices.lo;
            const float* hi = slices.hi;
            const float top = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
            const float bottom = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
            if (!(top < bottom))
                continue;
            const int first = std::max(firstRow, floorToInt(top));
            const int last = std::min(lastRow, std::max(floorToInt(top), -floorToInt(-bottom) - 1)); // ceil(bottom) - 1
            if (first > last)
                continue;
            // A sample that misses the column empty.
            const Lanes row0 = Lanes::all(float(first));
            select(in, s.lo - row0, m_zero).store(slices.lo);
            select(in, s.hi - row0, m_zero).store(slices.hi);
            slices.column = c;
            slices.first = first;
            slices.last = last;
            out(std::as_const(slices));
        }
    }

private:
    // Each sample's slice, the four samples of a column side by side;
    // a column nothing reaches stays empty (lo above hi).
    struct Slices {
        Lanes lo, hi;
    };
    // A segment's unit vector along (u) and across (n), and its length.
    struct Direction {
        double ux, uy, nx, ny, length;
    };
    static std::vector<Slices>& columnsOfThisThread()
    {
        thread_local std::vector<Slices> columns;
        return columns;
    }
    alignas(16) static constexpr float kOffsets[kSamples] = {0.125f, 0.375f, 0.625f, 0.875f};

    // Widens column c's slices by [lo, hi] where lo <= hi.
    void widen(int c, Lanes lo, Lanes hi)
    {
        Slices& s = m_columns[std::size_t(c - m_c0)];
        const Lanes in = lo <= hi;
        s.lo = min(s.lo, select(in, lo, m_inf));
        s.hi = max(s.hi, select(in, hi, m_negInf));
    }

    // An upright or flat band: one of its bounds does not depend on y.
    void straightBand(QPointF a, const Direction& d, int from, int to)
    {
        const Lanes fnx = Lanes::all(float(d.nx)), fux = Lanes::all(float(d.ux)), ay = Lanes::all(float(a.y()));
        const Lanes len = Lanes::all(float(d.length));
        for (int c = from; c <= to; ++c) {
            const Lanes dx = Lanes::all(float(c - a.x())) + m_offsets;
            const Lanes across = dx * fnx, along = dx * fux;
            Lanes lo, hi, outside;
            if (d.ny == 0) {
                const Lanes inverseUy = Lanes::all(float(1 / d.uy));
                const Lanes q0 = (m_zero - along) * inverseUy, q1 = (len - along) * inverseUy;
                lo = min(q0, q1);
                hi = max(q0, q1);
                outside = m_rf < abs(across);
            } else {
                const Lanes inverseNy = Lanes::all(float(1 / d.ny));
                const Lanes p0 = (m_zero - m_rf - across) * inverseNy, p1 = (m_rf - across) * inverseNy;
                lo = min(p0, p1);
                hi = max(p0, p1);
                outside = (along < m_zero) | (len < along);
            }
            widen(c, select(outside, m_inf, ay + lo), ay + hi);
        }
    }

    // Each bound is a line in the sample's x: a start and a step a column,
    // the lower and upper ones told apart by the signs once.
    void slantedBand(QPointF a, const Direction& d, int from, int to)
    {
        const double pStep = -d.nx / d.ny, qStep = -d.ux / d.uy, p0 = -m_r / d.ny, p1 = m_r / d.ny;
        const double q1 = d.length / d.uy;
        const Lanes pDx = Lanes::all(float(pStep)), qDx = Lanes::all(float(qStep));
        const Lanes dx0 = Lanes::all(float(from - a.x())) + m_offsets;
        Lanes pLo = Lanes::all(float(a.y() + std::min(p0, p1))) + dx0 * pDx;
        Lanes pHi = Lanes::all(float(a.y() + std::max(p0, p1))) + dx0 * pDx;
        Lanes qLo = Lanes::all(float(a.y() + std::min(0.0, q1))) + dx0 * qDx;
        Lanes qHi = Lanes::all(float(a.y() + std::max(0.0, q1))) + dx0 * qDx;
        for (int c = from; c <= to; ++c) {
            widen(c, max(pLo, qLo), min(pHi, qHi));
            pLo = pLo + pDx;
            pHi = pHi + pDx;
            qLo = qLo + qDx;
            qHi = qHi + qDx;
        }
    }

    static constexpr float kInf = std::numeric_limits<float>::infinity();
    const double m_r;
    const int m_c0, m_c1;
    const Lanes m_inf = Lanes::all(kInf), m_negInf = Lanes::all(-kInf), m_zero = Lanes::all(0.0f);
    const Lanes m_rf, m_r2, m_offsets;
    std::vector<Slices>& m_columns;
};

// What a pen width pixels wide (round ends and joins) draws along a
// polyline whose x runs one way, within [firstColumn, lastColumn], column
// by column, left to right: out(slices) for each column it reaches, rows
// cut to [firstRow, lastRow].
template <typename Emit>
void walkPenSlices(std::span<const QPointF> points, double width, int firstColumn, int lastColumn, int firstRow,
                   int lastRow, Emit&& out)
{
    if (firstColumn > lastColumn)
        return;
    PenSlices pen(width, firstColumn, lastColumn);
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (!walkablePoint(points[j]))
            continue;
        pen.disc(points[j]);
        if (j > 0 && walkablePoint(points[j - 1]))
            pen.band(points[j - 1], points[j]);
    }
    pen.forEachColumn(firstRow, lastRow, out);
}

// walkPenSlices with each column's covers: out(column, first row, last
// row, covers), one cover (0 to 255) for each row. A row's ink is what each
// sample's slice covers of it, summed.
template <typename Emit>
void walkPenColumns(std::span<const QPointF> points, double width, int firstColumn, int lastColumn, int firstRow,
                    int lastRow, Emit&& out)
{
    walkPenSlices(points, width, firstColumn, lastColumn, firstRow, lastRow, [&](const ColumnSlices& s) {
        const int rows = s.last - s.first + 1;
        constexpr int kStackRows = 256;
        quint8 stackCovers[kStackRows];
        thread_local std::vector<quint8> tallCovers;
        quint8* covers = stackCovers;
        if (rows > kStackRows) {
            tallCovers.resize(std::size_t(rows));
            covers = tallCovers.data();
        }
        kernels().columnCovers(s.lo, s.hi, rows, covers);
        out(s.column, s.first, s.last, std::as_const(covers));
    });
}

// Which way x runs: +1 left to right, -1 right to left (0 when both, a
// single point or all in one place), or nullopt when it turns back. With
// overBreaks, points that cannot be walked (the breaks of a broken line)
// are passed over; otherwise they count as turning back.
std::optional<int> xDirection(std::span<const QPointF> points, bool overBreaks = false)
{
    bool up = true, down = true;
    const QPointF* last = nullptr;
    for (const QPointF& q : points) {
        if (!up && !down)
            break;
        if (overBreaks && !walkablePoint(q))
            continue;
        if (last) {
            up = up && last->x() <= q.x();
            down = down && last->x() >= q.x();
        }
        last = &q;
    }
    if (!up && !down)
        return std::nullopt;
    return up ? (down ? 0 : 1) : -1;
}

} // namespace

bool useKernels(Kernels set)
{
    const KernelTable* table = tableFor(set);
    if (table)
        gKernels.store(table, std::memory_order_relaxed);
    return table != nullptr;
}

LineBatch::Storage::Storage() : d(std::make_unique<Data>()) {}

LineBatch::Storage::~Storage() = default;

LineBatch::LineBatch(QPainter& p, const QRectF& clip, Storage& storage) : m_storage(*storage.d)
{
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image || p.compositionMode() != QPainter::CompositionMode_SourceOver
        || p.opacity() != 1.0 || !p.testRenderHint(QPainter::Antialiasing))
        return;
    auto* image = static_cast<QImage*>(device);
    m_toDevice = p.combinedTransform();
    // The painter holds the image's pixels: an image shared with another
    // would be copied by bits() away from under it.
    if (image->format() != QImage::Format_ARGB32_Premultiplied || m_toDevice.type() > QTransform::TxScale
        || image->width() > std::numeric_limits<qint16>::max() - 2
        || image->height() > std::numeric_limits<qint16>::max() - 2 || !image->isDetached())
        return;
    m_bits = image->bits();
    const QRectF box = m_toDevice.mapRect(clip).intersected(QRectF(0, 0, image->width(), image->height()));
    if (!box.isEmpty())
        m_box = QRect(QPoint(int(std::floor(box.left())), int(std::floor(box.top()))),
                      QPoint(int(std::ceil(box.right())) - 1, int(std::ceil(box.bottom())) - 1));
    m_clip = clip;
    m_image = image;
}

std::size_t LineBatch::append(const QColor& color)
{
    if (m_storage.points.size() <= m_count) {
        m_storage.points.resize(m_count + 1);
        m_storage.areaColumns.resize(m_count + 1);
        m_storage.inks.resize(m_count + 1);
        m_storage.colors.resize(m_count + 1);
        m_storage.widths.resize(m_count + 1);
        m_storage.floors.resize(m_count + 1);
        m_storage.toTop.resize(m_count + 1);
        m_storage.dense.resize(m_count + 1);
        m_storage.images.resize(m_count + 1);
        m_storage.origins.resize(m_count + 1);
        m_storage.bounds.resize(m_count + 1);
    }
    m_storage.points[m_count].clear();
    m_storage.colors[m_count] = qPremultiply(color.rgba());
    m_storage.widths[m_count] = 1.0;
    m_storage.floors[m_count] = std::numeric_limits<double>::quiet_NaN();
    m_storage.dense[m_count] = -1;
    if (!m_storage.images[m_count].isNull())
        m_storage.images[m_count] = QImage();
    return m_count++;
}

void LineBatch::add(std::span<const QPointF> points, const QColor& color, double width)
{
    if (!m_image || m_box.isEmpty() || points.empty())
        return;
    const std::size_t i = append(color);
    // Mapped to device pixels in flush(), on the free threads.
    m_storage.points[i].assign(points.begin(), points.end());
    m_storage.widths[i] = std::max(1.0, width * std::abs(m_toDevice.m22()));
}

void LineBatch::add(std::vector<QPointF>&& points, const QColor& color, double width)
{
    if (!m_image || m_box.isEmpty() || points.empty())
        return;
    const std::size_t i = append(color);
    m_storage.points[i].swap(points);
    m_storage.widths[i] = std::max(1.0, width * std::abs(m_toDevice.m22()));
}

void LineBatch::addDashes(std::vector<std::vector<QPointF>>&& dashes, const QColor& color, double width)
{
    if (!m_image || m_box.isEmpty())
        return;
    // Each dash's reach across, in device pixels: its points' x spread and
    // half the pen either side.
    const double sx = m_toDevice.m11(), dx = m_toDevice.dx();
    const double half = std::max(1.0, width * std::abs(m_toDevice.m22())) / 2;
    struct Line {
        std::vector<QPointF> points;
        double low, high; // device x its dashes reach
    };
    std::vector<Line> lines;
    constexpr QPointF kBreak(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    // Whether the dashed line has a point or more per column, told by the
    // dashes themselves rather than the gaps between them: so a few of its
    // dashes are drawn the way all of them are.
    double points = 0, across = 0;
    for (std::vector<QPointF>& dash : dashes) {
        if (dash.empty())
            continue;
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const QPointF& q : dash) {
            low = std::min(low, q.x() * sx + dx);
            high = std::max(high, q.x() * sx + dx);
        }
        if (!(low <= high)) // no point of it can be drawn
            continue;
        points += double(dash.size());
        across += std::abs(dash.front().x() - dash.back().x()) * std::abs(sx) + 1.0;
        low -= half;
        high += half;
        // Onto a line whose dashes it clears by two columns, on the side the
        // line runs towards; its x then still runs one way.
        auto fits = [&](const Line& l) {
            const bool leftwards = l.points.front().x() * sx > l.points.back().x() * sx;
            return leftwards ? high + 2 <= l.low : low >= l.high + 2;
        };
        auto line = std::ranges::find_if(lines, fits);
        if (line == lines.end()) {
            lines.push_back({std::move(dash), low, high});
            continue;
        }
        line->points.push_back(kBreak);
        line->points.insert(line->points.end(), dash.begin(), dash.end());
        line->low = std::min(line->low, low);
        line->high = std::max(line->high, high);
    }
    for (Line& line : lines) {
        const std::size_t before = m_count;
        add(std::move(line.points), color, width);
        if (m_count > before)
            m_storage.dense[before] = points >= 3 && points >= across ? 1 : 0;
    }
}

void LineBatch::addArea(std::span<const QPointF> points, const QColor& color, double floorY, bool toTop)
{
    if (!m_image || m_box.isEmpty() || points.empty())
        return;
    const std::size_t i = append(color);
    m_storage.points[i].assign(points.begin(), points.end());
    m_storage.floors[i] = m_toDevice.map(QPointF(0, floorY)).y();
    m_storage.toTop[i] = toTop;
}

void LineBatch::addImage(const QImage& image, QPoint at)
{
    if (!m_image || image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const std::size_t i = append(Qt::transparent);
    m_storage.images[i] = image;
    m_storage.origins[i] = at;
}

// Drawn by whichever comes first: a pool thread, or flush() when none was free.
struct LineBatch::Stroke {
    std::atomic<bool> claimed{false};
    std::packaged_task<void()> draw;
    std::future<void> done;
};

void LineBatch::addStroke(std::span<const QPointF> points, const QPen& pen)
{
    if (!m_image || m_box.isEmpty() || points.empty())
        return;
    double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (const QPointF& point : points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    // Round caps and bevel joins reach half the width past the points.
    const double scale = pen.isCosmetic() ? 1.0 : std::max(std::abs(m_toDevice.m11()), std::abs(m_toDevice.m22()));
    const double margin = std::max(1.0, pen.widthF() * scale) / 2 + 2;
    const QRect box = m_toDevice.mapRect(QRectF(QPointF(left, top), QPointF(right, bottom)))
                          .adjusted(-margin, -margin, margin, margin)
                          .toAlignedRect()
                          .intersected(m_box);
    if (box.isEmpty())
        return;
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    // Drawn through a second image on the same pixels: the batch's copy is
    // shared, and the painter would otherwise detach from it.
    uchar* bits = layer.bits();
    const qsizetype bpl = layer.bytesPerLine();
    const std::size_t i = append(Qt::transparent);
    m_storage.images[i] = layer;
    m_storage.origins[i] = box.topLeft();
    const QTransform toLayer = m_toDevice * QTransform::fromTranslate(-box.left(), -box.top());
    auto stroke = std::make_shared<Stroke>();
    stroke->draw = std::packaged_task<void()>(
        [bits, bpl, size = box.size(), toLayer, clip = m_clip, pen, line = std::vector<QPointF>(points.begin(), points.end())] {
            std::memset(bits, 0, std::size_t(bpl) * std::size_t(size.height()));
            QImage view(bits, size.width(), size.height(), bpl, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&view);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setTransform(toLayer);
            p.setClipRect(clip);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(line.data(), int(line.size()));
        });
    stroke->done = stroke->draw.get_future();
    m_strokes.push_back(stroke);
    QThreadPool::globalInstance()->start([stroke] {
        if (!stroke->claimed.exchange(true))
            stroke->draw();
    });
}

void LineBatch::finishStrokes()
{
    for (const auto& stroke : m_strokes) {
        if (!stroke->claimed.exchange(true))
            stroke->draw();
        stroke->done.wait();
    }
    m_strokes.clear();
}

// What one flush lays out: the items, the lines among them, and the strips
// and bands of tiles that cover what they reach.
struct LineBatch::Layout {
    std::size_t items = 0;
    std::size_t lines = 0;
    int firstColumn = 0, lastColumn = -1;
    std::size_t strips = 0, bands = 0;
};

void LineBatch::flush()
{
    if (!m_image || m_count == 0) {
        m_count = 0;
        return;
    }
    Layout layout;
    layout.items = std::exchange(m_count, 0);
    const std::size_t helpers = sv::helpersFor(layout.items);
    auto forEach = [&](std::size_t count, const std::function<void(std::size_t)>& body) {
        if (helpers == 0) {
            for (std::size_t i = 0; i < count; ++i)
                body(i);
        } else {
            sv::ParallelFor(count, body, helpers).wait();
        }
    };
    if (!lay(layout)) {
        finishStrokes();
        return;
    }
    // Neighbouring lines' reaches share cache lines: a thread takes a run
    // of them, so threads do not write to one cache line at once.
    constexpr std::size_t kRun = 8;
    forEach((layout.items + kRun - 1) / kRun, [&](std::size_t run) {
        for (std::size_t i = run * kRun; i < std::min(layout.items, (run + 1) * kRun); ++i)
            prepare(layout, i);
    });
    // The layers were drawn while the spans were worked out.
    finishStrokes();
    listStrips(layout);
    forEach(layout.strips * layout.bands, [&](std::size_t tile) { blendTile(layout, tile); });
}

bool LineBatch::lay(Layout& layout)
{
    Storage::Data& st = m_storage;
    const std::size_t items = layout.items;
    // Images may reach past the clip: the strips cover them too.
    int firstColumn = m_box.left(), lastColumn = m_box.right();
    if (m_box.isEmpty()) {
        firstColumn = m_image->width();
        lastColumn = -1;
    }
    st.kinds.resize(items);
    st.ordinals.resize(items);
    st.ownInks.resize(items);
    st.byCovers.resize(items);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < items; ++i) {
        if (const QImage& im = st.images[i]; !im.isNull()) {
            st.kinds[i] = Kind::Image;
            const QPoint o = st.origins[i];
            const auto& b = st.bounds[i] = {o.y(), o.y() + im.height() - 1, std::max(0, o.x()),
                                            std::min(m_image->width(), o.x() + im.width()) - 1};
            firstColumn = std::min(firstColumn, b.firstColumn);
            lastColumn = std::max(lastColumn, b.lastColumn);
        } else if (std::isnan(st.floors[i])) {
            st.kinds[i] = Kind::Line;
            st.ordinals[i] = qint32(lines++);
        } else {
            st.kinds[i] = Kind::Area;
        }
    }
    if (lastColumn < firstColumn)
        return false;
    const std::size_t strips = std::size_t((lastColumn - firstColumn) / kStrip + 1);
    // A line has at most one span per column, so kStrip slots in each strip.
    // Strip by strip, the lines side by side: a tile reads its strip's part
    // of every line from one stretch of memory.
    if (st.spanSlots.size() < strips * lines * kStrip)
        st.spanSlots.resize(strips * lines * kStrip);
    st.reaches.resize(strips * lines);
    layout.lines = lines;
    layout.firstColumn = firstColumn;
    layout.lastColumn = lastColumn;
    layout.strips = strips;
    layout.bands = std::size_t((m_image->height() - 1) / kBand + 1);
    return true;
}

// Maps item i to device pixels and works out where it lies (once here,
// on the item's own thread, rather than by every tile it falls in).
void LineBatch::prepare(const Layout& layout, std::size_t i)
{
    Storage::Data& st = m_storage;
    if (st.kinds[i] == Kind::Image)
        return;
    // Only scaling and translation get here.
    const double sx = m_toDevice.m11(), sy = m_toDevice.m22(), dx = m_toDevice.dx(), dy = m_toDevice.dy();
    for (QPointF& point : st.points[i])
        point = QPointF(point.x() * sx + dx, point.y() * sy + dy);
    if (st.kinds[i] == Kind::Area)
        prepareArea(i);
    else
        prepareLine(layout, i);
}

// An area's rows in each column it covers.
void LineBatch::prepareArea(std::size_t i)
{
    Storage::Data& st = m_storage;
    thread_local std::vector<ColumnSpan> spans;
    spans.clear();
    appendColumnSpans(st.points[i], m_box.left(), m_box.right(), spans);
    if (!spans.empty() && spans.front().column > spans.back().column)
        std::reverse(spans.begin(), spans.end());
    if (!std::is_sorted(spans.begin(), spans.end(), byColumn))
        std::stable_sort(spans.begin(), spans.end(), byColumn);
    if (spans.empty()) {
        constexpr int none = std::numeric_limits<int>::max(), never = std::numeric_limits<int>::min();
        st.bounds[i] = {none, never, none, never};
        return;
    }
    double lo = st.floors[i], hi = lo;
    for (const ColumnSpan& span : spans) {
        lo = std::min({lo, span.lo, span.hi});
        hi = std::max({hi, span.lo, span.hi});
    }
    st.bounds[i] = {int(std::floor(lo - st.widths[i])) - 1, int(std::ceil(hi + st.widths[i])) + 1,
                    spans.front().column, spans.back().column};
    // Each column's rows once here, rather than by every tile it crosses.
    const double floorY = st.floors[i];
    const bool toTop = st.toTop[i];
    std::vector<AreaColumn>& columns = st.areaColumns[i];
    columns.resize(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const ColumnSpan& span = spans[k];
        // Rows whose centre lies between the line and the floor.
        const double line = toTop ? std::min(span.lo, span.hi) : (span.lo + span.hi) / 2;
        const double upper = std::min(line, floorY), lower = std::max(line, floorY);
        AreaColumn& c = columns[k];
        c = {span.column, int(std::lround(upper)), int(std::lround(lower)) - 1, 0, 0};
        if (toTop && upper >= m_box.top() && upper <= m_box.bottom()) {
            // The part of the top pixel below the line.
            c.edgeRow = int(std::floor(upper));
            c.edgeCover = quint32((std::min(lower, c.edgeRow + 1.0) - upper) * 255.0 + 0.5);
            c.top = std::max(c.top, c.edgeRow + 1);
        }
    }
}

namespace {

// A line's reach strip by strip as prepareLine works it out: its spans,
// one per column, go into the line's slots of each strip, and each strip
// notes the rows they touch.
class LineReach {
public:
    LineReach(const QRect& box, int firstColumn, std::size_t strips, std::size_t lines, double width,
              InkSpan* spanSlots, std::vector<StripReach>& reaches)
        : m_box(box), m_firstColumn(firstColumn), m_lines(lines), m_width(width), m_slots(spanSlots),
          m_reaches(reaches)
    {
        m_reaches.assign(strips, StripReach{std::numeric_limits<qint16>::max(), std::numeric_limits<qint16>::min(), 0, 0});
    }

    StripReach& strip(int column) { return m_reaches[std::size_t((column - m_firstColumn) / kStrip)]; }
    // A row outside the box is never blended, whichever it is.
    qint16 row(int r) const { return qint16(std::clamp(r, m_box.top() - 1, m_box.bottom() + 1)); }

    // The ink a column's span [lo, hi] of the line's centre leaves, rows
    // scaled to 0..255.
    InkSpan inkFor(int column, double lo, double hi) const
    {
        const double half = m_width / 2;
        const double upper = lo - half, lower = hi + half;
        const int first = floorToInt(upper), last = floorToInt(lower);
        const double ink = hairlineInk(ColumnSpan{column, lo, hi}, m_width);
        const auto offset = quint8((column - m_firstColumn) % kStrip);
        if (first == last)
            return InkSpan{row(first), row(last), offset, scaled((lower - upper) * ink), 0, 0};
        return InkSpan{row(first), row(last), offset, scaled((first + 1 - upper) * ink), scaled((lower - last) * ink),
                       scaled(ink)};
    }
    // The strip of column takes in the rows of k.
    void reachOut(StripReach& reach, const InkSpan& k, int column)
    {
        reach.firstRow = std::min(reach.firstRow, k.first);
        reach.lastRow = std::max(reach.lastRow, k.last);
        reachColumns(column, column);
    }
    // One span per column: each into its strip's slot.
    void intoSlot(int column, double lo, double hi)
    {
        const std::size_t index = std::size_t((column - m_firstColumn) / kStrip);
        StripReach& reach = m_reaches[index];
        const InkSpan k = inkFor(column, lo, hi);
        m_slots[index * m_lines * kStrip + reach.end++] = k;
        reachOut(reach, k, column);
    }
    // Points j0 to j1 of a line the tiles walk themselves reach the box
    // [x0, x1] x [y0, y1] widened by r: the strips it crosses note them.
    void touch(std::size_t j0, std::size_t j1, double x0, double x1, double y0, double y1, double r)
    {
        const int from = std::max(m_box.left(), floorToInt(x0 - r)), to = std::min(m_box.right(), floorToInt(x1 + r));
        if (from > to)
            return;
        const qint16 top = row(floorToInt(y0 - r)), bottom = row(floorToInt(y1 + r));
        for (int s = (from - m_firstColumn) / kStrip; s <= (to - m_firstColumn) / kStrip; ++s) {
            StripReach& reach = m_reaches[std::size_t(s)];
            reach.firstRow = std::min(reach.firstRow, top);
            reach.lastRow = std::max(reach.lastRow, bottom);
            // The points from begin to end take in all that reach the strip.
            const bool none = reach.begin == reach.end;
            reach.begin = none ? quint32(j0) : std::min(reach.begin, quint32(j0));
            reach.end = std::max(reach.end, quint32(j1 + 1));
        }
        reachColumns(from, to);
    }
    void reachColumns(int from, int to)
    {
        m_leftmost = std::min(m_leftmost, from);
        m_rightmost = std::max(m_rightmost, to);
    }
    int leftmost() const { return m_leftmost; }
    int rightmost() const { return m_rightmost; }

private:
    static quint8 scaled(double cover) { return quint8(std::min(255.0, cover * 255.0 + 0.5)); }

    QRect m_box;
    int m_firstColumn;
    std::size_t m_lines;
    double m_width;
    InkSpan* m_slots;
    std::vector<StripReach>& m_reaches;
    int m_leftmost = std::numeric_limits<int>::max(), m_rightmost = std::numeric_limits<int>::min();
};

// Over a point or more per pixel column a wide pen draws no more than the
// band of the points' spread, widened: one span a column.
bool isDense(std::span<const QPointF> points, signed char told)
{
    if (told >= 0)
        return told > 0;
    return points.size() >= 3 && double(points.size()) >= std::abs(points.front().x() - points.back().x()) + 1.0;
}

} // namespace

// A line's coverage column by column, and the strips and rows it reaches.
void LineBatch::prepareLine(const Layout& layout, std::size_t i)
{
    Storage::Data& st = m_storage;
    const std::size_t strips = layout.strips, lines = layout.lines;
    const int firstColumn = layout.firstColumn;
    const std::size_t ordinal = std::size_t(st.ordinals[i]);
    // Worked out in a list of the thread's own, then copied beside the other
    // lines' reaches: lines side by side share cache lines, and threads
    // writing them column by column would take the lines from each other.
    thread_local std::vector<StripReach> own;
    const double width = st.widths[i];
    LineReach reach(m_box, firstColumn, strips, lines, width, st.spanSlots.data() + ordinal * kStrip, own);
    st.ownInks[i] = false;
    st.byCovers[i] = false;
    const auto& points = st.points[i];
    const auto direction = width > 1.0 ? std::optional<int>() : xDirection(points);
    if (width > 1.0 && !isDense(points, st.dense[i]) && xDirection(points, true)) {
        // A steep stretch takes several rows of differing ink in a column.
        // Each tile walks the line across its own columns as it blends,
        // with nothing kept between: here only where the tiles find it,
        // the rows its discs and bands may reach in each strip.
        st.byCovers[i] = true;
        const double r = width / 2;
        // A segment's reach takes in its ends' discs: a point alone reaches out by itself.
        bool joined = false; // points[j] ends a walkable segment
        for (std::size_t j = 0; j < points.size(); ++j) {
            if (!walkablePoint(points[j])) {
                joined = false;
                continue;
            }
            const bool next = j + 1 < points.size() && walkablePoint(points[j + 1]);
            if (!joined && !next)
                reach.touch(j, j, points[j].x(), points[j].x(), points[j].y(), points[j].y(), r);
            if (next)
                reach.touch(j, j + 1, std::min(points[j].x(), points[j + 1].x()),
                            std::max(points[j].x(), points[j + 1].x()), std::min(points[j].y(), points[j + 1].y()),
                            std::max(points[j].y(), points[j + 1].y()), r);
            joined = next;
        }
    } else if (direction) {
        walkColumnsLeftToRight(points, *direction < 0, m_box.left(), m_box.right(),
                               [&](int column, double lo, double hi) { reach.intoSlot(column, lo, hi); });
    } else {
        thread_local std::vector<ColumnSpan> spans;
        spans.clear();
        if (width > 1.0)
            appendWideColumnSpans(points, width, m_box.left(), m_box.right(), spans);
        else
            appendColumnSpans(points, m_box.left(), m_box.right(), spans);
        if (!spans.empty() && spans.front().column > spans.back().column)
            std::reverse(spans.begin(), spans.end());
        if (!std::is_sorted(spans.begin(), spans.end(), byColumn))
            std::stable_sort(spans.begin(), spans.end(), byColumn);
        const bool onePerColumn = std::adjacent_find(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
                                      return a.column == b.column;
                                  }) == spans.end();
        if (onePerColumn) {
            for (const ColumnSpan& span : spans)
                reach.intoSlot(span.column, span.lo, span.hi);
        } else {
            // A line that turns back over a column keeps its spans in a
            // list of its own, strip after strip.
            st.ownInks[i] = true;
            std::vector<InkSpan>& inks = st.inks[i];
            inks.clear();
            for (const ColumnSpan& span : spans) {
                StripReach& r = reach.strip(span.column);
                if (r.begin == r.end)
                    r.begin = r.end = quint32(inks.size());
                inks.push_back(reach.inkFor(span.column, span.lo, span.hi));
                ++r.end;
                reach.reachOut(r, inks.back(), span.column);
            }
        }
    }
    const int leftmost = reach.leftmost(), rightmost = reach.rightmost();
    auto& b = st.bounds[i] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), leftmost, rightmost};
    for (std::size_t strip = 0; leftmost <= rightmost && strip < strips; ++strip) {
        b.firstRow = std::min<int>(b.firstRow, own[strip].firstRow);
        b.lastRow = std::max<int>(b.lastRow, own[strip].lastRow);
    }
    StripReach* shared = st.reaches.data() + ordinal;
    for (std::size_t strip = 0; strip < strips; ++strip)
        shared[strip * lines] = own[strip];
}

// Lists each strip's items, so that a tile looks only at those that reach
// its columns: a graph's narrow shapes each reach a few strips of many.
void LineBatch::listStrips(const Layout& layout)
{
    Storage::Data& st = m_storage;
    const std::size_t items = layout.items, strips = layout.strips;
    const int firstColumn = layout.firstColumn, lastStrip = int(strips) - 1;
    // The strips item i reaches, [first, last]; none (first > last) when it draws nothing.
    auto stripsOf = [&](std::size_t i) {
        const auto& b = st.bounds[i];
        if (b.firstColumn > b.lastColumn || b.firstRow > b.lastRow)
            return std::pair(1, 0);
        return std::pair(std::clamp((b.firstColumn - firstColumn) / kStrip, 0, lastStrip),
                         std::clamp((b.lastColumn - firstColumn) / kStrip, 0, lastStrip));
    };
    std::size_t listed = 0;
    for (std::size_t i = 0; i < items; ++i) {
        const auto [s0, s1] = stripsOf(i);
        listed += std::size_t(std::max(0, s1 - s0 + 1));
    }
    st.stripRanges.resize(strips);
    if (listed > items * strips / 2) {
        // Most items reach most strips (a graph's long lines): the lists
        // would cost more than they save, so every strip reads them all.
        st.stripItems.resize(items);
        std::iota(st.stripItems.begin(), st.stripItems.end(), 0u);
        std::fill(st.stripRanges.begin(), st.stripRanges.end(), std::pair(0u, quint32(items)));
        return;
    }
    std::vector<quint32>& counts = st.stripCounts;
    counts.assign(strips, 0);
    for (std::size_t i = 0; i < items; ++i) {
        const auto [s0, s1] = stripsOf(i);
        for (int s = s0; s <= s1; ++s)
            ++counts[std::size_t(s)];
    }
    quint32 begin = 0;
    for (std::size_t s = 0; s < strips; ++s) {
        st.stripRanges[s] = {begin, begin};
        begin += counts[s];
    }
    st.stripItems.resize(listed);
    for (std::size_t i = 0; i < items; ++i) {
        const auto [s0, s1] = stripsOf(i);
        for (int s = s0; s <= s1; ++s)
            st.stripItems[st.stripRanges[std::size_t(s)].second++] = quint32(i);
    }
}

// One tile as its items are blended into it: kStrip columns [from, to)
// and the rows [bandTop, bandBottom] of one band, of which [r0, r1] lie
// in the box.
struct LineBatch::Tile {
    const KernelTable& kernel;
    uchar* bits;      // the image's
    qsizetype stride;
    int from, to, bandTop, bandBottom, r0, r1;
    std::size_t strip;
    // Covers and rows wait here where the tile lies inside the image.
    bool byMask;
    uchar* tileBits;
    CoverMask mask;
    RowRange wholeRows;
    quint32* pixel(int column, int row) const
    {
        return reinterpret_cast<quint32*>(bits + qsizetype(row) * stride + qsizetype(column) * 4);
    }
};

// Blends into one tile every item that reaches it, in the order they came.
void LineBatch::blendTile(const Layout& layout, std::size_t tile)
{
    const Storage::Data& st = m_storage;
    const std::size_t strips = layout.strips, bands = layout.bands;
    // Even strips first, then odd ones: tiles taken at the same moment
    // then never share the cache lines at a strip's edges.
    const std::size_t order = tile / bands, halfway = (strips + 1) / 2;
    const std::size_t strip = order < halfway ? 2 * order : 2 * (order - halfway) + 1;
    const int from = layout.firstColumn + int(strip) * kStrip, to = from + kStrip;
    const int bandTop = int(tile % bands) * kBand, bandBottom = bandTop + kBand - 1;
    const qsizetype stride = m_image->bytesPerLine();
    Tile t{kernels(), m_bits, stride, from, to, bandTop, bandBottom, std::max(m_box.top(), bandTop),
           std::min(m_box.bottom(), bandBottom), strip, kRowBlend && to <= m_image->width(),
           m_bits + qsizetype(from) * 4 + qsizetype(bandTop) * stride, {}, {}};
    // The tile's rows lie a stride apart: fetch them ahead of use.
    const int prefetchFrom = std::max(0, from), prefetchTo = std::min(m_image->width(), to) - 1;
    for (int row = t.r0; prefetchFrom <= prefetchTo && row <= t.r1; ++row) {
        __builtin_prefetch(t.pixel(prefetchFrom, row), 1);
        __builtin_prefetch(t.pixel(prefetchTo, row), 1);
    }
    // Held here: the pixels' stores may alias anything, so the vector's own
    // pointer would be read again for every item.
    const Storage::Data::Bounds* bounds = st.bounds.data();
    const quint32* listed = st.stripItems.data();
    for (auto [at, end] = st.stripRanges[strip]; at < end; ++at) {
        const std::size_t i = listed[at];
        if (const auto& b = bounds[i]; b.lastRow < bandTop || b.firstRow > bandBottom || b.lastColumn < from || b.firstColumn >= to)
            continue;
        switch (st.kinds[i]) {
        case Kind::Image: blendImageInto(t, i); break;
        case Kind::Line: blendLineInto(t, layout, i); break;
        case Kind::Area: blendAreaInto(t, i); break;
        }
    }
}

void LineBatch::blendImageInto(Tile& t, std::size_t i)
{
    const Storage::Data& st = m_storage;
    const QImage& im = st.images[i];
    const QPoint o = st.origins[i];
    const int c0 = std::max({t.from, o.x(), 0}), c1 = std::min({t.to, o.x() + im.width(), m_image->width()});
    const int y0 = std::max(t.bandTop, o.y()), y1 = std::min({m_image->height(), t.bandBottom + 1, o.y() + im.height()});
    for (int row = y0; c0 < c1 && row < y1; ++row)
        blendImageRow(t.pixel(c0, row), reinterpret_cast<const quint32*>(im.constScanLine(row - o.y())) + (c0 - o.x()),
                      c1 - c0);
}

void LineBatch::blendLineInto(Tile& t, const Layout& layout, std::size_t i)
{
    const Storage::Data& st = m_storage;
    const std::size_t ordinal = std::size_t(st.ordinals[i]);
    const StripReach& reach = st.reaches[t.strip * layout.lines + ordinal];
    if (reach.begin == reach.end || reach.lastRow < t.r0 || reach.firstRow > t.r1)
        return;
    if (st.byCovers[i])
        blendWalkedLineInto(t, i, reach.begin, reach.end);
    else
        blendLineSpansInto(t, layout, i, reach.begin, reach.end);
}

// A wide line the tile walks itself: the points whose discs and bands
// reach its columns, each column once, so each pixel takes one cover.
void LineBatch::blendWalkedLineInto(Tile& t, std::size_t i, std::size_t begin, std::size_t end)
{
    const Storage::Data& st = m_storage;
    const quint32 src = st.colors[i];
    const int c0 = std::max(t.from, m_box.left()), c1 = std::min(t.to - 1, m_box.right());
    if (c0 > c1)
        return;
    const auto reaching = std::span(st.points[i]).subspan(begin, end - begin);
    const double width = st.widths[i];
    if (t.byMask) {
        // The tile's columns gathered, their covers worked out together.
        ColumnSlices columns[kStrip];
        int count = 0;
        walkPenSlices(reaching, width, c0, c1, t.r0, t.r1, [&](const ColumnSlices& s) { columns[count++] = s; });
        t.kernel.coversIntoMask(columns, count, t.mask, t.bandTop, t.from);
        t.kernel.blendCovers(t.tileBits, t.stride, t.mask, src);
        return;
    }
    walkPenColumns(reaching, width, c0, c1, t.r0, t.r1, [&](int c, int first, int last, const quint8* cover) {
        for (int row = first; row <= last; ++row, ++cover)
            if (*cover != 0)
                blendOver(*t.pixel(c, row), src, *cover);
    });
}

// A line's spans, one a column (or its own list where it turns back).
void LineBatch::blendLineSpansInto(Tile& t, const Layout& layout, std::size_t i, std::size_t begin, std::size_t end)
{
    const Storage::Data& st = m_storage;
    const quint32 src = st.colors[i];
    const std::size_t ordinal = std::size_t(st.ordinals[i]);
    // A line that turns back may blend a pixel twice: that one pixel by
    // pixel, in its order.
    const bool masked = t.byMask && !st.ownInks[i];
    const InkSpan* inks = st.ownInks[i] ? st.inks[i].data()
                                        : st.spanSlots.data() + (t.strip * layout.lines + ordinal) * kStrip;
    for (const InkSpan* k = inks + begin; k != inks + end; ++k) {
        const InkSpan& span = *k;
        const int column = t.from + span.column;
        if (masked) {
            const int top = std::max(t.r0, int(span.first)), bottom = std::min(t.r1, int(span.last));
            if (top > bottom)
                continue;
            if (span.innerCover == 255 && span.last - span.first >= 2) {
                // Whole rows between the ends (a wide line's, a tall column
                // of them): blended a row of the tile at a time at full
                // strength, no covers to gather.
                if (span.first >= t.r0 && span.firstCover != 0)
                    blendOver(*t.pixel(column, span.first), src, span.firstCover);
                if (span.last <= t.r1 && span.lastCover != 0)
                    blendOver(*t.pixel(column, span.last), src, span.lastCover);
                t.wholeRows.set(span.column, std::max(t.r0, span.first + 1), std::min(t.r1, span.last - 1));
                continue;
            }
            quint8* at = &t.mask.rows[top - t.bandTop][span.column];
            for (int row = top; row <= bottom; ++row, at += kStrip)
                *at = span.innerCover;
            if (span.first >= t.r0)
                t.mask.rows[span.first - t.bandTop][span.column] = span.firstCover;
            if (span.last <= t.r1 && span.last != span.first)
                t.mask.rows[span.last - t.bandTop][span.column] = span.lastCover;
            t.mask.reach(top - t.bandTop, bottom - t.bandTop);
            continue;
        }
        auto blendAt = [&](int row, quint32 c) {
            if (c != 0 && row >= t.r0 && row <= t.r1)
                blendOver(*t.pixel(column, row), src, c);
        };
        blendAt(span.first, span.firstCover);
        if (span.first == span.last)
            continue;
        blendAt(span.last, span.lastCover);
        const quint32 inner = span.innerCover >= 255 ? src : byteMul(src, span.innerCover);
        const int top = std::max(t.r0, span.first + 1), bottom = std::min(t.r1, span.last - 1);
        for (int row = top; row <= bottom; ++row)
            blendOver(*t.pixel(column, row), inner);
    }
    if (masked) {
        t.kernel.blendCovers(t.tileBits, t.stride, t.mask, src);
        if (!t.wholeRows.empty()) {
            t.kernel.blendRows(t.bits + qsizetype(t.from) * 4, t.stride, t.wholeRows, src, 255 - qAlpha(src));
            t.wholeRows.clear();
        }
    }
}

// An area's rows in the tile's columns.
void LineBatch::blendAreaInto(Tile& t, std::size_t i)
{
    const Storage::Data& st = m_storage;
    const auto& columns = st.areaColumns[i];
    if (columns.empty() || columns.back().column < t.from || columns.front().column >= t.to)
        return;
    const quint32 src = st.colors[i];
    // Most areas have a column of rows in every column they cross: look there first.
    auto k = columns.begin()
             + std::clamp<std::ptrdiff_t>(t.from - columns.front().column, 0, std::ptrdiff_t(columns.size()) - 1);
    if (k->column != t.from || (k != columns.begin() && std::prev(k)->column >= t.from))
        k = std::lower_bound(columns.begin(), columns.end(), t.from,
                             [](const AreaColumn& c, int column) { return c.column < column; });
    // Whole rows of the tile at once where the tile lies inside the image.
    RowRange ranges;
    for (; k != columns.end() && k->column < t.to; ++k) {
        if (k->edgeCover != 0 && k->edgeRow >= t.r0 && k->edgeRow <= t.r1)
            blendOver(*t.pixel(k->column, k->edgeRow), src, k->edgeCover);
        const int top = std::max(t.r0, k->top), bottom = std::min(t.r1, k->bottom);
        if (t.byMask) {
            ranges.set(k->column - t.from, top, bottom);
            continue;
        }
        for (int row = top; row <= bottom; ++row)
            blendOver(*t.pixel(k->column, row), src);
    }
    if (t.byMask)
        t.kernel.blendRows(t.bits + qsizetype(t.from) * 4, t.stride, ranges, src, 255 - qAlpha(src));
}

} // namespace sv::raster
