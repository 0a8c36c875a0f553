/*
 * Checks the pure geometry helpers in sv::graph against hand-worked numbers, so the expected
 * values double as the layout constants: level and SNR heights, sample positions, axis marks and
 * intervals, zoom limits, chart and pane rectangles, line segments with their decimation, bubbles,
 * channel slots and shape extents, DFS reach, bars and dashes. Each test builds its rectangles and
 * samples directly, calls one function, and compares against a table of cases. The two helpers
 * below make samples with a fixed noise and fill a buffer in the order the times are given. The
 * last test draws the same dashes through sv::raster::LineBatch and through a dashed QPainter pen,
 * then compares the ink.
 */
#include "model/SVDataPointBuffer.h"
#include "views/SVGraphGeometry.h"
#include "raster/LineBatch.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace sv::graph;

namespace {

// Builds an archived sample with only the level, noise and time varying; the other fields stay
// fixed so that tests depend on nothing else.
SVDataPoint sample(double t, qint64 rssi = -60, qint64 noise = -95)
{
    return SVDataPoint::fromArchive(rssi, noise, 0, -1, -1, t);
}

// Pushes samples in the order given, so callers must list times oldest first.
SVDataPointBuffer history(std::initializer_list<double> times)
{
    // The capacity is far above any test's sample count, so no sample is dropped.
    SVDataPointBuffer b(100000);
    for (double t : times)
        b.push(sample(t));
    return b;
}

} // namespace

