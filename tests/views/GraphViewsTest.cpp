/*
 * Checks the three graph views by drawing them into images and reading pixels back in y-up
 * coordinates, and by driving them with synthetic mouse moves, clicks, notifications and settings.
 * The helpers build records whose samples end at kRef and views whose clock is pinned to kRef, so
 * what is drawn and hovered is the same on every run. Some tests change shared state, either
 * UserDefaults keys or the Alt key posted through the notification centre, and set it back before
 * they end. Drag tests write PNG files into the graph drag folder, which one test removes and then
 * shows is made again by the next drag.
 */
#include "model/Beacon.h"

#include "model/SVNetwork.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/SVGraphDrag.h"
#include "views/SVNetworkDetailsView.h"
#include "views/SVSignalStrengthView.h"
#include "views/SVSpectrumView.h"
#include "views/SVThemeHelper.h"

#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace beacon;
using namespace sv::graph;

namespace {

const QDateTime kRef(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// A record on the channel with one sample every step seconds for span seconds, all at rssi.
std::shared_ptr<SVNetwork> record(int channel, const QString& bssid, qint64 rssi, int span = 600, int step = 2,
                                  const QByteArray& elements = {})
{
    auto n = SVNetwork::initWithDictionary(scan(channel, elements, std::numeric_limits<qint64>::max(), bssid));
    // Samples run from span seconds before kRef to kRef in steps of step, so a span of 10 with a
    // step of 2 gives six samples.
    for (int t = span; t >= 0; t -= step)
        n->addDataPoint(SVDataPoint(rssi, -95, -1, -1, kRef.addSecs(-t)));
    return n;
}

QString bssid(int i)
{
    // The last two bytes of the BSSID are taken from i, so i = 300 gives 00:1B:63:00:01:2C, and
    // distinct values of i below 65536 give distinct BSSIDs.
    return QStringLiteral("00:1B:63:00:%1:%2").arg(i / 256, 2, 16, QLatin1Char('0')).arg(i % 256, 2, 16, QLatin1Char('0')).toUpper();
}

// Pins the view's clock to kRef, and also the reference time of views derived from
// SVSignalStrengthView.
template <typename View>
std::unique_ptr<View> makeView(int w = 1100, int h = 735)
{
    auto v = std::make_unique<View>();
    v->resize(w, h);
    if constexpr (std::is_base_of_v<SVSignalStrengthView, View>)
        v->setReferenceTime(kRef);
    v->setNowFunction([] { return kRef; });
    return v;
}

QImage render(QWidget& v)
{
    return v.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Reads a pixel at y-up coordinates truncated to whole pixels; y = 0 is the image's bottom row.
QColor pixelUp(const QImage& img, double x, double y)
{
    return img.pixelColor(int(x), img.height() - 1 - int(y));
}

// Each channel must lie within the tolerance on its own, and the default tolerance is 40.
bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Flips a y-up point to widget coordinates and sends a move with no button held.
void moveMouse(QWidget& v, QPointF upPoint)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(upPoint.x(), v.height() - upPoint.y()),
                  v.mapToGlobal(QPointF(upPoint.x(), v.height() - upPoint.y())), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&v, &e);
}

} // namespace

TEST(SignalStrengthView, DrawingOrderPutsHighlightedRecordsLast)
{
    auto view = makeView<SVSignalStrengthView>();
    auto weak = record(1, bssid(1), -80), strong = record(6, bssid(2), -40), mid = record(11, bssid(3), -60),
         picked = record(1, bssid(4), -70);
    picked->setUserHighlighted(true);
    view->setNetworks({strong, weak, picked, mid});
    ASSERT_EQ(view->networks().size(), 4);
    // The records are sorted weakest first (-80, -60, -40), and the highlighted record comes after
    // them all despite its -70, so it is drawn on top.
    EXPECT_EQ(view->networks()[0], weak);
    EXPECT_EQ(view->networks()[1], mid);
    EXPECT_EQ(view->networks()[2], strong);
    EXPECT_EQ(view->networks()[3], picked);
}

