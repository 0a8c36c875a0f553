#include "raster/LineBatch.h"
#include "platform/ParallelFor.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <vector>

using sv::raster::LineBatch;

namespace {

constexpr int kSize = 40;

QImage blank()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Ink of each column: the sum of its alpha.
std::vector<int> columnInk(const QImage& image)
{
    std::vector<int> ink(size_t(image.width()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink[size_t(x)] += qAlpha(image.pixel(x, y));
    return ink;
}

void yUp(QPainter& p)
{
    p.setTransform(QTransform(1, 0, 0, -1, 0, kSize));
    p.setRenderHint(QPainter::Antialiasing, true);
}

} // namespace

TEST(LineBatch, DrawWhereThePainterDrawsWithTheSameInk)
{
    // y-up polylines, as the graphs hand them over.
    const std::vector<std::vector<QPointF>> lines = {
        {{2, 10.3}, {38, 10.3}},           // flat, between two rows
        {{2, 5}, {38, 30}},                // shallow slope
        {{20.5, 3}, {21.5, 35}},           // steep
        {{2, 20}, {10, 25}, {18, 12}, {30, 33}},
        {{3, 6}, {35, 18}, {12, 34}},      // turns back over the columns it crossed
    };
    LineBatch::Storage storage;
    for (const auto& line : lines) {
        QImage ours = blank(), theirs = blank();
        {
            QPainter p(&ours);
            yUp(p);
            LineBatch batch(p, QRectF(0, 0, kSize, kSize), storage);
            ASSERT_TRUE(batch.isValid());
            batch.add(line, Qt::white);
        }
        {
            QPainter p(&theirs);
            yUp(p);
            p.setPen(QPen(Qt::white, 1.0));
            p.drawPolyline(line.data(), int(line.size()));
        }
        const auto a = columnInk(ours), b = columnInk(theirs);
        int totalA = 0, totalB = 0;
        for (int x = 4; x < kSize - 4; ++x) {
            totalA += a[size_t(x)];
            totalB += b[size_t(x)];
            // Column by column the ink lies where the painter puts it.
            const int most = std::max(a[size_t(x)], b[size_t(x)]);
            EXPECT_NEAR(a[size_t(x)], b[size_t(x)], std::max(0.35 * most, 64.0)) << "column " << x;
        }
        EXPECT_NEAR(totalA, totalB, 0.1 * totalB);
        // Same rows as the painter in the middle of the flat line.
        if (line.size() == 2 && line[0].y() == line[1].y()) {
            for (int y = 0; y < kSize; ++y)
                EXPECT_NEAR(qAlpha(ours.pixel(20, y)), qAlpha(theirs.pixel(20, y)), 40) << y;
        }
    }
}

TEST(LineBatch, WideLinesDrawWhereThePainterDrawsWithTheSameInk)
{
    struct Case {
        std::vector<QPointF> line;
        double width;
    };
    const std::vector<Case> cases = {
        {{{2, 10.3}, {38, 10.3}}, 2.0},                       // flat, between two rows
        {{{2, 10.5}, {38, 10.5}}, 1.5},
        {{{2, 5}, {38, 30}}, 2.0},                            // shallow slope
        {{{20.3, 3}, {20.3, 35}}, 1.5},                       // upright, off the pixel grid
        {{{2, 20}, {8, 34}, {14, 6}, {20, 26}, {38, 24}}, 2.0}, // a signal line's jumps
        {{{5, 0}, {8, 30}, {30, 30}, {33, 0}}, 1.5},          // a channel's outline
        {{{30, 12}, {30.4, 12}}, 2.0},                        // a stub: its round ends
    };
    LineBatch::Storage storage;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& [line, width] = cases[c];
        QImage ours = blank(), theirs = blank();
        {
            QPainter p(&ours);
            yUp(p);
            LineBatch batch(p, QRectF(0, 0, kSize, kSize), storage);
            ASSERT_TRUE(batch.isValid());
            batch.add(line, Qt::white, width);
        }
        {
            QPainter p(&theirs);
            yUp(p);
            QPen pen(Qt::white, width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.drawPolyline(line.data(), int(line.size()));
        }
        const auto a = columnInk(ours), b = columnInk(theirs);
        int totalA = 0, totalB = 0, apart = 0;
        for (int x = 0; x < kSize; ++x) {
            totalA += a[size_t(x)];
            totalB += b[size_t(x)];
            // Sampled four times across a column: up to an eighth of a
            // pixel off in each row an upright edge passes.
            int rows = 0;
            for (int y = 0; y < kSize; ++y)
                rows += qAlpha(ours.pixel(x, y)) > 0 || qAlpha(theirs.pixel(x, y)) > 0;
            const int most = std::max(a[size_t(x)], b[size_t(x)]);
            EXPECT_NEAR(a[size_t(x)], b[size_t(x)], std::max(0.15 * most, 48.0) + 32 * rows) << "case " << c << " column " << x;
            for (int y = 0; y < kSize; ++y)
                apart = std::max(apart, std::abs(qAlpha(ours.pixel(x, y)) - qAlpha(theirs.pixel(x, y))));
        }
        EXPECT_NEAR(totalA, totalB, 0.05 * totalB) << "case " << c;
        // Pixel by pixel within the painter's own smoothing.
        EXPECT_LE(apart, 32) << "case " << c;
    }
}

TEST(LineBatch, KeepTheOrderOfDrawingAndTheClip)
{
    LineBatch::Storage storage;
    QImage image = blank();
    {
        QPainter p(&image);
        yUp(p);
        LineBatch batch(p, QRectF(0, 0, 30, kSize), storage);
        // Two opaque flat lines on the same row: the later one shows.
        batch.add(std::vector<QPointF>{{0, 20.5}, {40, 20.5}}, Qt::red);
        batch.add(std::vector<QPointF>{{0, 20.5}, {40, 20.5}}, Qt::green);
        batch.flush();
        // What the painter draws after a flush lies on top.
        p.fillRect(QRectF(0, 0, 5, kSize), Qt::blue);
        // An area under a line, from its floor up to the line.
        batch.addArea(std::vector<QPointF>{{10, 30.5}, {14, 30.5}}, Qt::white, 25);
    }
    const int row = kSize - 21; // y-up 20.5 lies in row 19
    EXPECT_EQ(image.pixel(10, row), QColor(Qt::green).rgba());
    EXPECT_EQ(image.pixel(2, row), QColor(Qt::blue).rgba());
    // The clip ends at x = 30.
    EXPECT_EQ(qAlpha(image.pixel(35, row)), 0);
    EXPECT_EQ(image.pixel(12, kSize - 28), QColor(Qt::white).rgba());
    EXPECT_EQ(qAlpha(image.pixel(12, kSize - 24)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, kSize - 28)), 0);
}

TEST(LineBatch, AreasBlendAlikeInEveryColumnAsThePainterFills)
{
    // Whole strips of columns are blended four pixels at a time, the strip
    // at the image's right edge pixel by pixel: the same ink either way.
    const QColor colors[] = {QColor(255, 255, 255, 26), QColor(40, 200, 90, 153), QColor(250, 10, 10)};
    LineBatch::Storage storage;
    for (const QColor& color : colors) {
        QImage ours = blank(), theirs = blank();
        ours.fill(QColor(20, 30, 80));
        theirs.fill(QColor(20, 30, 80));
        {
            QPainter p(&ours);
            yUp(p);
            LineBatch batch(p, QRectF(0, 0, kSize, kSize), storage);
            batch.addArea(std::vector<QPointF>{{0, 30.5}, {kSize, 30.5}}, color, 5);
        }
        {
            QPainter p(&theirs);
            yUp(p);
            p.fillRect(QRectF(0, 5, kSize, 25.5), color);
        }
        for (int y = kSize - 30; y < kSize - 5; ++y) {
            for (int x = 0; x < kSize; ++x) {
                ASSERT_EQ(ours.pixel(x, y), ours.pixel(0, y)) << x << "," << y;
                const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
                ASSERT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 3)
                    << x << "," << y;
            }
        }
        // Nothing above the area's top or below its floor.
        EXPECT_EQ(ours.pixel(20, kSize - 33), QColor(20, 30, 80).rgba());
        EXPECT_EQ(ours.pixel(20, kSize - 3), QColor(20, 30, 80).rgba());
    }
}

