// The details tab's layout, and the View menu and column options that
// decide which texts the graphs draw, in a real window.

#include "../model/Beacon.h"
#include "support/QStringPrinter.h"
#include "app/AppDelegate.h"
#include "app/SVInspectController.h"
#include "app/SVMainWindow.h"
#include "app/SVNetworkDetailsPane.h"
#include "app/WindowFixture.h"
#include "model/SVNetwork.h"
#include "platform/UserDefaults.h"
#include "views/SVElidingLabel.h"
#include "views/SVGraphGeometry.h"
#include "model/SVNetworkColumns.h"
#include "views/SVSignalStrengthView.h"
#include "views/SVSpectrumView.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace beacon;

namespace {

// A network from a channel-36 scan with the given SSID and an RSN element, plus one sample so the
// pane has values to show.
std::shared_ptr<SVNetwork> named(const QByteArray& name)
{
    auto n = SVNetwork::initWithDictionary(scan(36, ssid(name) + rsn({4}, {2}), 4));
    // The fixed UTC timestamp keeps the sample independent of the clock.
    n->addDataPoint(SVDataPoint(-60, -95, -1, -1, QDateTime(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC)));
    return n;
}

// Launches a real main window. Its destructor removes the two settings these tests change, so they
// do not carry into later tests.
struct Window {
    Window()
    {
        // Every alert is answered with the fixed code 1001, so no modal box waits for a user.
        SVAlert::setAutomaticResponder([](const SVAlert&) { return 1001; });
        app = sv::test::makeWindow();
        app->applicationWillFinishLaunching();
    }
    ~Window()
    {
        auto& defaults = sv::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QStringLiteral("DisplayAnnotations"));
        defaults.removeObjectForKey(QStringLiteral("ShowNetworkLabel"));
        sv::test::endWindow(app);
    }
    // Finds a menu action by object name among the menu bar's children; null when there is none.
    QAction* action(const QString& name) const { return app->window()->menuBar()->findChild<QAction*>(name); }
    std::unique_ptr<AppDelegate> app;
};

} // namespace

// A longer network name must not take width from the chart, and the label keeps the whole name
// even where it is drawn cut.
TEST(ChartLayout, TheLabelPanelKeepsItsWidthWhateverTheNetworkSays)
{
    SVNetworkDetailsPane pane;
    auto* chart = new QWidget;
    pane.setChartView(chart);
    pane.show();
    const auto plain = named("Office");
    const auto wordy = named("A name of thirty-two characters!");
    // At each width, the chart's width after a short name is compared with its width after the
    // 32-character name.
    for (int width : {744, 974, 1584}) {
        pane.resize(width, 360);
        pane.configure(plain, 1, false);
        // Events are processed so the layout settles before the chart is measured.
        QCoreApplication::processEvents();
        const int chartWidth = chart->width();
        pane.configure(wordy, 1, false);
        QCoreApplication::processEvents();
        EXPECT_EQ(chart->width(), chartWidth) << width;
        // The history keeps its room beside the bar charts' margins.
        EXPECT_GE(chart->width(), sv::graph::kMinHistoryWidth + 95) << width;
        // qobject_cast gives null when the label is missing or of another class, so the ASSERT
        // catches both.
        auto* label = qobject_cast<SVElidingLabel*>(pane.label(QStringLiteral("ssidLbl")));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "A name of thirty-two characters!") << width;
    }
    // Where the name is cut it is whole in the tooltip, as plain text.
    pane.resize(744, 360);
    // At 744 wide this name must be cut, and displayedText keeps the angle brackets literally
    // instead of rendering them.
    pane.configure(named("<b>cut</b> and a long tail here"), 1, false);
    QCoreApplication::processEvents();
    auto* label = qobject_cast<SVElidingLabel*>(pane.label(QStringLiteral("ssidLbl")));
    EXPECT_TRUE(label->isElided());
    EXPECT_EQ(label->displayedText(), "<b>cut</b> and a long tail here");
}

// At each usual pane width the chosen labels must show their values uncut, and the chart must keep
// at least its minimum width.
TEST(ChartLayout, TheValuesReadWholeAtTheUsualWindowSizes)
{
    SVNetworkDetailsPane pane;
    pane.setChartView(new QWidget);
    pane.show();
    // An 80 MHz WPA2 network with basic rates, at the levels of a survey.
    auto n = SVNetwork::initWithDictionary(
        scan(36,
             ssid("Harbour-Office-5G") + aRates() + htCapabilities(0x6E, {0xFF, 0xFF}) + htOperation(36, 1, 0)
                 + vhtOperation(1, 42, 0) + rsn({4}, {2}),
             4, QStringLiteral("98:9B:CB:5C:68:1A")));
    // Three samples, so both the current values and the averages have numbers to show.
    for (const qint64 level : {-100, -57, -63})
        n->addDataPoint(SVDataPoint(level, -100, -1, -1, QDateTime(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC)));
    const QStringList everyValue = {"ssidLbl", "bssidLbl", "bandLbl", "networkTypeLbl", "modeLbl",
                                    "signalQualityLbl", "rssiLbl", "noiseLbl", "snrLbl", "rssiAvgLbl",
                                    "noiseAvgLbl", "snrAvgLbl", "channelLbl", "widthLbl", "securityLbl",
                                    "encryptionLbl", "wpsLbl", "ratesLbl", "maxRateLbl", "beaconIntervalLbl"};
    // The five values that must stay whole even in the narrowest panes.
    const QStringList core = {"ssidLbl", "bssidLbl", "rssiLbl", "channelLbl", "securityLbl"};
    const int history = sv::graph::kMinHistoryWidth + 95;
    // At 560 only the core labels need be whole and the chart needs 100 pixels. At 744 the chart
    // needs the full history width, and from 974 every value is whole.
    struct Case {
        int paneWidth; // the tab pane of a window 760 (with the sidebar, without), 990 and 1600 wide
        QStringList whole;
        int chart; // the chart at least
    } cases[] = {
        {560, core, 100},
        {744, core, history},
        {974, everyValue, history},
        {1584, everyValue, history},
    };
    for (const Case& c : cases) {
        pane.resize(c.paneWidth, 360);
        // The pane is configured again after each resize so the labels are laid out for the new
        // width.
        pane.configure(n, 1, false);
        QCoreApplication::processEvents();
        for (const QString& name : c.whole) {
            auto* label = qobject_cast<SVElidingLabel*>(pane.label(name));
            // Failures are tagged with the pane width and the label name.
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.paneWidth).arg(name).toStdString());
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->text().isEmpty());
            EXPECT_FALSE(label->isElided()) << label->text().toStdString();
        }
        EXPECT_GE(pane.chartView()->width(), c.chart) << c.paneWidth;
    }
}