TEST(SignalStrengthView, PaintsLevelMarksAndLinesWhereTheyBelong)
{
    auto view = makeView<SVSignalStrengthView>();
    view->setUnits(1);
    auto n = record(6, bssid(1), -55);
    n->setColor(QColor(255, 0, 0));
    view->setNetworks({n});
    const QImage img = render(*view);
    const QRectF G = signalChartRect(QRectF(0, 0, 1100, 735));
    const double top = 73; // 10 % of the height
    // -55 dBm lies halfway up the level axis: the line is drawn there in the record's colour.
    const double y = G.y() + (G.height() - top) / 2;
    EXPECT_TRUE(near(pixelUp(img, G.x() + G.width() / 2, y), QColor(255, 0, 0), 60));
    // A point 20 above the line must not be red, so the colour belongs to the line alone.
    EXPECT_FALSE(near(pixelUp(img, G.x() + G.width() / 2, y + 20), QColor(255, 0, 0), 60));
    // The level labels left of the chart: -90 in red near the floor, -10 in green at the top.
    auto hasHue = [&](double cy, bool red) {
        for (int dx = -30; dx < 0; ++dx)
            for (int dy = -6; dy <= 6; ++dy) {
                const QColor c = pixelUp(img, G.x() + dx, cy + dy);
                if (red ? (c.red() > 150 && c.green() < 80) : (c.green() > 150 && c.red() < 80))
                    return true;
            }
        return false;
    };
    // d is one of nine steps of the level axis below its top margin. The -90 label is looked for
    // one step up and the -10 label nine steps up, each 3 below its step.
    const double d = (G.height() - top) / 9;
    EXPECT_TRUE(hasHue(G.y() + d - 3, true));
    EXPECT_TRUE(hasHue(G.y() + 9 * d - 3, false));
    // The top label is green only, not red.
    EXPECT_FALSE(hasHue(G.y() + 9 * d - 3, true));
}

TEST(SignalStrengthView, ACrowdedGraphDrawsEveryLineAtItsLevelInItsOrder)
{
    // Beyond the crowd size plain lines are blended straight into the image,
    // on several threads; they must land where the painter would put them.
    auto view = makeView<SVSignalStrengthView>();
    view->setUnits(1);
    SVSignalStrengthView::NetworkList list;
    // Levels run from -90 to -31, one per record, spread over channels 1 to 11. Record 30, at -60,
    // is red, with green neighbours at -61 and -59.
    for (int i = 0; i < 60; ++i) {
        auto n = record(1 + i % 11, bssid(i), -90 + i, 3600);
        n->setColor(QColor(0, 255, 0));
        list << n;
    }
    list[30]->setColor(QColor(255, 0, 0));
    // Records an hour long and a one-hour timescale make every line cross the whole chart.
    view->setTimescale(3600);
    view->setNetworks(list);
    const QImage img = render(*view);
    const QRectF G = signalChartRect(QRectF(0, 0, 1100, 735));
    const double h = G.height() - 73;
    // Maps a level to y: -100 is the chart's bottom and -10 the top of its level axis, so -60 lies
    // 40/90 of the way up, plus half a pixel.
    auto yOf = [&](int dBm) { return G.y() + h * (100 + dBm) / 90.0 + 0.5; };
    // The strongest red and green within a row of a level (a line can straddle two rows).
    auto peak = [&](double x, int dBm, bool red) {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = pixelUp(img, x, yOf(dBm) + dy);
            // Red minus green, or the reverse, measures how much one colour dominates the other in
            // a pixel.
            best = std::max(best, red ? c.red() - c.green() : c.green() - c.red());
        }
        return best;
    };
    for (double x : {G.x() + 10, G.x() + G.width() / 2, G.right() - 10}) {
        EXPECT_GT(peak(x, -60, true), 120) << x;
        EXPECT_GT(peak(x, -59, false), 80) << x;
        EXPECT_GT(peak(x, -61, false), 80) << x;
        // Between two lines the chart shows through.
        const QColor clear = pixelUp(img, x, G.y() + G.height() - 20);
        // The point halfway between the -60 and -59 lines must match a clear part of the chart
        // within 10 per channel.
        const QColor between = pixelUp(img, x, (yOf(-60) + yOf(-59)) / 2);
        EXPECT_TRUE(near(between, clear, 10)) << x << " " << qPrintable(between.name()) << " " << qPrintable(clear.name());
    }
}