TEST(LineBatch, LinesBlendAlikeInWholeStripsAsAtTheImagesEdge)
{
    // A line's covers are gathered and blended a row of a strip at a time
    // where the strip lies inside the image, pixel by pixel in the strip
    // the image's right edge cuts: the same lines in both, 32 columns apart
    // (on the pixel grid's binary fractions, so the same covers), must give
    // the very same pixels. Lines cross the strip's left edge, the bands'
    // edge at row 128, the image's top and its right edge.
    constexpr int kShift = 32, kFrom = 16, kColumns = 10, kWidth = kFrom + kShift + kColumns, kHeight = 160;
    struct Line {
        std::vector<QPointF> points;
        double width;
        QColor color;
    };
    const QColor green(40, 200, 90, 153), faint(255, 255, 255, 26), red(250, 10, 10);
    std::vector<QPointF> dense, denseAcross; // many points a column: one band a column
    for (int k = 0; k < 64; ++k) {
        dense.push_back({14.5 + k * 0.125, 90 + (k % 5) * 3.25});
        denseAcross.push_back({15.25 + k * 0.125, 118 + (k % 7) * 2.5});
    }
    const std::vector<Line> lines = {
        {{{17.25, -6}, {19.5, 150}}, 2.5, green},                        // steep, past the top, across the bands
        {{{10.5, 120.25}, {25.75, 136.5}}, 2, red},                      // shallow, in from the left strip
        {{{18, 10}, {25.5, 40}, {16.25, 70}, {24, 100}}, 2, faint},      // turns back
        {{{18, 20}, {25.5, 50}, {12.75, 60}, {24, 30.5}}, 1, green},     // turns back over itself, thin
        {{{15.5, 30.5}, {30.25, 31}}, 1, red},                           // flat, on past the image's edge
        {dense, 3, green},
        {denseAcross, 2, faint},                                         // its whole rows across the bands' edge
        {{{21.375, 140.5}, {21.5, 141}}, 6, faint},                      // a stub: round ends only
    };
    // Translucent and varied beneath, alike every kShift columns.
    auto background = [](int x, int y) {
        const int a = (x % kShift * 37 + y * 11) % 256;
        return qRgba(a * 3 / 4, a / 3, a, a);
    };
    auto paint = [&](int shift) {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] = background(x, y);
        LineBatch::Storage storage;
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        LineBatch batch(p, QRectF(0, 0, kWidth, kHeight), storage);
        for (const Line& line : lines) {
            std::vector<QPointF> points = line.points;
            for (QPointF& q : points)
                q.rx() += shift;
            batch.add(points, line.color, line.width);
        }
        batch.flush();
        return image;
    };
    const QImage inside = paint(0), atEdge = paint(kShift);
    int inked = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(inside.constScanLine(y)) + kFrom;
        const auto* b = reinterpret_cast<const QRgb*>(atEdge.constScanLine(y)) + kFrom + kShift;
        for (int x = 0; x < kColumns; ++x) {
            ASSERT_EQ(a[x], b[x]) << "column " << kFrom + x << " row " << y;
            inked += a[x] != background(kFrom + x, y);
        }
    }
    // The lines did reach the columns compared.
    EXPECT_GT(inked, 400);
}

