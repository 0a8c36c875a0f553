// Where the graphs put their texts, read back from the pixels. Positions
// are worked out with the metrics of the font the graph draws in, so the
// checks hold whatever font the machine gives for it.

#include "model/Beacon.h"

#include "model/SVNetwork.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/SVNetworkDetailsView.h"
#include "views/SVSignalStrengthView.h"
#include "views/SVSpectrumView.h"
#include "views/SVThemeHelper.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QToolTip>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace beacon;
using namespace sv::graph;

namespace {

const QDateTime kNow(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);

// A record with a sample every 2 s over the last ten minutes, all at rssi.
std::shared_ptr<SVNetwork> network(int channel, int id, qint64 rssi, const QByteArray& name = "Net",
                                   qint64 noise = -95)
{
    // The id becomes the last two hex digits of the BSSID, so id 10 gives 00:1B:63:00:00:0A, and
    // distinct ids below 256 give distinct addresses.
    const QString bssid = QStringLiteral("00:1B:63:00:00:%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
    auto n = SVNetwork::initWithDictionary(scan(channel, ssid(name), std::numeric_limits<qint64>::max(), bssid));
    // Counts down from 600 s before kNow to kNow itself in steps of 2, adding 301 samples oldest
    // first, so the record fills the last ten minutes.
    for (int t = 600; t >= 0; t -= 2)
        n->addDataPoint(SVDataPoint(rssi, noise, -1, -1, kNow.addSecs(-t)));
    return n;
}

// Builds a view at the size the tests measure against, with its clock pinned to kNow; the if
// constexpr keeps the setReferenceTime call out of views not derived from SVSignalStrengthView.
template <typename View>
std::unique_ptr<View> graph(int w = 1100, int h = 735)
{
    auto v = std::make_unique<View>();
    v->resize(w, h);
    if constexpr (std::is_base_of_v<SVSignalStrengthView, View>)
        v->setReferenceTime(kNow);
    v->setNowFunction([] { return kNow; });
    return v;
}

// Renders the widget off screen and converts the result to RGB32, so pixelColor reads opaque
// colours in one format whatever the grab returns.
QImage shot(QWidget& v)
{
    return v.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The y-up rows within [x0, x1] x [y0, y1] holding a pixel that passes ink.
struct InkRows {
    // Both stay -1 when no row has ink; low is the first inked row met scanning upward and high
    // the last, so high - low is the height of the inked band.
    int low = -1, high = -1;
    bool any() const { return low >= 0; }
};
// Rows are scanned upward in y-up terms, each flipped with height - 1 - y to the image's top-down
// rows, and a row's scan stops at its first inked pixel. Bounds are truncated with int() and
// clamped to the image, so a box partly outside is cut and one wholly outside yields no rows.
// Example: on a 735-row image, y-up row 0 is image row 734.
InkRows inkRows(const QImage& img, double x0, double x1, double y0, double y1,
                const std::function<bool(const QColor&)>& ink)
{
    InkRows r;
    for (int y = std::max(0, int(y0)); y <= int(y1) && y < img.height(); ++y)
        for (int x = std::max(0, int(x0)); x <= int(x1) && x < img.width(); ++x)
            if (ink(img.pixelColor(x, img.height() - 1 - y))) {
                if (r.low < 0)
                    r.low = y;
                r.high = y;
                break;
            }
    return r;
}

// All three channels must be above 170, so light greys pass as well as pure white.
bool white(const QColor& c)
{
    return c.red() > 170 && c.green() > 170 && c.blue() > 170;
}

// Where the baseline of a text drawn from (x, y) lies: one ascent above
// its origin one font size below y.
double baseline(double y, const QFont& font)
{
    // Example: a 12 px font whose ascent is 11 px, drawn from y 100, has its baseline at 100 - 12
    // + 11 = 99.
    return y - font.pixelSize() + QFontMetricsF(font).ascent();
}

// The x of a 2.4 GHz channel's slot in pane P.
double slotX(const QRectF& P, int channel)
{
    // Returns 0 when the channel has no slot on the 2.4 GHz axis, which sends a caller's search to
    // the image's left edge.
    for (const AxisSlot& s : axisSlots(P, slotTable2Dot4GHz(), false))
        if (s.channel == channel)
            return s.x;
    return 0;
}

// Takes a point in the graphs' y-up coordinates and flips it to the widget's top-down ones before
// sending a move with no button held. Example: on a 735-high view, y-up 100 becomes 635.
void pointAt(QWidget& v, QPointF up)
{
    const QPointF local(up.x(), v.height() - up.y());
    QMouseEvent e(QEvent::MouseMove, local, v.mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&v, &e);
}

} // namespace

// Digits are used because they have no descenders, so the lowest inked row of each text is taken
// as its baseline.
TEST(GraphText, DigitsStandOnTheBaselineTheOffsetsMean)
{
    // Digits have no descenders: their lowest inked row is the baseline.
    auto signal = graph<SVSignalStrengthView>();
    signal->setUnits(1);
    auto n = network(6, 1, -55);
    signal->setNetworks({n});
    const QImage img = shot(*signal);
    // The chart rectangle comes from the same 1100 by 735 rectangle graph() gave the view, so
    // marks worked out here line up with the ones drawn.
    const QRectF G = signalChartRect(QRectF(0, 0, 1100, 735));
    const QFont levelFont = SVSignalStrengthView::graphFont(SVSignalStrengthView::Face::Plain, 12);
    const auto marks = levelMarks(G, 9, Value::Signal, 1, 1, 73);
    ASSERT_FALSE(marks.empty());
    const LevelMark& lowest = marks.front(); // -90, in red
    const QFont timeFont = SVSignalStrengthView::graphFont(SVSignalStrengthView::Face::Plain, 10);

    auto spectrum = graph<SVSpectrumView>();
    spectrum->setUnits(1);
    spectrum->setNetworks({n});
    const QImage spectrumImg = shot(*spectrum);
    ASSERT_TRUE(spectrum->lastPanes().pane24);
    const QRectF P = *spectrum->lastPanes().pane24;
    // Channel 6's slot x is taken from the pane the spectrum drawing reported, so the number is
    // searched where the drawing put it.
    const double x6 = slotX(P, 6);

    // Each colour test picks out the ink of one text, so antialiased edges and marks in other
    // colours don't count: red for the lowest level label, orange for channel numbers, and white
    // for the time marks.
    auto redInk = [](const QColor& c) { return c.red() > 150 && c.green() < 80; };
    auto orangeInk = [](const QColor& c) { return c.red() > 150 && c.green() > 60 && c.green() < 160 && c.blue() < 60; };
    // Each case names a text and gives the image and columns to search, the y its drawing starts
    // from, the font it is drawn in and the colour of its ink.
    struct Case {
        const char* what;
        const QImage& img;
        double x0, x1, anchorY;
        const QFont& font;
        std::function<bool(const QColor&)> ink;
    } cases[] = {
        {"level label -90", img, lowest.leftX - 12, lowest.leftX + 12, lowest.y, levelFont, redInk},
        {"time mark", img, G.x() + 10, G.right() - 30, G.y() - 18, timeFont, white},
        {"channel number 6", spectrumImg, x6 - 6, x6 + 6, P.y() - 19, levelFont, orangeInk},
    };
    for (const Case& c : cases) {
        const double fs = c.font.pixelSize();
        // The search reaches two font sizes above and below the anchor, and the lowest inked row
        // found must lie within 1.5 px of the baseline derived from that anchor and font.
        const InkRows rows = inkRows(c.img, c.x0, c.x1, c.anchorY - 2 * fs, c.anchorY + 2 * fs, c.ink);
        ASSERT_TRUE(rows.any()) << c.what;
        EXPECT_NEAR(rows.low, baseline(c.anchorY, c.font), 1.5) << c.what;
    }
}

TEST(GraphText, BubbleTextStandsInsideItsBubble)
{
    auto view = graph<SVSignalStrengthView>();
    view->setUnits(1);
    view->show();
    auto n = network(6, 1, -55);
    n->setColor(QColor(255, 0, 0));
    // The bubble is expected only for a highlighted record, with item highlighting switched on.
    n->setUserHighlighted(true);
    view->setNetworks({n});
    view->setItemHighlightEnabled(true);
    const QRectF G = signalChartRect(QRectF(0, 0, 1100, 735));
    const double y = G.y() + (G.height() - 73) / 2; // -55 dBm
    // The middle of the time axis, which the ten-minute record's samples cover.
    const double x = G.x() + G.width() / 2;
    pointAt(*view, QPointF(x, y));
    ASSERT_TRUE(view->hoverDataPoint());
    const QImage img = shot(*view);

    const QFont font = SVSignalStrengthView::graphFont(SVSignalStrengthView::Face::Plain, 10);
    const QFontMetricsF fm(font);
    // The bubble is rebuilt from the -55 dBm reading measured in the font it is drawn in, at unit
    // scale, so its box matches the one in the image.
    const BubbleGeometry b = bubble(G, x, y, fm.horizontalAdvance("-55 dBm"), fm.height(), Scale{1, 1});
    const QRectF box = b.shape.boundingRect();
    // The body stands 6 points over the point (its tip) at this scale.
    const double bodyLow = y + 6, bodyHigh = box.y() + box.height();
    // Every white pixel over and under the bubble belongs to its text.
    const InkRows text = inkRows(img, box.left() + 2, box.right() - 2, G.y() + 1, G.y() + G.height() - 1, white);
    // The lowest white row must clear the bottom of the body and the highest must stay under its
    // top, each by more than a pixel.
    ASSERT_TRUE(text.any());
    EXPECT_GT(text.low, bodyLow + 1);
    EXPECT_LT(text.high, bodyHigh - 1);
}

TEST(GraphText, BandNamesOfTheCoSSIDChartStandClearOfTheirStrips)
{
    auto view = graph<SVNetworkDetailsView>();
    view->setUnits(1);
    // One name on a 2.4 GHz and a 5 GHz channel gives the selected record a co-SSID neighbour, so
    // the chart is drawn.
    auto own = network(6, 1, -50, "Shared"), other = network(36, 2, -60, "Shared");
    view->setNetworks({own, other});
    view->setNetwork(own);
    const QImage img = shot(*view);
    ASSERT_TRUE(view->willDrawCoSSID());
    // top is the chart's upper edge in y-up terms; the band name is drawn from 9 above it.
    const QRectF r = view->rectForCoSSIDNetworksChart(QRectF(0, 0, 1100, 735));
    const double top = r.y() + r.height();
    const QFont font = SVSignalStrengthView::graphFont(SVSignalStrengthView::Face::Plain, 10);
    // The search starts 4 to the left of the chart and spans the width of the 2.4 GHz name.
    const double w = QFontMetricsF(font).horizontalAdvance("2.4 GHz");
    // Nothing white on the strip's rows under the name; the name above them.
    EXPECT_FALSE(inkRows(img, r.x() - 4, r.x() - 4 + w, top + 3, top + 4.9, white).any());
    // Rows from 5 to 30 above the edge hold the name, and its lowest inked row must be the
    // baseline of a text drawn from top + 9.
    const InkRows name = inkRows(img, r.x() - 4, r.x() - 4 + w, top + 5, top + 30, white);
    ASSERT_TRUE(name.any());
    EXPECT_NEAR(name.low, baseline(top + 9, font), 1.5);
}

TEST(GraphText, LegendNamesNeverOverprintNorLeaveTheView)
{
    // A smaller view leaves less room beside the chart, so the long names have to be cut before
    // the view's edge.
    auto view = graph<SVSignalStrengthView>(800, 500);
    view->setUnits(1);
    SVSignalStrengthView::NetworkList list;
    // Six names at one level: a few fit beside it, the rest give way.
    for (int i = 0; i < 6; ++i) {
        // Channels 1 to 6 keep ids and BSSIDs distinct while every record stays at -60.
        auto n = network(1 + i, i, -60, "ANameLongerThanTheLegendHasRoomFor" + QByteArray::number(i));
        n->setColor(QColor(0, 255, 0));
        list << n;
    }
    view->setNetworks(list);
    const QImage img = shot(*view);
    auto green = [](const QColor& c) { return c.green() > 120 && c.red() < 80 && c.blue() < 80; };
    // The view's last two columns must hold no green.
    EXPECT_FALSE(inkRows(img, 798, 799, 0, 499, green).any()) << "a name runs off the view";
    const QRectF G = signalChartRect(QRectF(0, 0, 800, 500));
    // Columns from 10 to the right of the chart up to 790 are taken as the legend.
    const InkRows rows = inkRows(img, G.right() + 10, 790, G.y(), G.y() + G.height(), green);
    ASSERT_TRUE(rows.any());
    const double line = QFontMetricsF(SVSignalStrengthView::graphFont(SVSignalStrengthView::Face::Plain, 9 + 2.5)).height();
    // Three names a line apart, not six piled on one another.
    EXPECT_GT(rows.high - rows.low, 1.5 * line);
    EXPECT_LT(rows.high - rows.low, 4 * line);
}

TEST(GraphText, SpectrumLabelsStayInTheView)
{
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    // Spectrum labels are switched on in the shared settings, and the key is removed right after
    // the shot, before any check can stop the test.
    defaults.setBool(true, QStringLiteral("ShowNetworkLabel"));
    auto view = graph<SVSpectrumView>(700, 400);
    // Channels 1 and 165 put the labels at the two far ends of the spectrum, where a long name has
    // the least room.
    auto left = network(1, 1, -40, "A long name at the band's far end"), right = network(165, 2, -40, "A long name at the band's far end");
    left->setColor(QColor(0, 255, 0));
    right->setColor(QColor(0, 255, 0));
    view->setNetworks({left, right});
    const QImage img = shot(*view);
    defaults.removeObjectForKey(QStringLiteral("ShowNetworkLabel"));
    auto green = [](const QColor& c) { return c.green() > 120 && c.red() < 80 && c.blue() < 80; };
    // Some green must be drawn at all, or the empty-column checks below would prove nothing.
    EXPECT_TRUE(inkRows(img, 0, 699, 0, 399, green).any());
    EXPECT_FALSE(inkRows(img, 0, 1, 0, 399, green).any());
    EXPECT_FALSE(inkRows(img, 698, 699, 0, 399, green).any());
}

TEST(GraphText, SpectrumChannelNumbersNeverTouch)
{
    auto view = graph<SVSpectrumView>(700, 400);
    view->setNetworks({network(149, 1, -50)});
    const QImage img = shot(*view);
    ASSERT_TRUE(view->lastPanes().pane5);
    const QRectF P = *view->lastPanes().pane5;
    // Under the axis, each run of inked columns (a glyph's own gaps of a
    // column or two bridged) is one number: runs never join up.
    const double y0 = P.y() - 32, y1 = P.y() - 8;
    // blank starts at 3, so the first inked column opens a new run.
    int runs = 0, longest = 0, run = 0, blank = 3;
    const QFont font = SVSignalStrengthView::graphFont(SVSignalStrengthView::Face::Plain, 10);
    // A run wider than three digits plus 2 px means that two numbers joined.
    const double threeDigits = QFontMetricsF(font).horizontalAdvance("157");
    auto bright = [](const QColor& c) { return std::max({c.red(), c.green(), c.blue()}) > 150; };
    for (int x = int(P.x()); x < int(P.right()); ++x) {
        if (inkRows(img, x, x, y0, y1, bright).any()) {
            // A gap of up to two blank columns is bridged by adding it to the run, and a wider gap
            // starts a new run of 1. Example: ink at 10 and 11, blanks at 12 and 13, and ink at 14
            // give runs of 1, 2 and then 2 + 2 + 1 = 5 for columns 10 to 14.
            run = blank <= 2 ? run + blank + 1 : 1;
            // Each run is counted once, at the column where run is 1.
            runs += run == 1;
            blank = 0;
            longest = std::max(longest, run);
        } else {
            ++blank;
        }
    }
    // More than five separate numbers must be found along the 5 GHz axis.
    EXPECT_GT(runs, 5);
    EXPECT_LE(longest, threeDigits + 2) << "two numbers ran together";
}

TEST(GraphText, SNRHoverSearchesTheDrawnValues)
{
    auto view = graph<SVNetworkDetailsView>();
    view->setUnits(1);
    view->show();
    auto n = network(6, 1, -40, "Net", -50); // 10 dB
    view->setNetworks({n});
    view->setNetwork(n);
    const QRectF R(0, 0, 1100, 735);
    // The view is drawn once first, because the hover is checked against the values the drawing
    // placed.
    shot(*view);
    const QRectF H = view->rectForChart(R);
    const double h = H.height() - 10; // top margin 10
    const double x = H.x() + H.width() / 2;
    struct Case {
        const char* what;
        bool signal, noise, alt;
        // onLine is the y of the value drawn for the case, and elsewhere is the y of another value
        // of the record that must not answer the hover.
        double onLine, elsewhere;
    } cases[] = {
        // -40 dBm lies at 60/90 of the axis, -50 dBm at 50/90, 10 dB at 10/90.
        {"SNR", false, false, false, H.y() + 10 * h / 90, H.y() + 60 * h / 90},
        {"signal", true, false, false, H.y() + 60 * h / 90, H.y() + 10 * h / 90},
        {"noise with Alt", true, true, true, H.y() + 50 * h / 90, H.y() + 60 * h / 90},
    };
    for (const Case& c : cases) {
        // With signal and noise both off, the SNR line is the one searched. With signal on, the
        // signal line is searched. With noise on as well and Alt held, the noise line is searched.
        view->setWillDrawSignal(c.signal);
        view->setWillDrawNoise(c.noise);
        sv::NotificationCenter::defaultCenter().post(c.alt ? "AltKeyDown" : "AltKeyUp", {});
        // Gives the notification's delivery a turn of the event loop before the pointer moves.
        QCoreApplication::processEvents();
        // Leaving first clears any hover left by the previous case, so the expectations see only
        // this case's moves.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view.get(), &leave);
        pointAt(*view, QPointF(x, c.elsewhere));
        EXPECT_FALSE(view->hoverDataPoint()) << c.what;
        pointAt(*view, QPointF(x, c.onLine));
        EXPECT_TRUE(view->hoverDataPoint()) << c.what;
    }
    // Releases Alt for the tests that follow.
    sv::NotificationCenter::defaultCenter().post("AltKeyUp", {});
}

TEST(GraphText, LegendPlacesNamesApartTheStrongestFirst)
{
    // h is the line height: names closer together than this overprint.
    const double h = 10;
    struct Case {
        const char* what;
        std::vector<LegendEntry> entries;
        std::vector<std::optional<double>> placed;
    } cases[] = {
        {"apart: unmoved", {{100}, {50}}, {100, 50}},
        {"same level: one above, one below, the rest give way",
         {{100}, {100}, {100}, {100}}, {100, 110, 90, std::nullopt}},
        {"the stronger keeps its place", {{95}, {100}}, {90, 100}},
        {"a highlighted name before a stronger one", {{100}, {104, true}}, {94, 104}},
        {"kept within the bounds", {{-20}, {500}}, {0, 200}},
    };
    // With a line of 10 and a range of 0 to 200, four names at 100 go to 100, 110 and 90, and the
    // fourth gives way with nullopt. Of 95 and 100, the stronger 100 stays and 95 moves a line
    // down to 90. A highlighted 104 stays and pushes the stronger 100 down to 94. Heights of -20
    // and 500 are clamped to 0 and 200.
    for (const Case& c : cases)
        EXPECT_EQ(placeLegend(c.entries, h, 0, 200), c.placed) << c.what;
    // A name a hair less than a line away, where adding the line lands back
    // on the same height: placed just past it all the same, not searched for ever.
    {
        // The ASSERT pins the rounding this case depends on, so values that lose it fail at once.
        const double line = 13.96875, wanted = 261.99875;
        const double below = std::nextafter(wanted - line, 1000.0);
        ASSERT_EQ(below + line, wanted);
        // below lies just under wanted - line, and its mirror 2*wanted - below lies just over
        // wanted + line, so the highlighted name crowds wanted from either side.
        for (const double near : {below, 2 * wanted - below}) {
            // The highlighted name keeps its place, and the other, a line away within rounding,
            // must still be placed at its wanted height.
            const auto tight = placeLegend({{near, true}, {wanted}}, line, 0, 334);
            ASSERT_TRUE(tight[1]) << near;
            EXPECT_NEAR(*tight[1], wanted, 1e-9);
        }
    }
    // Hundreds at one level: never closer than a line.
    const auto crowd = placeLegend(std::vector<LegendEntry>(300, LegendEntry{100}), h, 0, 200);
    std::vector<double> ys;
    for (const auto& y : crowd)
        if (y)
            ys.push_back(*y);
    std::sort(ys.begin(), ys.end());
    for (std::size_t i = 1; i < ys.size(); ++i)
        EXPECT_GE(ys[i] - ys[i - 1], h);
}

TEST(GraphText, ChannelNumbersGiveWayToTheirNeighbours)
{
    const auto width = [](int) { return 18.0; }; // three digits
    struct Case {
        double paneWidth;
        std::vector<int> shown, hidden;
    } cases[] = {
        {2000, {36, 40, 44, 48, 100, 104, 108, 149, 153, 157, 161, 165}, {}},
        {700, {36, 44, 100, 116, 132, 149, 157, 165}, {40, 104, 153, 161}},
    };
    // At 2000 points every listed channel keeps its number. At 700 points a number 18 wide plus a
    // gap of 4 no longer fits beside every neighbour, and 40, 104, 153 and 161 give way to those
    // on either side.
    for (const Case& c : cases) {
        const QRectF P(0, 0, c.paneWidth, 100);
        const auto axis = axisSlots(P, slotTable5GHz(), false);
        // numbered runs parallel to axis: entry i tells whether slot i keeps its number, with 4
        // passed as the gap between numbers.
        const auto numbered = numberedSlots(axis, slotWidth(P, slotTable5GHz(), false), 4, width);
        std::vector<double> kept;
        // A channel missing from the axis counts as not shown, which fails any channel listed
        // under shown.
        auto isShown = [&](int channel) {
            for (std::size_t i = 0; i < axis.size(); ++i)
                if (axis[i].channel == channel)
                    return bool(numbered[i]);
            return false;
        };
        for (int ch : c.shown)
            EXPECT_TRUE(isShown(ch)) << c.paneWidth << " " << ch;
        for (int ch : c.hidden)
            EXPECT_FALSE(isShown(ch)) << c.paneWidth << " " << ch;
        for (std::size_t i = 0; i < axis.size(); ++i)
            if (numbered[i])
                kept.push_back(axis[i].x);
        // Kept numbers, left to right, must be at least a width plus the gap apart: 18 + 4 = 22.
        for (std::size_t i = 1; i < kept.size(); ++i)
            EXPECT_GE(kept[i] - kept[i - 1], 18 + 4) << c.paneWidth;
    }
}

TEST(GraphText, DetailChartDropsBarChartsBeforeTheHistoryGetsTooNarrow)
{
    struct Case {
        double width;
        bool coSSID, coChannel;
    } cases[] = {{1000, true, true}, {600, true, false}, {400, false, false}};
    // At 300 high, a width of 1000 keeps both bar charts, 600 keeps only the co-SSID chart, and
    // 400 drops both. In each case the history chart left over must be at least kMinHistoryWidth
    // wide.
    for (const Case& c : cases) {
        const QRectF R(0, 0, c.width, 300);
        EXPECT_EQ(barChartsThatFit(R, true, true), std::make_pair(c.coSSID, c.coChannel)) << c.width;
        // Laid out with the charts that barChartsThatFit chose.
        const auto [s, ch] = barChartsThatFit(R, true, true);
        EXPECT_GE(detailsLayout(R, s, ch).history.width(), kMinHistoryWidth) << c.width;
    }
    // Only the co-channel chart wanted: it stays while it fits.
    EXPECT_EQ(barChartsThatFit(QRectF(0, 0, 600, 300), false, true), std::make_pair(false, true));

    // In the view: both lists have bars, but at 600 points only one chart is drawn.
    auto view = graph<SVNetworkDetailsView>(600, 300);
    // One name on one channel fills both the co-SSID and the co-channel lists.
    auto a = network(6, 1, -50, "Shared"), b = network(6, 2, -60, "Shared");
    view->setNetworks({a, b});
    view->setNetwork(a);
    // The will-draw flags are read after drawing, which settles them for the view's size.
    shot(*view);
    EXPECT_TRUE(view->willDrawCoSSID());
    EXPECT_FALSE(view->willDrawCoChannel());
    EXPECT_GE(view->rectForChart(QRectF(0, 0, 600, 300)).width(), kMinHistoryWidth);
}

TEST(GraphText, CrowdedSpectrumLabelsGiveWayTheWeakerFirst)
{
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("ShowNetworkLabel"));
    auto red = [](const QColor& c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
    auto green = [](const QColor& c) { return c.green() > 120 && c.red() < 80 && c.blue() < 80; };
    struct Case {
        const char* what;
        bool weakerHighlighted;
        bool redStands, greenStands;
    } cases[] = {
        {"the stronger stands", false, true, false},
        {"a highlighted one stands before a stronger", true, false, true},
    };
    for (const Case& c : cases) {
        // A fresh view per case, so the highlight settings of one case don't reach the next.
        auto view = graph<SVSpectrumView>();
        view->setUnits(1);
        // Two names at about one level on one channel would overprint.
        auto strong = network(6, 1, -50, "Meridian-Staff"), weak = network(6, 2, -52, "Meridian-Visitors");
        strong->setColor(QColor(255, 0, 0));
        weak->setColor(QColor(0, 255, 0));
        weak->setUserHighlighted(c.weakerHighlighted);
        // Highlighting is switched on only in the case whose weaker label is highlighted.
        view->setItemHighlightEnabled(c.weakerHighlighted);
        view->setNetworks({strong, weak});
        const QImage img = shot(*view);
        ASSERT_TRUE(view->lastPanes().pane24);
        const QRectF P = *view->lastPanes().pane24;
        const double x6 = slotX(P, 6);
        // Above both shapes' tops only their labels are drawn.
        const double above = P.y() + spectrumLevel(-50, 1, P.height(), view->topMargin()) + 4;
        EXPECT_EQ(inkRows(img, x6 - 90, x6 + 90, above, P.y() + P.height(), red).any(), c.redStands) << c.what;
        EXPECT_EQ(inkRows(img, x6 - 90, x6 + 90, above, P.y() + P.height(), green).any(), c.greenStands) << c.what;
    }
    defaults.removeObjectForKey(QStringLiteral("ShowNetworkLabel"));
}

TEST(GraphText, SpectrumLabelsStayInTheirPanes)
{
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("ShowNetworkLabel"));
    auto view = graph<SVSpectrumView>(760, 400);
    const QByteArray name = "A long name at the band's far end";
    SVSignalStrengthView::NetworkList list;
    // At the panes' outer ends and on either side of the gap between them,
    // strong enough to reach the panes' tops.
    int id = 0;
    // Channels 1 and 14 sit at the 2.4 GHz pane's ends and 36 and 165 at the 5 GHz pane's, with 14
    // and 36 on either side of the gap between the panes.
    for (int channel : {1, 14, 36, 165}) {
        auto n = network(channel, ++id, -20, name);
        n->setColor(QColor(255, 0, 255)); // a colour no mark of the axes has
        list << n;
    }
    view->setNetworks(list);
    const QImage img = shot(*view);
    defaults.removeObjectForKey(QStringLiteral("ShowNetworkLabel"));
    auto magenta = [](const QColor& c) { return c.red() > 120 && c.blue() > 120 && c.green() < 80; };
    ASSERT_TRUE(view->lastPanes().pane24 && view->lastPanes().pane5);
    const QRectF a = *view->lastPanes().pane24, b = *view->lastPanes().pane5;
    // A label must be drawn inside the 2.4 GHz pane, or the checks of empty regions would prove
    // nothing.
    EXPECT_TRUE(inkRows(img, a.left(), a.right(), a.y(), a.y() + a.height(), magenta).any());
    struct Outside {
        const char* what;
        double x0, x1, y0, y1;
    } outside[] = {
        {"left level marks", 0, a.left() - 1, 0, 399},
        {"right level marks", b.right() + 1, 759, 0, 399},
        {"the gap between the panes", a.right() + 1, b.left() - 1, 0, 399},
        {"the band line and names above", 0, 759, a.y() + a.height() + 1, 399},
    };
    // Each region outside the panes must hold no magenta.
    for (const Outside& o : outside)
        EXPECT_FALSE(inkRows(img, o.x0, o.x1, o.y0, o.y1, magenta).any()) << o.what;
}

TEST(GraphText, SpectrumLabelPlacement)
{
    const QRectF bounds(0, 0, 200, 100);
    struct Case {
        const char* what;
        std::vector<LabelBlock> blocks;
        std::vector<std::optional<QRectF>> placed;
    } cases[] = {
        {"apart: both stand, unmoved",
         {{QRectF(10, 10, 40, 10)}, {QRectF(100, 10, 40, 10)}},
         {QRectF(10, 10, 40, 10), QRectF(100, 10, 40, 10)}},
        {"overprinting: the weaker gives way",
         {{QRectF(10, 10, 40, 10), false, 1}, {QRectF(30, 15, 40, 10), false, 2}},
         {std::nullopt, QRectF(30, 15, 40, 10)}},
        {"a highlighted or associated one always stands",
         {{QRectF(10, 10, 40, 10), true, 1}, {QRectF(30, 15, 40, 10), false, 2}, {QRectF(20, 12, 40, 10), true, 0}},
         {QRectF(10, 10, 40, 10), std::nullopt, QRectF(20, 12, 40, 10)}},
        {"moved inside the bounds", {{QRectF(-15, 95, 40, 10)}, {QRectF(180, 40, 40, 10)}},
         {QRectF(0, 90, 40, 10), QRectF(160, 40, 40, 10)}},
        {"wider than the bounds: its left edge inside", {{QRectF(-50, 10, 300, 10)}}, {QRectF(0, 10, 300, 10)}},
    };
    // The overlapping pair covers (10,10)-(50,20) and (30,15)-(70,25), and the block ranked 1
    // gives way to the one ranked 2. Marked blocks stand even when ranked below an unmarked one,
    // which then gives way. A block at x -15 moves right by 15 and one reaching y 105 moves down
    // by 5; one ending at x 220 moves left by 20. A block 300 wide keeps its left edge at 0.
    for (const Case& c : cases)
        EXPECT_EQ(placeLabels(c.blocks, bounds, 2), c.placed) << c.what;
}

namespace {

// The highest contrast of any pixel in the y-up box against background,
// and that pixel.
std::pair<double, QColor> strongestInk(const QImage& img, const QRectF& box, const QColor& background)
{
    std::pair<double, QColor> best{0.0, QColor()};
    for (int y = std::max(0, int(box.y())); y <= int(box.y() + box.height()) && y < img.height(); ++y)
        for (int x = std::max(0, int(box.x())); x <= int(box.right()) && x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, img.height() - 1 - y);
            if (const double r = contrastRatio(c, background); r > best.first)
                best = {r, c};
        }
    return best;
}

} // namespace