TEST(SignalStrengthView, LinesKeepTheirWidthHoweverManyRecordsThereAre)
{
    // A flat green line among few records and in a crowd: its rows hold
    // two pixels' worth of its ink either way.
    for (int count : {5, 60}) {
        auto view = makeView<SVSignalStrengthView>();
        view->setUnits(1);
        SVSignalStrengthView::NetworkList list;
        for (int i = 0; i < count; ++i) {
            // Levels run from -92 upward, so record 2 is the green one, at -90.
            auto n = record(1 + i % 11, bssid(i), -92 + i, 600, 2);
            n->setColor(QColor(255, 0, 0));
            list << n;
        }
        list[2]->setColor(QColor(0, 255, 0));
        view->setNetworks(list);
        const QImage img = render(*view);
        const QRectF G = signalChartRect(QRectF(0, 0, 1100, 735));
        // -90 dBm lies 10/90 of the way up the level axis.
        const double y = G.y() + (G.height() - 73) * (100 - 90) / 90.0;
        const int clear = pixelUp(img, G.x() + G.width() / 2, G.y() + G.height() - 20).green();
        for (double x : {G.x() + G.width() / 2, G.right() - 40}) {
            double ink = 0;
            // Seven rows around the line add up the green that exceeds the chart's own green.
            for (int dy = -3; dy <= 3; ++dy)
                ink += std::max(0, pixelUp(img, x, y + dy).green() - clear);
            // Drawn at 0.8: a pixel's worth is 0.8 of the way from the chart to full green.
            EXPECT_NEAR(ink / (0.8 * (255 - clear)), 2.0, 0.3) << count << " records, x " << x;
        }
    }
}

TEST(SignalStrengthView, ViewsSmallerThanTheirMarginsDrawOnlyTheBackground)
{
    const QColor bg = SVThemeHelper::backgroundColorForChartView();
    auto signal = makeView<SVSignalStrengthView>(150, 40);
    signal->setNetworks({record(6, bssid(1), -55)});
    // A zero timescale is set as well, on a view already too small to draw anything.
    signal->setTimescale(0);
    auto spectrum = makeView<SVSpectrumView>(80, 60);
    spectrum->setNetworks({record(6, bssid(1), -55)});
    auto details = makeView<SVNetworkDetailsView>(90, 50);
    details->setNetwork(record(6, bssid(1), -55));
    // Every pixel must lie within 2 of the view background; the ASSERT stops at the first pixel
    // that doesn't and reports where it is.
    for (QWidget* v : std::initializer_list<QWidget*>{signal.get(), spectrum.get(), details.get()}) {
        const QImage img = render(*v);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_TRUE(near(img.pixelColor(x, y), bg, 2)) << x << "," << y;
    }
    // A zero span on a full-size view draws without dividing by zero.
    auto zero = makeView<SVSignalStrengthView>();
    zero->setTimescale(0);
    zero->setNetworks({record(6, bssid(1), -55)});
    EXPECT_FALSE(render(*zero).isNull());
}

TEST(SignalStrengthView, HoverPicksTheNearestSampleOfAHighlightedRecord)
{
    auto view = makeView<SVSignalStrengthView>();
    view->setUnits(1);
    view->show();
    auto n = record(6, bssid(1), -55);
    auto other = record(11, bssid(2), -55);
    view->setNetworks({n, other});
    render(*view);
    const QRectF G = signalChartRect(QRectF(0, 0, 1100, 735));
    const double y = G.y() + (G.height() - 73) / 2;
    // The right edge of the chart on the -55 line, where the newest sample lies.
    moveMouse(*view, QPointF(G.right() - 1, y));
    EXPECT_FALSE(view->hoverDataPoint()) << "no highlighted record, no bubble";

    n->setUserHighlighted(true);
    view->setNetworks({n, other});
    // Even 10 off the line, the hover finds the highlighted record's nearest sample, the one at
    // kRef, and not the unhighlighted record at the same level.
    moveMouse(*view, QPointF(G.right() - 1, y + 10));
    ASSERT_TRUE(view->hoverDataPoint());
    EXPECT_EQ(view->hoverDataPoint()->timestamp(), kRef);
    EXPECT_EQ(view->hoverNetwork(), n);
    render(*view); // the bubble draws

    // The record leaves the list: its sample goes with it.
    view->setNetworks({other});
    EXPECT_FALSE(view->hoverDataPoint());
    EXPECT_FALSE(view->hoverNetwork());
}