// Under units 1 the cases run linearly at 10 per dBm from -100 up to 0, so -55 is 45 above the
// floor and gives 450; below -100 clamps to 0.
TEST(GraphGeometry, LevelToHeight)
{
    struct Case {
        qint64 dBm;
        int units;
        double expected; // of h = 900
    } cases[] = {
        {-100, 1, 0}, {-120, 1, 0}, {-55, 1, 450}, {-10, 1, 900}, {0, 1, 1000}, {5, 1, 990},
        {-70, 0, 450}, {-120, 0, 0}, {-10, 0, 900},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(levelHeight(c.dBm, c.units, 900), c.expected, 1e-9) << c.dBm << " units " << c.units;
    // An SNR of 45 is expected to fill half of a 900 height.
    EXPECT_DOUBLE_EQ(snrHeight(45, 900), 450);
}

// With a 600 wide chart and a 300 s span, x moves 2 per second back from the right edge at 645: t
// = 850 is 150 s old and lands at 645 - 300 = 345.
TEST(GraphGeometry, SampleToPoint)
{
    const QRectF G(45, 35, 600, 110); // level axis 100 with a top margin of 10
    const double ref = 1000;
    struct Case {
        SVDataPoint p;
        Value v;
        int units;
        QPointF expected;
    } cases[] = {
        {sample(1000, -55), Value::Signal, 1, {645, 85}},
        {sample(700, -100), Value::Signal, 1, {45, 35}},
        {sample(850, -70), Value::Signal, 0, {345, 85}},
        {sample(1000, -120), Value::Signal, 0, {645, 35}},  // no data: the floor
        {sample(1000, -40, -85), Value::SNR, 0, {645, 85}},
        {sample(1000, -40, -55), Value::Noise, 1, {645, 85}},
        {sample(1000, -130), Value::Signal, 1, {645, 35}},
    };
    for (const Case& c : cases) {
        // Each expected y is G's top plus the level height on a 100-unit axis: -55 dBm gives 50,
        // so 35 + 50 = 85. For SNR, -40 over -85 noise is 45 and also gives 85.
        const QPointF q = pointForSample(G, c.p, c.v, c.units, 10, 300, ref);
        EXPECT_NEAR(q.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(q.y(), c.expected.y(), 1e-9) << c.p.rssiValue();
    }
    // A zero span puts everything on the right edge instead of dividing by zero.
    EXPECT_DOUBLE_EQ(pointForSample(G, sample(0), Value::Signal, 0, 10, 0, ref).x(), 645);
}

// The third and fourth arguments are the units and the step between labels; the last argument
// thins the marks on a short chart.
TEST(GraphGeometry, LevelMarks)
{
    const QRectF G(45, 35, 600, 120);
    auto texts = [](const std::vector<LevelMark>& marks) {
        QStringList out;
        for (const auto& m : marks)
            out << m.text;
        return out.join(' ');
    };
    EXPECT_EQ(texts(levelMarks(G, 10, Value::Signal, 0, 1, 20)), "10% 20% 30% 40% 50% 60% 70% 80% 90% 100%");
    EXPECT_EQ(texts(levelMarks(G, 9, Value::Signal, 1, 1, 20)), "-90 -80 -70 -60 -50 -40 -30 -20 -10");
    // A step of 2 keeps every other dB mark, 10 through 90.
    EXPECT_EQ(texts(levelMarks(G, 9, Value::SNR, 1, 2, 20)), "10 30 50 70 90");
    // A short chart keeps only a few.
    const QRectF low(45, 35, 600, 70);
    // On the 70-high chart only every fourth percent label survives at this spacing.
    EXPECT_EQ(texts(levelMarks(low, 10, Value::Signal, 0, 1, 7)), "10% 50% 90%");
    EXPECT_EQ(texts(levelMarks(low, 9, Value::Signal, 1, 1, 7)), "-70 -30");

    const auto pct = levelMarks(G, 10, Value::Signal, 0, 1, 20);
    // The 10% mark sits 10 below G's top and the 100% mark 100 below, each raised by 3.
    EXPECT_DOUBLE_EQ(pct[0].y, 35 + 10 - 3);
    EXPECT_DOUBLE_EQ(pct[9].y, 35 + 100 - 3);
    // The wider "100%" label starts 2 further left than "10%"; right-hand labels start 17 past the
    // chart's right edge.
    EXPECT_DOUBLE_EQ(pct[0].leftX, 45 - 17);
    EXPECT_DOUBLE_EQ(pct[9].leftX, 45 - 19);
    EXPECT_DOUBLE_EQ(pct[0].rightX, 645 + 17);
    // Marks take their colour from the level band: 30% and -80 are red, 40% and -70 yellow, 70%
    // and -50 green.
    EXPECT_EQ(pct[2].color, MarkColor::Red);
    EXPECT_EQ(pct[3].color, MarkColor::Yellow);
    EXPECT_EQ(pct[6].color, MarkColor::Green);
    const auto dbm = levelMarks(G, 9, Value::Signal, 1, 1, 20);
    EXPECT_EQ(dbm[1].color, MarkColor::Red);    // -80
    EXPECT_EQ(dbm[2].color, MarkColor::Yellow); // -70
    EXPECT_EQ(dbm[4].color, MarkColor::Green);  // -50

    // No height or no step: nothing, and no endless walk.
    EXPECT_TRUE(levelMarks(QRectF(0, 0, 100, 10), 10, Value::Signal, 0, 1, 20).empty());
    // A step of 0 must return empty rather than loop forever.
    EXPECT_TRUE(levelMarks(G, 10, Value::Signal, 0, 0, 20).empty());
    EXPECT_TRUE(gridLines(QRectF(0, 0, 100, 5), 10, 10).empty());
    // The last grid line falls at the 100 mark, 35 + 100.
    EXPECT_EQ(gridLines(G, 10, 20).back(), 35 + 100);
}

TEST(GraphGeometry, TimeAxis)
{
    struct Case {
        qint64 timescale;
        double width;
        qint64 interval;
        const char* format;
    } cases[] = {
        {300, 600, 60, "HH:mm"},    {3600, 600, 600, "HH:mm"}, {100, 600, 15, "HH:mm:ss"},
        {200, 600, 30, "HH:mm:ss"}, {3600, 50, 7200, "HH:mm"}, {28800, 900, 3600, "HH:mm"},
    };
    // Intervals under a minute switch the labels to seconds; a very narrow chart widens the
    // interval beyond the span itself, as in 7200 s over 50 wide.
    for (const Case& c : cases) {
        const TimeAxis axis = timeAxis(QRectF(45, 35, c.width, 100), c.timescale, 0);
        EXPECT_EQ(axis.interval, c.interval) << c.timescale << " over " << c.width;
        EXPECT_EQ(axis.format, c.format);
    }
    // The marks fall on whole multiples of the interval, from the reference back.
    const double ref = 3600.0 * 24 * 365 + 90 - 978307200.0; // 90 s past a whole minute (1970 based)
    const TimeAxis axis = timeAxis(QRectF(45, 35, 600, 100), 300, ref);
    ASSERT_GE(axis.marks.size(), 4u);
    for (const TimeMark& m : axis.marks)
        EXPECT_EQ(m.time % 60, 0);
    // At 2 per second the reference is 90 s past a minute, so the newest whole minute lies 30 s
    // back, at 645 - 60; marks run from right to left.
    EXPECT_NEAR(axis.marks.front().x, 645 - 30 * 2, 1e-3);
    EXPECT_EQ(axis.marks.back().x >= 45, true);

    // A zero span or a negative width yields no marks.
    EXPECT_TRUE(timeAxis(QRectF(45, 35, 600, 100), 0, ref).marks.empty());
    EXPECT_TRUE(timeAxis(QRectF(45, 35, -10, 100), 300, ref).marks.empty());
}

TEST(GraphGeometry, ZoomStaysWithinBounds)
{
    struct Case {
        qint64 from;
        double m;
        qint64 to;
    } cases[] = {
        {300, 0.2, 360}, {360, 0.2, 432}, {300, -0.2, 300}, {3600, 0.2, 3600},
        {3000, 0.2, 3600}, {600, -1.0, 300}, {600, -3.0, 300}, {600, 1e30, 3600},
    };
    // The factor scales the span by 1 + m and clamps it to 300..3600: 300 by 0.2 gives 360, 600 by
    // -1.0 gives 0 and is raised to 300, and 1e30 is held at 3600.
    for (const Case& c : cases)
        EXPECT_EQ(zoomedTimescale(c.from, c.m, 300, 3600), c.to) << c.from << " by " << c.m;
}

TEST(GraphGeometry, ChartRectangles)
{
    // The signal chart keeps 45 on the left, 35 on top, 175 on the right and 30 below; the
    // spectrum chart keeps 45, 56, 45 and 24.
    EXPECT_EQ(signalChartRect(QRectF(0, 0, 1100, 735)), QRectF(45, 35, 880, 670));
    EXPECT_EQ(spectrumChartRect(QRectF(0, 0, 1100, 735)), QRectF(45, 56, 1010, 655));
    const DetailsLayout both = detailsLayout(QRectF(0, 0, 1000, 300), true, true);
    // The three panes are 7 apart: 45 + 405 + 7 = 457, then 457 + 243 + 7 = 707, ending at 950.
    EXPECT_EQ(both.history, QRectF(45, 30, 405, 245));
    EXPECT_EQ(both.coSSID, QRectF(457, 30, 243, 245));
    EXPECT_EQ(both.coChannel, QRectF(707, 30, 243, 245));
    const DetailsLayout channelOnly = detailsLayout(QRectF(0, 0, 1000, 300), false, true);
    // Without the co-SSID pane its width goes to the history pane, 405 + 243 + 7 = 655.
    EXPECT_EQ(channelOnly.history.width(), 655);
    EXPECT_EQ(channelOnly.coChannel.x(), 45 + 655 + 7);
    EXPECT_FALSE(both.history.intersects(both.coSSID));
    EXPECT_FALSE(both.coSSID.intersects(both.coChannel));
}

TEST(GraphGeometry, LineSegmentsSplitAtGapsAndStopBeyondTheSpan)
{
    LineInput in;
    in.G = QRectF(0, 0, 300, 110);
    in.topMargin = 10;
    in.units = 1;
    in.timescale = 300;
    in.referenceTime = 1000;

    // Samples 60 s apart stay in one segment, while 61 s apart starts a new one.
    auto joined = history({800, 860});
    EXPECT_EQ(lineSegments(joined, in).size(), 1u);
    auto split = history({800, 861});
    const auto two = lineSegments(split, in);
    ASSERT_EQ(two.size(), 2u);
    // One of the two segments holds a single sample; it is not a stub here, so the stub check
    // below concerns a lone sample only.
    EXPECT_EQ(two[0].points.size(), 1u);

    auto one = history({1000});
    const auto stub = lineSegments(one, in);
    ASSERT_EQ(stub.size(), 1u);
    EXPECT_TRUE(stub[0].stub);
    const double y = levelHeight(-60, 1, 100);
    // A lone sample becomes a 3-wide stub ending at the right edge; at 1 s per unit over 300 wide,
    // t = 1000 is that edge.
    EXPECT_EQ(stub[0].points.front(), QPointF(297, y));
    EXPECT_EQ(stub[0].points.back(), QPointF(300, y));

    // Samples every 2 s over an hour: the walk reaches one sample beyond the span.
    SVDataPointBuffer hour(100000);
    for (int t = 0; t <= 1000; t += 2)
        hour.push(sample(t));
    // Zero points per column is set so that all 152 samples come back undecimated.
    in.pointsPerColumn = 0;
    const auto line = lineSegments(hour, in);
    ASSERT_EQ(line.size(), 1u);
    // 700 through 1000 every 2 s is 151 samples, and the walk adds t = 698 so the line reaches
    // past the left edge, which is why the last x is negative.
    EXPECT_EQ(line[0].points.size(), 152u); // 700..1000, plus 698
    EXPECT_LT(line[0].points.back().x(), 0);
    // Index 349 holds t = 698, one sample before the first one in view.
    EXPECT_EQ(firstVisibleSample(hour, 700), 349u);
    // A time before the buffer clamps to 0 and one after it to 500, the last index.
    EXPECT_EQ(firstVisibleSample(hour, -50), 0u);
    EXPECT_EQ(firstVisibleSample(hour, 5000), 500u);
}

TEST(GraphGeometry, DecimationKeepsTheExtremesOfEachColumn)
{
    LineInput in;
    // 10 wide over 100 s gives 10 s per column, so samples 55 and 57 fall in the same column.
    in.G = QRectF(0, 0, 10, 110);
    in.topMargin = 10;
    in.units = 1;
    in.timescale = 100;
    in.referenceTime = 100;
    in.pointsPerColumn = 4;
    SVDataPointBuffer b(1000);
    // 100 samples in 10 columns; one dip to -100 and one peak to -10.
    for (int i = 0; i <= 100; ++i)
        b.push(SVDataPoint::fromArchive(i == 55 ? -100 : i == 57 ? -10 : -60, -95, 0, -1, -1, i));
    const auto line = lineSegments(b, in);
    ASSERT_EQ(line.size(), 1u);
    // At most 4 points for each of the 11 columns that samples 0..100 touch.
    EXPECT_LE(line[0].points.size(), 4u * 11u);
    double lo = 1e9, hi = -1e9;
    for (QPointF p : line[0].points) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    // The -100 dip maps to y 0 and the -10 peak to y 100, so both extremes survived thinning of a
    // shared column.
    EXPECT_DOUBLE_EQ(lo, 0);
    EXPECT_DOUBLE_EQ(hi, 100);
}

TEST(GraphGeometry, BubbleOpensAwayFromTheChartEdges)
{
    const QRectF G(45, 35, 600, 300);
    const Scale s{1, 1};
    // A point 15 from the left edge flips the bubble to open rightward; a point 5 above the bottom
    // flips it upward.
    EXPECT_FALSE(bubble(G, 400, 100, 40, 12, s).mirroredX);
    EXPECT_TRUE(bubble(G, 60, 100, 40, 12, s).mirroredX);
    EXPECT_FALSE(bubble(G, 400, 100, 40, 12, s).mirroredY);
    EXPECT_TRUE(bubble(G, 400, 330, 40, 12, s).mirroredY);
    const auto right = bubble(G, 60, 100, 40, 12, s);
    // The mirrored bubble and its text lie to the right of the anchor at x = 60.
    EXPECT_GT(right.shape.boundingRect().left(), 59.9);
    EXPECT_GT(right.textCentre.x(), 60);
}

TEST(GraphGeometry, SlotTables)
{
    EXPECT_EQ(slotTable2Dot4GHz().size(), 18u);
    // 5 GHz: channels 32 to 188, the plan's 36-177 and margins.
    EXPECT_EQ(slotTable5GHz().size(), 157u);
    // The 5 GHz table spans channels 32 through 188, one slot each; with the flag true only 73
    // slots are laid out.
    EXPECT_EQ(slotCount(slotTable5GHz(), true), 73);
    EXPECT_EQ(slotCount(slotTable5GHz(), false), 157);
    EXPECT_EQ(slotCount(slotTable2Dot4GHz(), true), 18);
    int labelled = 0, labelledNoDFS = 0;
    for (int v : slotTable5GHz())
        labelled += v > 0;
    for (int v : slotTable5GHzNoDFS())
        labelledNoDFS += v > 0;
    EXPECT_EQ(labelled, 28);
    EXPECT_EQ(labelledNoDFS, 12);
    // With DFS hidden channel 136 takes channel 52's place.
    const QRectF P(0, 0, 730, 100);
    const auto axis5 = axisSlots(P, slotTable5GHzNoDFS(), true);
    // 730 wide over 73 slots gives 10 per slot, so slot x is the left edge plus 10 plus position
    // times 10; 136 appears at position 21, where 52 sits in the full table.
    EXPECT_DOUBLE_EQ(axis5[104].x, P.x() + 10 + 21 * 10);
    // Index 145 is channel 32 + 145 = 177.
    EXPECT_EQ(axis5[145].channel, 177);
    EXPECT_DOUBLE_EQ(axis5[156].x, P.x() + 10 + 73 * 10); // 188, the last slot
}

TEST(GraphGeometry, ShapeExtents)
{
    const QRectF P5(0, 0, 1570, 100);
    const double s = 10; // 157 slots
    // Slot x for a full 5 GHz table of 10-wide slots: channel 32 sits at 10 + 10 = 20.
    auto slotX = [&](int channel) { return 10 + s + (channel - 32) * s; };
    struct Case {
        qint64 channel, centre, width;
        int from, to;
    } cases[] = {
        {36, 38, 2, 34, 42},   // 40 MHz centred on 38
        {36, 42, 3, 34, 50},   // 80 MHz centred on 42
        {36, 50, 4, 34, 66},   // 160 MHz
        {36, 42, 5, 34, 50},   // 80+80: drawn as its primary 80 MHz
        {36, 36, 0, 34, 38},   // unknown width: 20 MHz
        {149, 155, 9, 153, 157},
        {177, 177, 1, 175, 179},  // the plan's last channel
        {177, 171, 3, 163, 179},  // 80 MHz on 165-177
        {157, 163, 4, 147, 179},  // 160 MHz on 149-177
    };
    for (const Case& c : cases) {
        // A 20 MHz shape spans 2 channel numbers each side of its centre, 40 MHz 4, 80 MHz 8 and
        // 160 MHz 16; width 0 is drawn as 20 MHz and width 5 as 80 MHz.
        const auto e = shapeExtent(P5, slotTable5GHz(), false, c.channel, c.centre, c.width);
        ASSERT_TRUE(e) << c.centre;
        EXPECT_DOUBLE_EQ(e->xL, slotX(c.from)) << c.centre << " width " << c.width;
        EXPECT_DOUBLE_EQ(e->xR, slotX(c.to));
        EXPECT_DOUBLE_EQ(e->xC, slotX(int(c.centre)));
    }
    // A zero centre, or a 2.4 GHz channel looked up in the 5 GHz table, yields no extent.
    EXPECT_FALSE(shapeExtent(P5, slotTable5GHz(), false, 36, 0, 1));
    EXPECT_FALSE(shapeExtent(P5, slotTable5GHz(), false, 6, 6, 1));

    // Channel 14 sits at its own labelled slot, one beyond the spacer.
    const QRectF P24(0, 0, 180, 100);
    // 180 wide over 18 slots gives 10 per slot; channels 1 to 13 sit at the index equal to their
    // number.
    const auto axis = axisSlots(P24, slotTable2Dot4GHz(), false);
    const auto ch14 = shapeExtent(P24, slotTable2Dot4GHz(), false, 14, 14, 1);
    ASSERT_TRUE(ch14);
    // Channel 14 is at index 15, so index 14 stays empty as a spacer.
    EXPECT_DOUBLE_EQ(ch14->xC, axis[15].x);
    EXPECT_EQ(axis[15].channel, 14);
    const auto ch13 = shapeExtent(P24, slotTable2Dot4GHz(), false, 13, 13, 1);
    EXPECT_DOUBLE_EQ(ch13->xC, axis[13].x);
    const auto ch6 = shapeExtent(P24, slotTable2Dot4GHz(), false, 6, 6, 1);
    EXPECT_DOUBLE_EQ(ch6->xC, axis[6].x);
}

TEST(GraphGeometry, DFSReach)
{
    struct Case {
        qint64 centre, width;
        bool dfs;
    } cases[] = {
        {36, 1, false}, {52, 1, true}, {144, 1, true}, {149, 1, false}, {42, 3, false},
        {50, 4, true},  {58, 3, true}, {138, 3, true}, {155, 3, false}, {6, 1, false}, {42, 5, false},
    };
    // Wide shapes count as DFS when any channel they cover is: 80 MHz on 42 covers 36-48 and is
    // clear, while 160 MHz on 50 covers 36-64 and reaches 52.
    for (const Case& c : cases)
        EXPECT_EQ(reachesIntoDFS(c.centre, c.width), c.dfs) << c.centre << " width " << c.width;
    // For 20 MHz cases, reach and being a DFS channel must agree.
    for (const Case& c : cases)
        if (c.width == 1) {
            EXPECT_EQ(isDFSChannel(c.centre), c.dfs) << c.centre;
        }
    // 48 and 145 lie just outside the DFS ranges that 52 and 144 fall in.
    EXPECT_FALSE(isDFSChannel(48));
    EXPECT_FALSE(isDFSChannel(145));
}

TEST(GraphGeometry, SpectrumPanes)
{
    const QRectF G(45, 56, 1000, 400);
    // With all four flags false the 2.4 GHz pane takes 448 and the 5 GHz pane 548, with a 4 gap
    // between, filling the 1000 width.
    const auto always = spectrumPanes(G, false, false, false, false);
    EXPECT_EQ(*always.pane24, QRectF(45, 56, 448, 400));
    EXPECT_EQ(*always.pane5, QRectF(45 + 452, 56, 548, 400));
    EXPECT_TRUE(always.divider);
    // With all four flags true the 2.4 GHz pane widens to 598.
    const auto noDFS = spectrumPanes(G, true, true, true, true);
    EXPECT_DOUBLE_EQ(noDFS.pane24->width(), 598);
    // With no 2.4 GHz pane the 5 GHz pane takes all of G and no divider is drawn.
    const auto only5 = spectrumPanes(G, false, true, true, false);
    EXPECT_FALSE(only5.pane24);
    EXPECT_EQ(*only5.pane5, G);
    EXPECT_FALSE(only5.divider);
}

TEST(GraphGeometry, BarsAndTheirHitTest)
{
    const QRectF r(100, 30, 350, 200);
    struct Case {
        int n, slotsLaidOut, drawn;
    } cases[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, 2}, {16, 16, 16}, {21, 16, 16}};
    for (const Case& c : cases) {
        // At least 2 slots are laid out, so one bar is not stretched across the width, and at most
        // 16 are drawn however many are asked for.
        const BarLayout b = barLayout(r, c.n);
        EXPECT_EQ(b.count, c.slotsLaidOut);
        EXPECT_EQ(int(b.left.size()), c.drawn);
    }
    const BarLayout b = barLayout(r, 5);
    // Both spacings come from the width less 10, 340: divided into 12 parts for the gap and 5 for
    // the pitch.
    EXPECT_FLOAT_EQ(float(b.gap), 340.0f / 12);
    EXPECT_FLOAT_EQ(float(b.pitch), 340.0f / 5);
    for (int i = 0; i < 5; ++i) {
        // The middle of every drawn bar hits that bar.
        const QPointF mid(b.left[size_t(i)] + b.gap / 2, r.y() + 10);
        EXPECT_EQ(barAt(b, r, mid), i);
    }
    // Points above the rectangle, or left of the first bar, hit no bar and return -1.
    EXPECT_EQ(barAt(b, r, QPointF(b.left[0] + b.gap / 2, r.y() - 1)), -1);
    EXPECT_EQ(barAt(b, r, QPointF(r.x() + 1, r.y() + 10)), -1);
}

TEST(GraphGeometry, DashesFollowThePatternAlongThePolyline)
{
    using Line = std::vector<QPointF>;
    const std::vector<double> pattern{5, 3};
    const std::vector<double> stuck{0, 0};
    struct Case {
        const char* what;
        Line points;
        std::vector<Line> expected;
        const std::vector<double>* pattern = nullptr; // the 5/3 pattern when null
    } cases[] = {
        {"straight", {{0, 0}, {20, 0}}, {{{0, 0}, {5, 0}}, {{8, 0}, {13, 0}}, {{16, 0}, {20, 0}}}},
        // The pattern runs on through a corner, and a dash takes the corner with it.
        {"around a corner", {{0, 0}, {3, 0}, {3, 9}}, {{{0, 0}, {3, 0}, {3, 2}}, {{3, 5}, {3, 9}}}},
        {"ends in a gap", {{0, 0}, {7, 0}}, {{{0, 0}, {5, 0}}}},
        {"ends as a gap ends", {{0, 0}, {8, 0}}, {{{0, 0}, {5, 0}}}},
        {"a point alone", {{4, 4}}, {{{4, 4}}}},
        {"nothing", {}, {}},
        // A length of 0 would never be got past: the whole line, drawn at once.
        {"a length of 0", {{0, 0}, {20, 0}}, {{{0, 0}, {20, 0}}}, &stuck},
    };
    for (const Case& c : cases) {
        // The pattern alternates dash and gap lengths and carries on across corners: around the
        // corner, 3 along x plus 2 down makes the first 5-long dash.
        const auto got = dashes(c.points, c.pattern ? *c.pattern : pattern);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), c.expected[i].size()) << c.what << " dash " << i;
            for (std::size_t j = 0; j < got[i].size(); ++j) {
                EXPECT_NEAR(got[i][j].x(), c.expected[i][j].x(), 1e-9) << c.what << " dash " << i;
                EXPECT_NEAR(got[i][j].y(), c.expected[i][j].y(), 1e-9) << c.what << " dash " << i;
            }
        }
    }
}