TEST(LineBatch, NarrowShapesBlendAlikeWhetherFewOrAllItemsReachEachStrip)
{
    // A tile looks only at the items listed for its strip of columns where
    // most items are narrow (a channel graph), and at every item where most
    // reach across (long lines). The same narrow shapes, labels and
    // outlines, crossing strips' edges and the bands' edge at row 128, must
    // give the same pixels either way: the second picture only adds lines
    // across the whole width above the rows compared.
    constexpr int kWidth = 13 * 16, kHeight = 160, kFirstRow = 10;
    QImage label(19, 6, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x)
            label.setPixel(x, y, (x + y) % 3 == 0 ? qRgba(0, 40 + 10 * x, 0, 40 + 10 * x) : 0);
    auto paint = [&](int acrossLines) {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(20, 30, 80));
        LineBatch::Storage storage;
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        LineBatch batch(p, QRectF(0, 0, kWidth, kHeight), storage);
        for (int k = 0; k < 60; ++k) {
            const double left = 1.5 + k * 3.37, right = left + 4 + (k * 7) % 37, top = 20 + (k * 29) % 120;
            const QColor color = QColor::fromHsv((k * 47) % 360, 200, 250, 60 + (k * 13) % 150);
            const std::vector<QPointF> shape{{left, 150}, {left + 1.25, top}, {right - 1.25, top + 0.5}, {right, 150}};
            batch.addArea(shape, color, 150, k % 2 == 0);
            batch.add(shape, color.darker(), k % 3 == 0 ? 1.0 : 2.0);
            if (k % 5 == 0)
                batch.addImage(label, QPoint(int(left) - 3, int(top) - 8));
        }
        for (int k = 0; k < acrossLines; ++k)
            batch.add(std::vector<QPointF>{{0, 3.5}, {double(kWidth), 4.5}}, QColor(255, 255, 255, 20), 1.0);
        batch.flush();
        return image;
    };
    const QImage listed = paint(0), everything = paint(200);
    int inked = 0;
    for (int y = kFirstRow; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(listed.pixel(x, y), everything.pixel(x, y)) << "column " << x << " row " << y;
            inked += listed.pixel(x, y) != QColor(20, 30, 80).rgba();
        }
    }
    EXPECT_GT(inked, kWidth * (kHeight - kFirstRow) / 2);
    // The lines across did draw, above the rows compared.
    EXPECT_NE(everything.pixel(100, 4), listed.pixel(100, 4));
}