TEST(SignalStrengthView, AltKeyZoomAndDragData)
{
    auto view = makeView<SVSignalStrengthView>();
    auto& center = sv::NotificationCenter::defaultCenter();
    // The view follows Alt through the default notification centre, and posting AltKeyUp last
    // leaves Alt released.
    center.post(QStringLiteral("AltKeyDown"));
    EXPECT_TRUE(view->isAltKeyDown());
    center.post(QStringLiteral("AltKeyUp"));
    EXPECT_FALSE(view->isAltKeyDown());

    // Magnifying by 0.2 gives a span of 360 seconds, and two magnifications of -0.2 then give 300.
    view->magnifyWithMagnification(0.2);
    EXPECT_EQ(view->timescale(), 360);
    view->magnifyWithMagnification(-0.2);
    view->magnifyWithMagnification(-0.2);
    EXPECT_EQ(view->timescale(), 300);

    const QImage image = view->imageWithSubviews();
    QString file;
    // The image is written to a file, and its path is reported through file.
    std::unique_ptr<QMimeData> data(view->makeDragData(image, &file));
    EXPECT_TRUE(sv::isGraphDrag(data.get()));
    // Named by the user's own clock time.
    EXPECT_EQ(QFileInfo(file).fileName(), "skyvane_" + kRef.toLocalTime().toString("yyyyMMdd_HHmmss") + ".png");
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).dir().path(), sv::graphDragFolder());
    // Every format asked for gets its data, however often and in whatever order.
    for (int round = 0; round < 2; ++round) {
        // TIFF data must begin with the little-endian mark II*, and PNG data with the PNG
        // signature.
        EXPECT_TRUE(data->data("image/tiff").startsWith("II*"));
        EXPECT_TRUE(data->data("image/png").startsWith("\x89PNG"));
        ASSERT_EQ(data->urls().size(), 1);
        EXPECT_EQ(data->urls().front().toLocalFile(), file);
    }
    // The PNG must decode back to an image of the same size.
    EXPECT_EQ(QImage::fromData(data->data("image/png")).size(), image.size());
    // Nothing to write: no file is offered.
    std::unique_ptr<QMimeData> none(view->makeDragData(QImage(), &file));
    EXPECT_TRUE(file.isEmpty());
    EXPECT_FALSE(none->hasUrls());
    EXPECT_FALSE(sv::isGraphDrag(nullptr));
}

// Every run that drags, even only to cancel, made a folder of PNG files in
// the temporary folder and left it there.
TEST(SignalStrengthView, DragFilesGoWithTheirFolder)
{
    auto view = makeView<SVSignalStrengthView>();
    QString first, second;
    std::unique_ptr<QMimeData> a(view->makeDragData(view->imageWithSubviews(), &first));
    // One second later, so the second drag's file name, which holds the time to the second,
    // differs from the first's.
    view->setNowFunction([] { return kRef.addSecs(1); });
    std::unique_ptr<QMimeData> b(view->makeDragData(view->imageWithSubviews(), &second));
    ASSERT_TRUE(QFileInfo(first).isFile());
    ASSERT_TRUE(QFileInfo(second).isFile());
    const QString folder = QFileInfo(first).dir().path();
    // Both files share one folder whose name starts with skyvane-.
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("skyvane-"));

    sv::removeGraphDragFolder(); // what quitting does
    EXPECT_FALSE(QFileInfo::exists(folder));
    // A later drag of the same run gets a folder again.
    std::unique_ptr<QMimeData> c(view->makeDragData(view->imageWithSubviews(), &first));
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_EQ(QFileInfo(first).dir().path(), sv::graphDragFolder());
}

TEST(SpectrumView, DFSChannelsFollowTheSettingAndTheRecords)
{
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    // Hiding DFS channels is switched on here, and the test sets it back to false at its end.
    defaults.setBool(true, QStringLiteral("HideDFSChannels"));
    auto view = makeView<SVSpectrumView>();
    auto plain = record(36, bssid(1), -50, 10, 2, htOperation(36, 0, 0));
    view->setNetworks({plain});
    render(*view);
    EXPECT_TRUE(view->skipDFS());
    // With DFS channels hidden, the 2.4 GHz pane takes 0.6 of the spectrum chart's width, less 2.
    EXPECT_DOUBLE_EQ(view->lastPanes().pane24->width(), 0.6 * spectrumChartRect(QRectF(0, 0, 1100, 735)).width() - 2);

    // A 160 MHz block on 36 reaches into 52-64: the DFS channels come back.
    auto wide = record(36, bssid(2), -50, 10, 2,
                       htCapabilities(0x02, {0xFF}) + htOperation(36, 1, 0) + vhtCapabilities(0, 0xFE)
                           + vhtOperation(1, 42, 50));
    // The record must parse to a channel width of 4, or the rest of the test would mean nothing.
    ASSERT_EQ(wide->channelWidth(), 4);
    view->setNetworks({plain, wide});
    QImage img = render(*view);
    EXPECT_FALSE(view->skipDFS());

    // Label 100 is drawn in the DFS blue under the 5 GHz pane.
    const QRectF P = *view->lastPanes().pane5;
    const auto axis = axisSlots(P, slotTable5GHz(), false);
    // On the 5 GHz axis the slot index is the channel minus 32, so channel 100 is slot 68.
    const double x100 = axis[100 - 32].x;
    bool blue = false;
    // Searches 10 columns and 8 rows around the number's place, 19 under the pane.
    for (int dx = -10; dx <= 10; ++dx)
        for (int dy = -8; dy <= 8; ++dy) {
            const QColor c = pixelUp(img, x100 + dx, P.y() - 19 + dy);
            blue = blue || (c.blue() > 150 && c.red() < 90);
        }
    EXPECT_TRUE(blue);
    // Set back to false and written out rather than removed.
    defaults.setBool(false, QStringLiteral("HideDFSChannels"));
    defaults.synchronize();
}