TEST(GraphText, AHighlightedNameInADarkColourReads)
{
    const QColor navy(0, 0, 128);
    // The legend is measured against the chart's background blended over the view's, the colour
    // behind its names.
    const QColor panel = blended(SVThemeHelper::backgroundColorForChart(), SVThemeHelper::backgroundColorForChartView());
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("ShowNetworkLabel"));
    auto n = network(6, 1, -55, "Meridian-Staff");
    n->setColor(navy);
    n->setUserHighlighted(true);

    auto signal = graph<SVSignalStrengthView>();
    signal->setUnits(1);
    signal->setItemHighlightEnabled(true);
    signal->setNetworks({n});
    const QImage legend = shot(*signal);
    const QRectF G = signalChartRect(QRectF(0, 0, 1100, 735));

    auto spectrum = graph<SVSpectrumView>();
    spectrum->setUnits(1);
    spectrum->setItemHighlightEnabled(true);
    spectrum->setNetworks({n});
    const QImage box = shot(*spectrum);
    defaults.removeObjectForKey(QStringLiteral("ShowNetworkLabel"));
    ASSERT_TRUE(spectrum->lastPanes().pane24);
    const QRectF P = *spectrum->lastPanes().pane24;
    // The y that -55 dBm reaches in the pane; the label box is searched from 4 above it, clear of
    // the shape.
    const double top = P.y() + spectrumLevel(-55, 1, P.height(), spectrum->topMargin());

    struct Case {
        const char* what;
        const QImage& img;
        QRectF where;
        QColor behind;
    } cases[] = {
        {"legend", legend, QRectF(G.right() + 3, G.y(), 1100 - G.right() - 4, G.height() - 5), panel},
        {"spectrum label box", box, QRectF(P.x(), top + 4, P.width(), P.height() - (top + 4 - P.y())),
         blended(QColor::fromRgbF(0, 0, 0, 0.8f), panel)},
    };
    // The label box is measured against black at 0.8 over the panel.
    for (const Case& c : cases) {
        const auto [ratio, ink] = strongestInk(c.img, c.where, c.behind);
        // Antialiased glyphs reach their colour in their stems.
        EXPECT_GE(ratio, kReadableContrast - 0.2) << c.what;
        // The most contrasting pixel must have navy's hue within 0.04, so the readable ink is the
        // name's own colour and not some other mark.
        EXPECT_NEAR(ink.hslHueF(), navy.hslHueF(), 0.04) << c.what;
    }
}