// A dashed signal line drawn as the batch's own lines puts its ink where
// the painter's dashed stroke does, gaps included: dashes that share a
// column must not be joined into one line.
TEST(GraphGeometry, DashesDrawnByTheBatchLieWhereThePaintersDashesLie)
{
    // Newest first, with a jump steep enough that its dashes share columns.
    const std::vector<QPointF> line{{78, 20}, {60, 22}, {54, 8}, {40, 30}, {38, 2}, {20, 18}, {2, 19}};
    // Alpha 204 makes overlapping ink visible as a larger per-pixel difference.
    QPen pen(QColor(255, 255, 255, 204), 2.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::BevelJoin);
    // Qt measures a pen's dash pattern in pen widths, so dividing by 2.0 gives dashes of 5 and
    // gaps of 3 in pixels, matching the pattern given to the batch.
    pen.setDashPattern({5.0 / pen.widthF(), 3.0 / pen.widthF()});
    auto blank = [] {
        QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    };
    QImage ours = blank(), theirs = blank();
    {
        QPainter p(&ours);
        p.setRenderHint(QPainter::Antialiasing, true);
        sv::raster::LineBatch::Storage storage;
        sv::raster::LineBatch batch(p, QRectF(0, 0, 80, 40), storage);
        ASSERT_TRUE(batch.isValid());
        const std::vector<double> pattern{5.0, 3.0};
        // The batch paints when it goes out of scope at the closing brace, before its image is
        // read.
        batch.addDashes(dashes(line, pattern), pen.color(), pen.widthF());
    }
    {
        QPainter p(&theirs);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(pen);
        p.drawPolyline(line.data(), int(line.size()));
    }
    // Only alpha is compared, since both images start transparent and use one colour.
    long totalOurs = 0, totalTheirs = 0;
    int apart = 0;
    for (int x = 0; x < 80; ++x) {
        for (int y = 0; y < 40; ++y) {
            const int a = qAlpha(ours.pixel(x, y)), b = qAlpha(theirs.pixel(x, y));
            totalOurs += a;
            totalTheirs += b;
            apart = std::max(apart, std::abs(a - b));
        }
    }
    // Total ink may differ by up to 8% between the two renderings.
    EXPECT_NEAR(double(totalOurs), double(totalTheirs), 0.08 * double(totalTheirs));
    // The batch's joins are round, the pen's bevelled: at the jump's sharp
    // corner that is half a pixel's ink. Dashes blended over one another
    // where the pen draws them once would be more.
    EXPECT_LE(apart, 128);
}
