/*
 * Tests the functions behind the network table's cells: each column's text in either unit, the
 * "seen" wording, level bar geometry and colour, layout of text-and-image and image-and-text
 * cells, and the dressing (colours, padlock, weight, background, level bar) chosen for a row in a
 * given state. Most tests are tables of cases run in one loop, streaming the case's column or name
 * so a failure says which row of the table broke. The last test draws the image-and-text delegate
 * in a real tree view and reads its pixels back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FakeRow.h"
#include "views/SVNetworkCellDressing.h"
#include "model/SVNetworkCellText.h"
#include "views/SVTableCells.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTreeView>

#include "views/SVImageAndTextDelegate.h"

namespace {

// Turns a QString into std::string so EXPECT_EQ compares and prints plain text in failure
// messages.
std::string str(const QString& s)
{
    return s.toStdString();
}

} // namespace

TEST(NetworkCellText, ValuesInBothUnits)
{
    // The base row every case starts from; with rssi -70 and noise -95 the SNR column reads 25 dB,
    // the difference of the two.
    FakeRow row;
    row.rssi = -70;
    row.noise = -95;
    struct Case {
        const char* column;
        int units;
        // Optional change to the copied row; an empty function leaves the base row as it is.
        std::function<void(FakeRow&)> set;
        QString expected;
    } cases[] = {
        {"RSSI", 0, {}, "50%"},
        {"RSSI", 1, {}, "-70"},
        {"RSSI", 0, [](FakeRow& r) { r.rssi = -120; }, "0%"},
        {"RSSI", 0, [](FakeRow& r) { r.rssi = -95; }, "1%"},
        {"RSSI_MAX", 0, [](FakeRow& r) { r.rssiMax = -20; }, "100%"},
        {"NOISE", 1, {}, "-95"},
        {"NOISE_MIN", 0, [](FakeRow& r) { r.noiseMin = -120; }, "0%"},
        {"SNR", 0, {}, "25 dB"},
        {"SNR_MIN", 1, {}, "15 dB"},
        {"CHANNEL_UTILIZATION", 0, {}, "40%"},
        {"CHANNEL_UTILIZATION", 0, [](FakeRow& r) { r.utilization = -1; }, ""},
        {"STREAMS", 0, {}, "2"},
        {"STREAMS", 0, [](FakeRow& r) { r.streams = "0"; }, ""},
        {"BEACON_INT", 0, [](FakeRow& r) { r.beaconInterval = "102.4"; }, "102.4 ms"},
        {"BEACON_INT", 0, [](FakeRow& r) { r.beaconInterval = ""; }, ""},
        {"MIN_RATE", 0, [](FakeRow& r) { r.minRate = "5.5"; }, "5.5 Mbps"},
        {"MAX_RATE", 0, [](FakeRow& r) { r.maxRate = ""; }, ""},
        {"BASIC_RATES", 0, {}, "1, 2 Mbps"},
        {"BASIC_RATES", 0, [](FakeRow& r) { r.basicRates = ""; }, ""},
        {"CENTER_FREQUENCY", 0, {}, "2437 MHz"},
        {"SSID", 0, {}, "home"},
        {"SECURITY_MODE", 0, {}, "WPA2 Personal"},
        {"IS_USER_HIDDEN", 0, {}, ""},
        {"NOT_A_COLUMN", 0, {}, ""},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so one case's change never leaks into the next.
        FakeRow r = row;
        if (c.set)
            c.set(r);
        // Units 0 gives percentages and 1 gives the raw figure: RSSI -70 reads "50%" in one and
        // "-70" in the other.
        EXPECT_EQ(str(networkCellText(r, c.column, {c.units, true})), str(c.expected)) << c.column;
    }
    // Only the shape is checked: year/month/day, then 12-hour time with AM or PM.
    const QRegularExpression dated(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (AM|PM)$)");
    EXPECT_TRUE(dated.match(networkCellText(row, "FIRST_SEEN", {})).hasMatch())
        << str(networkCellText(row, "FIRST_SEEN", {}));
    // An invalid first-seen date gives empty text rather than a malformed date.
    row.firstSeen = QDateTime();
    EXPECT_EQ(networkCellText(row, "FIRST_SEEN", {}), "");
}

// The table pins the wording's steps: within the latest scan under a second is "Just now", 7 s
// reads "5 sec ago", 58 s "55 sec ago", 60 s switches to minutes and 3600 s to hours (spelled "1
// hours ago"). A row not in the latest scan never reads "Just now".
TEST(NetworkCellText, SeenWhileScanningAndAfter)
{
    const QDateTime lastSeen = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case {
        double elapsed;
        bool inLatestScan;
        const char* expected;
    } cases[] = {
        {0, true, "Just now"},     {0.4, true, "Just now"},    {0, false, "2 sec ago"},
        {1.5, true, "2 sec ago"},  {3, true, "2 sec ago"},     {7, true, "5 sec ago"},
        {58, true, "55 sec ago"},  {60, true, "1 min ago"},    {125, true, "2 min ago"},
        {3598, true, "59 min ago"}, {3600, true, "1 hours ago"}, {7300, true, "2 hours ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(seenText(c.elapsed, c.inLatestScan, true, lastSeen)), c.expected) << c.elapsed;
    // With no elapsed time there is nothing to show.
    EXPECT_EQ(seenText(std::nullopt, true, true, lastSeen), "");

    // After the scan stops: the last-seen date, whatever the elapsed time.
    const QString date = seenText(125, true, false, lastSeen);
    EXPECT_FALSE(date.contains("ago"));
    // 1,700,000,000 seconds after the epoch falls in 2023 in every time zone, so the year is a
    // stable check.
    EXPECT_TRUE(date.contains("2023")) << str(date);
}

TEST(TableCells, LevelBarGeometryAndColour)
{
    SVLevelBar bar;
    bar.barLevel = 50;
    bar.barLevelMax = 80;
    // A 105-wide cell: level 50 gives a bar 50 wide, the lighter part runs from 50 up to the
    // maximum 80, and the 20-high cell puts the bar at y 3, 13 high. The outline sits a quarter
    // point outside the bar on each side, half of a 0.5 pen.
    const SVLevelBarGeometry g = levelBarGeometry(QRectF(0, 0, 105, 20), bar);
    EXPECT_TRUE(g.drawn);
    EXPECT_EQ(g.bar, QRectF(0, 3, 50, 13));
    EXPECT_EQ(g.lighter, QRectF(50, 3, 30, 13));
    EXPECT_EQ(g.outline, QRectF(-0.25, 2.75, 100.5, 13.5));

    bar.barIndent = 10;
    bar.barLevelMax = 20; // below the level: no lighter part
    // The indent shifts the bar right by 10 from the cell's own left edge of 5, to 15; y 40 plus 3
    // gives 43.
    const SVLevelBarGeometry indented = levelBarGeometry(QRectF(5, 40, 115, 20), bar);
    EXPECT_EQ(indented.bar, QRectF(15, 43, 50, 13));
    EXPECT_TRUE(indented.lighter.isNull());

    bar.barLevel = 0;
    const SVLevelBarGeometry empty = levelBarGeometry(QRectF(0, 0, 105, 20), bar);
    // Level 0 still counts as drawn: an empty bar inside a visible outline.
    EXPECT_TRUE(empty.drawn);
    EXPECT_EQ(empty.bar.width(), 0);
    EXPECT_GT(empty.outline.width(), 0);
    bar.barLevel = -1;
    // A negative level means no bar at all.
    EXPECT_FALSE(levelBarGeometry(QRectF(0, 0, 105, 20), bar).drawn);

    bar.barColor = Qt::red;
    bar.barAlpha = 0;
    EXPECT_EQ(levelBarColor(bar, false, false), QColor(Qt::red)); // alpha 0 reads as opaque
    bar.barAlpha = 0.5;
    EXPECT_NEAR(levelBarColor(bar, false, false).alphaF(), 0.5, 0.01);
    struct Case {
        bool grey, highlighted, active;
        QColor rgb;
        float alpha;
    } cases[] = {
        {true, true, true, Qt::white, 0.3f},   {true, true, false, Qt::darkGray, 0.3f},
        {true, false, true, Qt::lightGray, 0.5f}, {false, true, true, Qt::cyan, 0.7f},
        {false, true, false, Qt::darkGray, 0.5f},
    };
    for (const Case& c : cases) {
        bar.isGrayedOut = c.grey;
        const QColor colour = levelBarColor(bar, c.highlighted, c.active);
        // Greyed, highlighted and active states each force a fixed colour and alpha, whatever the
        // bar's own colour.
        EXPECT_EQ(colour.rgb(), c.rgb.rgb()) << c.grey << c.highlighted << c.active;
        EXPECT_NEAR(colour.alphaF(), c.alpha, 0.01);
    }
    // 50 yields a width of 110, while 150 yields 200, the second argument.
    EXPECT_EQ(levelIndicatorCellWidth(50, 200), 110);
    EXPECT_EQ(levelIndicatorCellWidth(150, 200), 200);
}

// Compares drawLevelBarOutline with what a 0.5-wide QPen draws for the same rectangle, over
// several device-pixel ratios, colours and outlines, including a zero-height one and one under a
// point wide.
TEST(TableCells, LevelBarOutlineIsThePensOwn)
{
    // The pen's drawing, pixel for pixel, at whole device-pixel ratios; at
    // fractional ones a translucent colour may blend one level apart. (Where
    // the image's edge cuts an outline, the pen blends one corner twice.)
    const auto drawn = [](double ratio, const QRectF& r, const QColor& c, bool byPen) {
        // The image has ratio times as many pixels, and setDevicePixelRatio keeps the painter's
        // coordinates at 40 by 30 logical points.
        QImage image(int(40 * ratio), int(30 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter p(&image);
        // An origin off the pixel grid, so rounding in both drawings is exercised.
        p.translate(0.3, 0.6);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (byPen) {
            p.setPen(QPen(c, 0.5));
            p.drawRect(r);
        } else {
            drawLevelBarOutline(p, r, c);
        }
        return image;
    };
    const QColor colours[] = {QColor(200, 80, 20), QColor::fromRgbF(0, 1, 1, 0.7f), QColor::fromRgbF(0.5, 0.5, 0.5, 0.5f),
                              QColor(30, 140, 250, 200)};
    const QRectF outlines[] = {{0.75, 2.75, 30.5, 13.5}, {3.25, 1.75, 20.25, 9.5}, {1, 2, 2, 2}, {2.5, 3, 0.75, 14}, {1, 1, 9, 0}};
    for (const double ratio : {1.0, 1.25, 1.5, 2.0})
        for (const QColor& c : colours)
            for (const QRectF& r : outlines) {
                SCOPED_TRACE(QStringLiteral("ratio %1, colour %2, outline %3,%4 %5x%6")
                                 .arg(ratio).arg(c.name(QColor::HexArgb)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                 .toStdString());
                // Both images start white and are opaque, so comparing red, green and blue alone
                // covers the whole difference.
                const QImage pen = drawn(ratio, r, c, true), fills = drawn(ratio, r, c, false);
                int apart = 0;
                for (int y = 0; y < pen.height(); ++y)
                    for (int x = 0; x < pen.width(); ++x) {
                        const QRgb a = pen.pixel(x, y), b = fills.pixel(x, y);
                        apart = std::max({apart, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                    }
                // Whole ratios must match exactly; fractional ones may differ by one level per
                // channel.
                EXPECT_LE(apart, ratio == std::floor(ratio) ? 0 : 1);
            }
}

TEST(TableCells, TextAndImageAndImageAndTextLayout)
{
    // A 12-by-12 image in a 200-by-20 cell: the image area is 17 wide at the right, leaving 183
    // for the text, and the image starts 2 in from that area and (20 - 12) / 2 = 4 down.
    const SVTextAndImageGeometry padlock = textAndImageGeometry(QRectF(0, 0, 200, 20), QSizeF(12, 12));
    EXPECT_EQ(padlock.text, QRectF(0, 0, 183, 20));
    EXPECT_EQ(padlock.imageArea, QRectF(183, 0, 17, 20));
    EXPECT_EQ(padlock.imageOrigin, QPointF(185, 4));
    EXPECT_EQ(textAndImageGeometry(QRectF(0, 0, 200, 20), QSizeF()).text, QRectF(0, 0, 200, 20));
    // Width grows by the same 17 for an image; with no image it stays 100.
    EXPECT_EQ(textAndImageCellWidth(100, QSizeF(12, 12), 300), 117);
    EXPECT_EQ(textAndImageCellWidth(100, QSizeF(), 300), 100);

    EXPECT_TRUE(isGroupCell(false, "NETWORKS"));
    EXPECT_FALSE(isGroupCell(true, "home"));
    EXPECT_FALSE(isGroupCell(false, ""));
    // The title starts 8 in without an image and 24 with a 16-wide one, exactly the image's width
    // further right.
    EXPECT_EQ(imageAndTextTitleRect(QRectF(0, 0, 100, 20), QSizeF(16, 16)), QRectF(24, 2, 81, 16));
    EXPECT_EQ(imageAndTextTitleRect(QRectF(0, 0, 100, 20), QSizeF()), QRectF(8, 2, 97, 16));

    // Margins wider than the cell leave no room for the title.
    EXPECT_EQ(imageAndTextGeometry(QRectF(0, 0, 30, 20), 20, 20, QSizeF(), false, 14).title.width(), 0);
    // A group heading is centred vertically.
    const SVImageAndTextGeometry group = imageAndTextGeometry(QRectF(0, 10, 100, 20), 0, 0, QSizeF(), true, 14);
    // A 14-high heading in a 20-high cell at y 10 is centred: 10 + (20 - 14) / 2 = 13.
    EXPECT_EQ(group.title, QRectF(5, 13, 100, 14));
    const SVImageAndTextGeometry item = imageAndTextGeometry(QRectF(0, 0, 100, 20), 4, 2, QSizeF(16, 16), false, 14);
    // Left margin 4 plus 3 puts the image at x 7, and (20 - 16) / 2 gives y 2; the title then
    // starts at 25.
    EXPECT_EQ(item.imageOrigin, QPointF(7, 2));
    EXPECT_EQ(item.title, QRectF(25, 0, 78, 20));
    // 50 plus the 16-wide image plus 3 gives 69.
    EXPECT_EQ(imageAndTextCellWidth(50, QSizeF(16, 16)), 69);
}

TEST(NetworkCellDressing, RowsColumnsAndStates)
{
    // Each palette entry gets its own grey, so a colour in the results names exactly which entry
    // was picked.
    SVNetworkCellPalette p = networkCellPaletteFromTheme();
    p.textColorForNetwork = QColor(1, 1, 1);
    p.textColorForNetworkAssociated = QColor(2, 2, 2);
    p.textColorForNetworkNotFound = QColor(3, 3, 3);
    p.controlTextColor = QColor(4, 4, 4);
    p.textColorForNetworkCollection = QColor(5, 5, 5);
    p.textColorForNetworkCollectionNotFound = QColor(6, 6, 6);
    p.textColorForMultipleValuesPlaceholder = QColor(7, 7, 7);
    const QColor white(Qt::white);

    SVNetworkRowInfo closed;
    closed.rssi = -60;
    closed.rssiLast = -70;
    closed.rssiMax = -20;
    closed.snrPerc = 40;
    closed.snrPercMax = 60;
    closed.isOpen = false;
    closed.color = Qt::green;
    SVNetworkRowInfo missing = closed;
    // An RSSI of -120 makes the row count as not found while scanning.
    missing.rssi = -120;

    SVNetworkCellState plain;
    plain.scanning = true;
    SVNetworkCellState selected = plain;
    selected.rowSelected = selected.cellHighlighted = selected.tableIsFirstResponder = true;
    SVNetworkCellState selectedUnfocused = selected;
    selectedUnfocused.tableIsFirstResponder = false;
    SVNetworkCellState editing = selected;
    editing.editing = true;
    SVNetworkCellState stopped = plain;
    stopped.scanning = false;

    struct Case {
        const char* name;
        const char* column;
        SVNetworkRowInfo row;
        SVNetworkCellState state;
        QColor text;
        SVPadlock padlock;
    } cases[] = {
        {"plain", "SSID", closed, plain, p.textColorForNetwork, SVPadlock::Normal},
        {"missing", "SSID", missing, plain, p.textColorForNetworkNotFound, SVPadlock::NoData},
        {"missing, not scanning", "SSID", missing, stopped, p.textColorForNetwork, SVPadlock::Normal},
        {"selected", "SSID", closed, selected, white, SVPadlock::Highlighted},
        {"selected, unfocused", "SSID", closed, selectedUnfocused, p.textColorForNetwork,
         SVPadlock::AlternateHighlighted},
        {"missing, selected", "SSID", missing, selected, white, SVPadlock::Highlighted},
        {"missing, selected, unfocused", "VENDOR", missing, selectedUnfocused, p.textColorForNetworkNotFound,
         SVPadlock::None},
        {"editing, other column", "VENDOR", closed, editing, white, SVPadlock::None},
        {"editing, annotations", "ANNOTATIONS", closed, editing, p.controlTextColor, SVPadlock::None},
        {"missing, editing", "VENDOR", missing, editing, p.controlTextColor, SVPadlock::None},
    };
    for (const Case& c : cases) {
        // The padlock shows only in the SSID column: the same missing, unfocused row in VENDOR has
        // none. While editing, the annotations column, and every column of a missing row, take the
        // control text colour.
        const SVNetworkCellDressing d = dressNetworkCell(c.column, "x", c.row, c.state, p);
        EXPECT_EQ(d.textColor, c.text) << c.name;
        EXPECT_EQ(d.padlock, c.padlock) << c.name;
        EXPECT_FALSE(d.bold || d.italic) << c.name;
    }

    SVNetworkRowInfo open = closed;
    open.isOpen = true;
    // An open network never gets a padlock.
    EXPECT_EQ(dressNetworkCell("SSID", "x", open, plain, p).padlock, SVPadlock::None);

    // Hidden SSIDs are italic there only; an associated network is bold and,
    // while not selected, in its own colour.
    SVNetworkRowInfo hidden = closed;
    hidden.isHidden = true;
    EXPECT_TRUE(dressNetworkCell("SSID", "x", hidden, plain, p).italic);
    EXPECT_FALSE(dressNetworkCell("BSSID", "x", hidden, plain, p).italic);
    SVNetworkRowInfo associated = closed;
    associated.isAssociated = true;
    const SVNetworkCellDressing a = dressNetworkCell("BSSID", "x", associated, plain, p);
    EXPECT_TRUE(a.bold);
    EXPECT_EQ(a.textColor, p.textColorForNetworkAssociated);
    EXPECT_EQ(dressNetworkCell("BSSID", "x", associated, selected, p).textColor, white);

    // The swatch column shows the colour and never the selection; a column
    // the filter matched is tinted.
    const SVNetworkCellDressing swatch = dressNetworkCell("IS_USER_HIDDEN", "", closed, selected, p);
    // The swatch column shows the row's own colour even on a selected row and never draws the
    // selection.
    EXPECT_EQ(swatch.background, QColor(Qt::green));
    EXPECT_FALSE(swatch.highlighted);
    SVNetworkCellState filtered = plain;
    filtered.columnFiltered = true;
    EXPECT_EQ(dressNetworkCell("VENDOR", "x", closed, filtered, p).background, p.backgroundColorForFilteredCell);
    // Without a filter match there is no background at all.
    EXPECT_FALSE(dressNetworkCell("VENDOR", "x", closed, plain, p).background);
}

TEST(NetworkCellDressing, LevelBars)
{
    SVNetworkCellPalette p = networkCellPaletteFromTheme();
    SVNetworkRowInfo r;
    r.rssi = r.rssiLast = -70;
    r.rssiMax = -20;
    r.noiseLast = r.noiseMax = -120;
    r.snrPerc = 40;
    r.snrPercMax = 60;
    SVNetworkCellState s;
    s.scanning = true;
    s.fontSize = 11;

    struct Case {
        const char* column;
        int units;
        qint64 level, max, indent;
        double alpha;
    } cases[] = {
        {"RSSI", 0, 50, 100, 36, 0.7}, {"RSSI", 1, 50, 100, 30, 0.7}, {"NOISE", 0, 0, 0, 36, 0.5},
        {"SNR", 0, 40, 60, 44, 0.5},   {"CHANNEL_UTILIZATION", 0, -1, -1, 32, 0.6},
    };
    for (const Case& c : cases) {
        s.units = c.units;
        // At font size 11 the indents differ by column and unit: 36 for RSSI in percent, 30 in raw
        // units, 44 for SNR. Noise at -120 gives a level and maximum of 0; unknown utilization
        // passes -1 through, which the geometry draws as no bar.
        const SVNetworkCellDressing d = dressNetworkCell(c.column, "", r, s, p);
        ASSERT_TRUE(d.levelBar) << c.column;
        EXPECT_EQ(d.levelBar->barLevel, c.level) << c.column;
        EXPECT_EQ(d.levelBar->barLevelMax, c.max) << c.column;
        EXPECT_EQ(d.levelBar->barIndent, c.indent) << c.column;
        EXPECT_DOUBLE_EQ(d.levelBar->barAlpha, c.alpha) << c.column;
        EXPECT_FALSE(d.levelBar->isGrayedOut);
    }
    // Not every numeric column has a bar; RSSI_AVG has none.
    EXPECT_FALSE(dressNetworkCell("RSSI_AVG", "", r, s, p).levelBar);
    s.fontSize = 9.5; // the indent is cut to whole points
    // At 9.5 points the SNR indent is 41, where 11 points gave 44.
    EXPECT_EQ(dressNetworkCell("SNR", "", r, s, p).levelBar->barIndent, 41);
    r.rssi = -120;
    // A not-found RSSI of -120 greys the bar out.
    EXPECT_TRUE(dressNetworkCell("RSSI", "", r, s, p).levelBar->isGrayedOut);
    r.channelUtilization = 30;
    r.channelUtilizationMax = 70;
    // The bar's maximum is the row's own utilization maximum.
    EXPECT_EQ(dressNetworkCell("CHANNEL_UTILIZATION", "", r, s, p).levelBar->barLevelMax, 70);
}

TEST(NetworkCellDressing, GroupRows)
{
    SVNetworkCellPalette p = networkCellPaletteFromTheme();
    p.textColorForNetworkCollection = QColor(5, 5, 5);
    p.textColorForNetworkCollectionNotFound = QColor(6, 6, 6);
    p.textColorForMultipleValuesPlaceholder = QColor(7, 7, 7);
    SVNetworkRowInfo g;
    g.isGroup = true;
    g.rssi = -60;
    g.isAssociated = true;
    SVNetworkCellState s;
    // A group's SSID cell uses the placeholder colour when its text is the multiple-values marker,
    // and the collection colour otherwise.
    EXPECT_EQ(dressNetworkCell("SSID", "<Multiple values>", g, s, p).textColor, p.textColorForMultipleValuesPlaceholder);
    EXPECT_EQ(dressNetworkCell("SSID", "home", g, s, p).textColor, p.textColorForNetworkCollection);
    // An associated group is bold in BSSID but not in SSID.
    EXPECT_TRUE(dressNetworkCell("BSSID", "x", g, s, p).bold);
    EXPECT_FALSE(dressNetworkCell("SSID", "x", g, s, p).bold);
    g.rssi = -120;
    // With no signal the group takes the collection's not-found colour.
    EXPECT_EQ(dressNetworkCell("SSID", "home", g, s, p).textColor, p.textColorForNetworkCollectionNotFound);
    s.rowSelected = s.cellHighlighted = s.tableIsFirstResponder = true;
    EXPECT_EQ(dressNetworkCell("SSID", "home", g, s, p).textColor, QColor(Qt::white));
    const SVNetworkCellDressing swatch = dressNetworkCell("IS_USER_HIDDEN", "", g, s, p);
    EXPECT_FALSE(swatch.highlighted);
    // On a group row the swatch column has neither background nor highlight, unlike an ordinary
    // row's green.
    EXPECT_FALSE(swatch.background);
}

TEST(ImageAndTextDelegate, ImageLeftOfTitleAndCentredHeadings)
{
    QStandardItemModel model;
    QPixmap dot(12, 12);
    dot.fill(QColor(0, 160, 0));
    auto* heading = new QStandardItem("NETWORK NAME");
    auto* item = new QStandardItem(QIcon(dot), "home");
    model.appendRow(heading);
    model.appendRow(item);
    QTreeView view;
    SVImageAndTextDelegate delegate;
    delegate.setLeftMargin(4);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setRootIsDecorated(false);
    view.setHeaderHidden(true);
    view.resize(200, 100);
    view.show();
    // The viewport is drawn offscreen and read back, so the checks below test real painted pixels.
    const QImage image = view.viewport()->grab().toImage();

    // The image sits 3 points past the left margin, vertically centred.
    const QRect row = view.visualRect(model.index(1, 0));
    // Left margin 4, plus 3, plus half the 12-wide dot lands on the dot's centre.
    const QColor green = image.pixelColor(row.left() + 4 + 3 + 6, row.center().y());
    EXPECT_EQ(green.rgb(), QColor(0, 160, 0).rgb());
    // The heading has no image: nothing green in its row.
    const QRect head = view.visualRect(model.index(0, 0));
    // The same spot in the heading row must not be the dot's green.
    EXPECT_NE(image.pixelColor(head.left() + 13, head.center().y()).rgb(), QColor(0, 160, 0).rgb());
    // An image-and-text row asks for more width than height.
    EXPECT_GT(delegate.sizeHint(QStyleOptionViewItem(), model.index(1, 0)).width(),
              delegate.sizeHint(QStyleOptionViewItem(), model.index(1, 0)).height());
}