TEST(SpectrumView, PanesAndShapes)
{
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    auto view = makeView<SVSpectrumView>();
    view->setUnits(1);
    // No records at all still gives both panes.
    view->setNetworks({});
    render(*view);
    EXPECT_TRUE(view->lastPanes().pane24 && view->lastPanes().pane5) << "both panes, even empty";

    // With HideChannelGraphs on and only a 2.4 GHz record, the 5 GHz pane is left out.
    defaults.setBool(true, QStringLiteral("HideChannelGraphs"));
    auto n = record(6, bssid(1), -55);
    n->setColor(QColor(0, 255, 0));
    n->setUserHighlighted(true);
    view->setNetworks({n});
    const QImage img = render(*view);
    ASSERT_TRUE(view->lastPanes().pane24);
    EXPECT_FALSE(view->lastPanes().pane5);
    const QRectF P = *view->lastPanes().pane24;
    // e->xC is the column at which the fill is sampled.
    const auto e = shapeExtent(P, slotTable2Dot4GHz(), false, 6, 6, 1);
    ASSERT_TRUE(e);
    // The highlighted shape is filled in its colour, up to about half the level axis.
    const double lv = spectrumLevel(-55, 1, P.height(), 73);
    EXPECT_TRUE(near(pixelUp(img, e->xC, P.y() + lv / 2), QColor(0, 255, 0), 110));
    // 30 above the shape's top there must be no green.
    EXPECT_FALSE(near(pixelUp(img, e->xC, P.y() + lv + 30), QColor(0, 255, 0), 110));
    defaults.setBool(false, QStringLiteral("HideChannelGraphs"));
    defaults.synchronize();
}

TEST(NetworkDetailsView, BarListsFollowTheSelectedNetwork)
{
    auto view = makeView<SVNetworkDetailsView>();
    SVSignalStrengthView::NetworkList all;
    auto selected = record(6, bssid(0), -60);
    all << selected;
    // 20 others with the same name, all on channel 6.
    for (int i = 1; i <= 20; ++i)
        all << record(i % 2 ? 6 : 44, bssid(i), -40 - i);
    view->setNetworks(all);
    view->setNetwork(selected);
    view->rebuildBarLists();
    // All 21 records share the empty name, but the list holds only 16 of them, with the selected
    // record first and its own band next.
    EXPECT_EQ(view->coSSIDNetworks().size(), 16);
    EXPECT_EQ(view->coSSIDCount(), 21);
    EXPECT_EQ(view->coSSIDNetworks().front(), selected);
    EXPECT_TRUE(view->coSSIDNetworks()[1]->is2Dot4GHz()) << "own band first";
    // Co-channel: the selected record and the ten others on channel 6.
    EXPECT_EQ(view->coChannelCount(), 11);
    EXPECT_EQ(view->coChannelNetworks().size(), 11);
    EXPECT_TRUE(view->willDrawCoSSID());

    // Alone on its channel and name: no bar chart.
    auto lone = record(11, QStringLiteral("00:1B:63:FF:FF:FF"), -50, 10, 2, ssid("lonely"));
    view->setNetworks({lone, selected});
    view->setNetwork(lone);
    view->rebuildBarLists();
    EXPECT_FALSE(view->willDrawCoSSID());
    EXPECT_FALSE(view->willDrawCoChannel());
}