// The Show Network Labels menu item flips its stored setting, and the spectrum's drawing changes
// with it and back.
TEST(ChartLayout, ShowNetworkLabelsSwitchesTheSpectrumsLabels)
{
    Window w;
    ASSERT_TRUE(sv::test::waitForShownLists(1));
    QAction* labels = w.action(QStringLiteral("showNetworkLabelMenuItem"));
    ASSERT_NE(labels, nullptr);
    EXPECT_TRUE(labels->isCheckable());
    EXPECT_TRUE(labels->isChecked()); // the setting is on by default
    // The scan is stopped so the compared images can differ only by the labels, not by new
    // samples.
    w.app->doStop();
    w.app->selectGraph(SVMainWindow::SpectrumTab);
    QCoreApplication::processEvents();
    auto* spectrum = w.app->spectrumView();
    const QImage on = spectrum->grab().toImage();

    // Triggering the checkable action turns the stored setting off.
    labels->trigger();
    EXPECT_FALSE(sv::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("ShowNetworkLabel")));
    EXPECT_FALSE(labels->isChecked());
    QCoreApplication::processEvents();
    EXPECT_NE(spectrum->grab().toImage(), on) << "the labels went";

    labels->trigger();
    EXPECT_TRUE(sv::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("ShowNetworkLabel")));
    EXPECT_TRUE(labels->isChecked());
    QCoreApplication::processEvents();
    // Equal to the first grab, so the labels were the only change.
    EXPECT_EQ(spectrum->grab().toImage(), on) << "the labels came back";
}

// Device names and annotations show on both graphs exactly when their columns are shown, and
// annotations also need the option to be on.
TEST(ChartLayout, ColumnsAndTheAnnotationsOptionReachBothGraphs)
{
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    // Set before the window is made, so start-up reads the option as on.
    defaults.setBool(true, QStringLiteral("DisplayAnnotations"));
    Window w;
    QHeaderView* header = w.app->networksView()->header();
    const int device = networkColumnIndex(QStringLiteral("DEVICE_NAME"));
    const int notes = networkColumnIndex(QStringLiteral("ANNOTATIONS"));
    ASSERT_GE(device, 0);
    ASSERT_GE(notes, 0);
    SVGraphCanvas* graphs[] = {w.app->ssView(), w.app->spectrumView()};
    // At start-up the graphs follow the columns as restored.
    for (SVGraphCanvas* g : graphs) {
        EXPECT_EQ(g->displayDeviceName(), !header->isSectionHidden(device));
        EXPECT_EQ(g->displayAnnotations(), !header->isSectionHidden(notes));
    }
    // Hiding the annotations column first gives the steps a known starting state.
    sv::test::setColumnShown(*w.app, QStringLiteral("ANNOTATIONS"), false);
    // Each step sets the option and shows or hides one column, then expects both graphs' flags.
    // The last step shows that a shown column without the option keeps annotations off.
    struct Step {
        const char* what;
        const char* column;
        bool hidden;
        bool option;
        bool deviceNames, annotations;
    } steps[] = {
        {"device names shown", "DEVICE_NAME", false, true, true, false},
        {"annotations shown", "ANNOTATIONS", false, true, true, true},
        {"device names hidden", "DEVICE_NAME", true, true, false, true},
        {"device names back", "DEVICE_NAME", false, true, true, true},
        {"annotations hidden", "ANNOTATIONS", true, true, true, false},
        {"annotations shown again", "ANNOTATIONS", false, true, true, true},
        {"annotations kept out of the graphs", "ANNOTATIONS", false, false, true, false},
    };
    for (const Step& s : steps) {
        // The option is set before the column in every step.
        sv::test::setDisplayAnnotationsOption(*w.app, s.option);
        sv::test::setColumnShown(*w.app, QLatin1String(s.column), !s.hidden);
        for (SVGraphCanvas* g : graphs) {
            EXPECT_EQ(g->displayDeviceName(), s.deviceNames) << s.what;
            EXPECT_EQ(g->displayAnnotations(), s.annotations) << s.what;
        }
    }
}