TEST(LineBatch, LayImagesInTheirPlaceBetweenLinesPastTheClip)
{
    LineBatch::Storage storage;
    QImage image = blank();
    QImage half(8, 4, QImage::Format_ARGB32_Premultiplied);
    half.fill(qRgba(0, 0, 128, 128)); // half-transparent blue, premultiplied
    {
        QPainter p(&image);
        yUp(p);
        LineBatch batch(p, QRectF(0, 0, 20, kSize), storage);
        batch.add(std::vector<QPointF>{{0, 20.5}, {40, 20.5}}, Qt::red);
        // Over the red line, then under the green one, and past the clip at x = 20.
        batch.addImage(half, QPoint(14, 17));
        batch.add(std::vector<QPointF>{{0, 20.5}, {17, 20.5}}, Qt::green);
        // Hanging off the image's corner: only the part inside is laid.
        batch.addImage(half, QPoint(-4, -2));
    }
    const int row = kSize - 21;
    EXPECT_EQ(image.pixel(16, row), QColor(Qt::green).rgba());
    const QRgb mixed = image.pixel(18, row);
    EXPECT_NEAR(qRed(mixed), 127, 1);
    EXPECT_NEAR(qBlue(mixed), 128, 1);
    EXPECT_EQ(qAlpha(mixed), 255);
    // Past the clip only the image shows.
    EXPECT_EQ(image.pixel(21, 18), qRgba(0, 0, 128, 128));
    EXPECT_EQ(qAlpha(image.pixel(22, 21)), 0);
    EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 128, 128));
    EXPECT_EQ(image.pixel(3, 1), qRgba(0, 0, 128, 128));
    EXPECT_EQ(qAlpha(image.pixel(4, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 2)), 0);
}