TEST(NetworkDetailsView, BarsAndBubbleFollowThePointerBetweenDataTicks)
{
    // The bar charts are kept drawn between pointer moves: each move must
    // still show the bars and the bubble as they stand now.
    auto view = makeView<SVNetworkDetailsView>();
    view->setUnits(1);
    view->show();
    auto a = record(6, bssid(1), -50), b = record(6, bssid(2), -70);
    a->setColor(QColor(255, 0, 0));
    b->setColor(QColor(0, 0, 255));
    view->setNetworks({a, b});
    view->setNetwork(a);
    const QImage quiet = render(*view);
    ASSERT_TRUE(view->willDrawCoChannel());
    const QRectF R(0, 0, 1100, 735);
    const QRectF r = view->rectForCoChannelNetworksChart(R);
    // The bars are laid out for two records, and barB is 3 up inside the second bar.
    const BarLayout bars = barLayout(r, 2);
    const QPointF barB(bars.left[1] + bars.gap / 2, r.y() + 3);
    // A bar that is not hovered is drawn grey.
    const QColor grey = QColor::fromRgbF(0.333f, 0.333f, 0.333f);
    EXPECT_TRUE(near(pixelUp(quiet, barB.x(), barB.y()), grey, 30));

    moveMouse(*view, barB);
    EXPECT_TRUE(near(pixelUp(render(*view), barB.x(), barB.y()), QColor(0, 0, 255), 60)) << "the hovered bar in its colour";

    const QRectF H = view->rectForChart(R);
    const double x1 = H.x() + H.width() - 20, x2 = H.x() + H.width() - 220;
    // The bubble's line runs down the chart at its sample, a pixel or two
    // from the pointer.
    auto lineNear = [&](const QImage& img, double x) {
        for (int dx = -3; dx <= 3; ++dx)
            if (pixelUp(img, x + dx, H.y() + 5) != pixelUp(quiet, x + dx, H.y() + 5))
                return true;
        return false;
    };
    moveMouse(*view, QPointF(x1, H.y() + H.height() / 2));
    ASSERT_TRUE(view->hoverDataPoint());
    const QImage first = render(*view);
    EXPECT_TRUE(near(pixelUp(first, barB.x(), barB.y()), grey, 30)) << "back to grey";
    EXPECT_TRUE(lineNear(first, x1));

    moveMouse(*view, QPointF(x2, H.y() + H.height() / 2));
    const QImage second = render(*view);
    EXPECT_FALSE(lineNear(second, x1)) << "the old bubble is gone";
    EXPECT_TRUE(lineNear(second, x2));
    EXPECT_TRUE(near(pixelUp(second, barB.x(), barB.y()), grey, 30));
}

TEST(NetworkDetailsView, ClickOnABarPicksItsNetwork)
{
    auto view = makeView<SVNetworkDetailsView>();
    view->setUnits(1);
    view->show();
    auto a = record(6, bssid(1), -50), b = record(6, bssid(2), -70);
    view->setNetworks({a, b});
    view->setNetwork(a);
    render(*view);
    ASSERT_TRUE(view->willDrawCoChannel());
    QString picked;
    // Delivered on the posting thread, so picked is set before the click call returns.
    auto obs = sv::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("UserDidPickNetwork"),
        [&](const sv::Notification& n) { picked = n.userInfo.value(QStringLiteral("object")).toString(); },
        sv::NotificationCenter::Delivery::PostingThread);

    // The bars the drawing placed are the ones the pointer finds.
    const QRectF r = view->rectForCoChannelNetworksChart(QRectF(0, 0, 1100, 735));
    const BarLayout bars = barLayout(r, int(view->coChannelNetworks().size()));
    for (int i = 0; i < 2; ++i) {
        // A point 5 up from the chart's lower edge inside bar i; the click uses the same point
        // with y flipped to top-down coordinates.
        moveMouse(*view, QPointF(bars.left[size_t(i)] + bars.gap / 2, r.y() + 5));
        EXPECT_EQ(view->hoveredCoChannelIndex(), i);
        EXPECT_EQ(view->hoveredCoSSIDIndex(), -1);
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(bars.left[size_t(i)] + bars.gap / 2), int(735 - r.y() - 5)));
        EXPECT_EQ(picked, view->coChannelNetworks()[i]->bssid());
    }
    // Between the charts: nothing hovered, nothing posted.
    moveMouse(*view, QPointF(r.x() - 3, r.y() + 5));
    EXPECT_EQ(view->hoveredCoChannelIndex(), -1);
    picked.clear();
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(int(r.x() - 3), int(735 - r.y() - 5)));
    EXPECT_TRUE(picked.isEmpty());
    // The longest span reaches 8 hours.
    for (int i = 0; i < 20; ++i)
        view->magnifyWithMagnification(0.5);
    EXPECT_EQ(view->timescale(), 28800);
}