TEST(GraphText, ANoteBesideTheTitleIsCutAtTheEdgeAndShownWhole)
{
    auto view = graph<SVSignalStrengthView>(800, 500);
    view->setUnits(1);
    view->setDisplayAnnotations(true);
    view->show();
    auto n = network(6, 1, -55);
    // The note is far longer than the room beside the title in an 800-wide view.
    const QString note = "A note far longer than the room the title leaves beside it at this size of window";
    n->setAnnotations(note);
    n->setUserHighlighted(true);
    view->setItemHighlightEnabled(true);
    view->setNetworks({n});
    const QImage img = shot(*view);
    // The note is cleared right after drawing, yet the tooltip is still expected to give it in
    // full.
    n->setAnnotations({});
    const QRectF G = signalChartRect(QRectF(0, 0, 800, 500));
    // Grey ink: red above 70 and within 30 of blue.
    auto grey = [](const QColor& c) { return c.red() > 70 && std::abs(c.red() - c.blue()) < 30; };
    // 9 above the chart's upper edge, the row of the title and its note.
    const double row = G.y() + G.height() + 9;
    EXPECT_TRUE(inkRows(img, G.right() + 5, G.right() + 60, row - 12, row + 12, grey).any());
    EXPECT_FALSE(inkRows(img, 798, 799, row - 12, row + 12, grey).any()) << "the note runs off the view";

    // The help event goes to a point 30 to the right of the chart on the note's row, with y
    // flipped to the widget's top-down coordinates.
    QHelpEvent help(QEvent::ToolTip, QPoint(int(G.right()) + 30, int(500 - row)),
                    view->mapToGlobal(QPoint(int(G.right()) + 30, int(500 - row))));
    QApplication::sendEvent(view.get(), &help);
    EXPECT_EQ(QToolTip::text(), note);
    // Hidden so that the tooltip does not carry into later tests.
    QToolTip::hideText();
}