TEST(LineBatch, StrokeAsThePainterDoesInItsPlaceInTheOrder)
{
    const std::vector<QPointF> zigzag = {{2, 8}, {12, 30}, {22, 6}, {38, 26}};
    QPen pen(QColor(255, 255, 255, 200), 3.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::BevelJoin);
    const QRectF clip(0, 0, 30, kSize);
    LineBatch::Storage storage;
    QImage ours = blank(), theirs = blank();
    {
        QPainter p(&ours);
        yUp(p);
        LineBatch batch(p, clip, storage);
        batch.addStroke(zigzag, pen);
    }
    {
        QPainter p(&theirs);
        yUp(p);
        p.setClipRect(clip);
        p.setPen(pen);
        p.drawPolyline(zigzag.data(), int(zigzag.size()));
    }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_NEAR(qAlpha(ours.pixel(x, y)), qAlpha(theirs.pixel(x, y)), 2) << x << "," << y;

    // Over the lines before it, under those after it.
    QImage image = blank();
    {
        QPainter p(&image);
        yUp(p);
        LineBatch batch(p, QRectF(0, 0, kSize, kSize), storage);
        batch.add(std::vector<QPointF>{{0, 20.5}, {40, 20.5}}, Qt::red);
        QPen wide(Qt::blue, 4.0);
        batch.addStroke(std::vector<QPointF>{{10, 2}, {10, 38}}, wide);
        batch.addStroke(std::vector<QPointF>{{30, 2}, {30, 38}}, wide);
        batch.add(std::vector<QPointF>{{0, 30.5}, {40, 30.5}}, Qt::green);
    }
    EXPECT_EQ(image.pixel(10, kSize - 21), QColor(Qt::blue).rgba());
    EXPECT_EQ(image.pixel(30, kSize - 21), QColor(Qt::blue).rgba());
    EXPECT_EQ(image.pixel(10, kSize - 31), QColor(Qt::green).rgba());
    EXPECT_EQ(image.pixel(20, kSize - 21), QColor(Qt::red).rgba());
}

// A point that is not finite breaks a wide line: the pieces draw as they
// would as lines of their own, and nothing is drawn across the break.
TEST(LineBatch, BrokenLinesDrawAsTheirPieces)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<QPointF> first{{36, 8}, {30, 30}, {24, 12}}, second{{14, 30}, {4, 10}};
    LineBatch::Storage storage;
    QImage whole = blank(), apart = blank();
    {
        QPainter p(&whole);
        yUp(p);
        LineBatch batch(p, QRectF(0, 0, kSize, kSize), storage);
        std::vector<QPointF> broken = first;
        broken.emplace_back(nan, nan);
        broken.insert(broken.end(), second.begin(), second.end());
        batch.add(broken, Qt::white, 2.0);
    }
    {
        QPainter p(&apart);
        yUp(p);
        LineBatch batch(p, QRectF(0, 0, kSize, kSize), storage);
        batch.add(first, Qt::white, 2.0);
        batch.add(second, Qt::white, 2.0);
    }
    EXPECT_EQ(whole, apart);
    for (int y = 0; y < kSize; ++y)
        EXPECT_EQ(qAlpha(whole.pixel(19, y)), 0) << y; // between the pieces
}

TEST(LineBatch, LeaveOtherDevicesAndTransformsToThePainter)
{
    LineBatch::Storage storage;
    QPixmap pixmap(kSize, kSize);
    QPainter onPixmap(&pixmap);
    onPixmap.setRenderHint(QPainter::Antialiasing, true);
    // Offscreen a pixmap is an image inside, but not one the batch may write to.
    EXPECT_FALSE(LineBatch(onPixmap, QRectF(0, 0, kSize, kSize), storage).isValid());
    onPixmap.end();

    QImage image = blank();
    QPainter p(&image);
    EXPECT_FALSE(LineBatch(p, QRectF(0, 0, kSize, kSize), storage).isValid()); // no antialiasing
    p.setRenderHint(QPainter::Antialiasing, true);
    p.rotate(10);
    EXPECT_FALSE(LineBatch(p, QRectF(0, 0, kSize, kSize), storage).isValid());
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    EXPECT_FALSE(LineBatch(p, QRectF(0, 0, kSize, kSize), storage).isValid());
}

TEST(LineBatch, FinishesOnTheCallersThreadWhileThePoolIsBusy)
{
    // Every pool thread held until the call returns: helpers queue behind
    // them, and the call must neither wait for them nor let them run body late.
    QThreadPool* pool = QThreadPool::globalInstance();
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    for (int t = 0; t < pool->maxThreadCount(); ++t) {
        pool->start([&] {
            std::unique_lock g(mutex);
            ++holding;
            changed.notify_all();
            changed.wait(g, [&] { return release; });
        });
    }
    {
        std::unique_lock g(mutex);
        ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(60), [&] { return holding == pool->maxThreadCount(); }));
    }
    std::atomic<int> runs{0};
    sv::parallelFor(100, [&](std::size_t) { runs.fetch_add(1); });
    EXPECT_EQ(runs.load(), 100);
    {
        sv::ParallelFor started(100, [&](std::size_t) { runs.fetch_add(1); });
        EXPECT_EQ(runs.load(), 100); // no thread was free to start on it
    } // the caller does it all on leaving
    EXPECT_EQ(runs.load(), 200);
    // Nor does a stroke that no pool thread is free to draw hold up the flush.
    QImage image = blank();
    {
        LineBatch::Storage storage;
        QPainter p(&image);
        yUp(p);
        LineBatch batch(p, QRectF(0, 0, kSize, kSize), storage);
        batch.addStroke(std::vector<QPointF>{{10, 2}, {10, 38}}, QPen(Qt::blue, 4.0));
    }
    EXPECT_EQ(image.pixel(10, 20), QColor(Qt::blue).rgba());
    {
        std::lock_guard g(mutex);
        release = true;
    }
    changed.notify_all();
    pool->waitForDone();
    EXPECT_EQ(runs.load(), 200);
}

// Every set of pixel kernels the processor runs gives the same bytes: the
// same scene of lines, wide and thin, steep and dense, areas and an image,
// drawn with each set.
TEST(LineBatch, EveryKernelSetGivesTheSameBytes)
{
    auto draw = [] {
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(10, 20, 40));
        QPainter p(&image);
        p.setTransform(QTransform(1, 0, 0, -1, 0, 300));
        p.setRenderHint(QPainter::Antialiasing, true);
        LineBatch::Storage storage;
        LineBatch batch(p, QRectF(3, 2, 290, 294), storage);
        EXPECT_TRUE(batch.isValid());
        std::vector<QPointF> zigzag, dense, steep;
        for (int i = 0; i <= 60; ++i)
            zigzag.emplace_back(300 - 5.3 * i, 150 + 40 * std::sin(i * 0.9));
        for (int i = 0; i <= 600; ++i)
            dense.emplace_back(290 - 0.45 * i, 60 + 25 * std::sin(i * 0.37));
        for (int i = 0; i <= 12; ++i)
            steep.emplace_back(20 + 1.7 * i, i % 2 ? 20.0 : 280.0);
        batch.addArea(zigzag, QColor(200, 40, 40, 150), 10);
        batch.add(zigzag, QColor(255, 200, 0, 204), 2.0);
        batch.add(zigzag, QColor(0, 200, 255, 230), 3.0);
        batch.add(dense, QColor(40, 255, 40, 200), 2.0);
        batch.add(steep, QColor(255, 255, 255, 180), 2.0);
        batch.add(steep, QColor(255, 0, 255, 255), 1.0);
        batch.addArea(dense, QColor(40, 40, 255, 120), 5, true);
        QImage text(40, 12, QImage::Format_ARGB32_Premultiplied);
        text.fill(QColor(128, 128, 128, 128));
        batch.addImage(text, QPoint(250, 20));
        batch.flush();
        return image;
    };
    ASSERT_TRUE(sv::raster::useKernels(sv::raster::Kernels::Narrow));
    const QImage narrow = draw();
    if (!sv::raster::useKernels(sv::raster::Kernels::Wide))
        GTEST_SKIP() << "no wider kernels on this processor";
    const QImage wide = draw();
    ASSERT_EQ(narrow.sizeInBytes(), wide.sizeInBytes());
    EXPECT_EQ(0, std::memcmp(narrow.constBits(), wide.constBits(), std::size_t(narrow.sizeInBytes())));
    // Something was drawn, with each kind of kernel.
    EXPECT_NE(narrow.pixel(150, 150), QColor(10, 20, 40).rgba());
}
