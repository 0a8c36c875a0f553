/*
 * End-to-end tests of the main window, run through AppDelegate on a simulated scenario. The Window
 * fixture sets the automatic alert responder, builds and launches the application, and ends it
 * when destroyed. Its helpers read and set the networks table's selection by BSSID. Most tests
 * first wait for a number of shown lists, which the engine delivers from its own thread. Many then
 * stop scanning so the rows stay put before they check filters, selection, editors, the sidebar,
 * the splitter or the footer. The settings store and the notification center are process-wide, so
 * tests that set keys remove them again.
 */
#include "app/AppDelegate.h"
#include "app/WindowFixture.h"
#include "app/SVAlert.h"
#include "app/SVMainWindow.h"
#include "app/SVScanSession.h"
#include "elements/SVInfoElement.h"
#include "model/SVActiveScanEngine.h"
#include "model/SVDataPoint.h"
#include "model/SVDocument.h"
#include "model/SVNetwork.h"
#include "model/SVVendorDatabaseHelper.h"
#include "platform/Clock.h"
#include "platform/FileWriter.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "platform/wlan/CWError.h"
#include "platform/wlan/CWInterface.h"
#include "model/SVNetworkColumns.h"
#include "views/SVNetworksTableModel.h"

#include "views/SVOutlineViews.h"
#include "views/SVSideViewModel.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QHelpEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Upper bound, in milliseconds, for the QTest::qWaitFor waits on events that come from the scan
// engine or from deferred work in the event loop.
constexpr int kEventBoundMs = 60000;

// A left-button event with its own timestamp, so that two clicks make one
// double-click whatever time the test spends between them.
void sendMouse(QWidget* to, QEvent::Type type, QPoint at, quint64 time)
{
    // A release reports no buttons still held, while a press or double-click reports the left
    // button as down, as a real mouse would.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    // The double-click interval is judged on these timestamps rather than on the wall clock, so
    // the caller's times decide whether two presses pair up.
    e.setTimestamp(time);
    QApplication::sendEvent(to, &e);
}

// The window on the shipped scenario, scanning on a clock that does not wait.
struct Window {
    // By default every alert is answered with 1001. In the Wi-Fi-off case that leaves the radio
    // off, as WiFiOffAlert shows.
    explicit Window(std::function<int(const SVAlert&)> responder = [](const SVAlert&) { return 1001; })
    {
        // Set before the window is made, so alerts raised during construction and launch are
        // already answered.
        SVAlert::setAutomaticResponder(std::move(responder));
        app = sv::test::makeWindow();
        app->applicationWillFinishLaunching();
    }
    ~Window()
    {
        // Tears the application down through the shared helper, so each test starts from a new
        // window.
        sv::test::endWindow(app);
    }
    // Waits until n more lists have been shown. The engine runs on its own
    // thread, so this waits on the event, with a bound generous enough for
    // a loaded machine.
    bool waitForTicks(int n) { return sv::test::waitForShownLists(n); }
    // Searches every top-level menu in order and returns the first item whose text matches
    // exactly, or nullptr when none does.
    QAction* menuAction(const QString& title) const
    {
        for (QAction* menu : app->window()->menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == title)
                    return a;
        return nullptr;
    }
    // Returns -1 when the BSSID is not among the shown rows, because QStringList::indexOf returns
    // -1 on a miss.
    int rowOf(const QString& bssid) const { return int(shownBssids().indexOf(bssid)); }
    // Replaces the whole selection with the given rows. Each row is named by its column-0 index,
    // and the Rows flag widens the selection to every column of that row.
    void selectRows(std::initializer_list<int> rows) const
    {
        QItemSelection selection;
        for (int row : rows)
            selection.select(app->networksModel()->index(row, 0), app->networksModel()->index(row, 0));
        // ClearAndSelect drops any earlier selection, so an empty list leaves nothing selected.
        app->networksView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                                     QItemSelectionModel::Rows);
    }
    // BSSIDs in the table's row order, which follows the current sort, not the order of the
    // survey.
    QStringList shownBssids() const
    {
        QStringList out;
        for (const auto& row : app->networksModel()->rows())
            out << row->bssidValue();
        return out;
    }
    // Maps each selected row back through the model, so the result tells which records are
    // selected, independent of where they sit.
    QStringList selectedBssids() const
    {
        QStringList out;
        for (const QModelIndex& i : app->networksView()->selectionModel()->selectedRows())
            out << app->networksModel()->rowAt(i.row())->bssidValue();
        return out;
    }
    // Stops after two scans with one network selected that every scan of the
    // scenario hears; its BSSID, empty when the scans did not come.
    QString selectSteadyNetwork()
    {
        // Without two delivered lists the test cannot rely on the network being present, so an
        // empty string tells the caller to fail.
        if (!waitForTicks(2))
            return {};
        // Stopping first keeps later reloads from moving or dropping the row before the selection
        // is checked.
        app->doStop();
        const QString chosen = QStringLiteral("14:CC:20:5A:10:01");
        selectRows({rowOf(chosen)});
        return chosen;
    }
    // A window tall enough for a screenful of rows, sorted by signal, so
    // that the rows move at every scan.
    QTreeView* tableSortedBySignal()
    {
        // Scanning is left running here, unlike selectSteadyNetwork, because the callers need rows
        // that change place between scans.
        app->window()->resize(1200, 900);
        if (!waitForTicks(2))
            return nullptr;
        QTreeView* view = app->networksView();
        // Descending RSSI puts the strongest network first, and the simulated signals change at
        // every scan, so a given row holds different records over time.
        view->sortByColumn(networkColumnIndex(QStringLiteral("RSSI")), Qt::DescendingOrder);
        return view;
    }
    // Owned by the fixture and ended in its destructor through endWindow.
    std::unique_ptr<AppDelegate> app;
};

} // namespace

// One run of the scenario, checked while scanning and after Stop: the table, the filtered list and
// the footer agree.
TEST(MainWindow, ScansMergesAndShowsTheSurvey)
{
    Window w;
    ASSERT_TRUE(w.app->isSimulated());
    EXPECT_TRUE(w.app->isScanning());
    // Three shown lists are enough for the merge timer to be running, which is what the state
    // check below relies on.
    ASSERT_TRUE(w.waitForTicks(3));
    EXPECT_EQ(w.app->scanSession().state(), SVScanSession::State::Scanning); // the merge timer ticks
    EXPECT_TRUE(w.app->window()->windowTitle().endsWith(QStringLiteral(" - Scanning")));

    const auto shown = w.shownBssids();
    EXPECT_GE(shown.size(), 30);
    // With no filter set, every shown row is one filtered network.
    EXPECT_EQ(shown.size(), w.app->filteredNetworks().size());
    // The same count fills both places with 100%. For example, 34 networks gives "Networks Found:
    // 34, Displayed: 34 (100%)".
    EXPECT_EQ(w.app->window()->leftFooterLbl()->text(),
              QStringLiteral("Networks Found: %1, Displayed: %1 (100%)").arg(w.app->networks().size()));
    // Every record got a sample per merged tick.
    for (const auto& n : w.app->networks())
        EXPECT_GE(n->dataPointCount(), 1u) << n->bssid().toStdString();

    // After Stop the session holds no engine, yet the table keeps what it last showed.
    w.app->doStop();
    EXPECT_FALSE(w.app->isScanning());
    EXPECT_EQ(w.app->scanSession().engine(), nullptr);
    EXPECT_EQ(w.app->scanSession().state(), SVScanSession::State::Stopped); // no merge timer
    EXPECT_EQ(w.shownBssids().size(), shown.size()); // the last results stay
}

// The selection is kept by record, not by row number, across reloads that may reorder the rows.
TEST(MainWindow, SelectionSurvivesReloads)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    QTreeView* view = w.app->networksView();
    // A network heard in every scan of the scenario, so it is never dropped.
    const QString chosen = QStringLiteral("14:CC:20:5A:10:01");
    // Looked up after two scans, so the row index is valid for this moment only; the later check
    // is by BSSID.
    const int row = int(w.shownBssids().indexOf(chosen));
    ASSERT_GE(row, 0);
    view->selectionModel()->select(w.app->networksModel()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(w.selectedBssids(), QStringList{chosen});
    // Four more lists, each a reload of the table, while the selection must stay on the same
    // BSSID.
    ASSERT_TRUE(w.waitForTicks(4));
    EXPECT_EQ(w.selectedBssids(), QStringList{chosen});
    EXPECT_EQ(w.app->selectedNetwork()->bssid(), chosen);
}

// Covers both ways of narrowing the list, the toolbar quick filter and a typed filter string, with
// scanning stopped so counts stay fixed.
TEST(MainWindow, QuickFilterAndFilterStringNarrowTheList)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    const int all = w.shownBssids().size();

    // The toolbar's quick filter, from the keyboard: the next item is open networks.
    QComboBox* quick = w.app->window()->toolbar().quickFilter;
    // Index 0 is the unfiltered choice; the test relies on the quick filter starting there.
    ASSERT_EQ(quick->currentIndex(), 0);
    // A key press on the combo box changes the filter at once, with no event processing in
    // between.
    QTest::keyClick(quick, Qt::Key_Down);
    EXPECT_EQ(quick->currentIndex(), 1);
    const auto open = w.app->filteredNetworks();
    EXPECT_GT(open.size(), 0);
    EXPECT_LT(open.size(), all);
    for (const auto& n : open)
        EXPECT_TRUE(n->isOpen()) << n->ssid().toStdString();

    QTest::keyClick(quick, Qt::Key_Up);
    ASSERT_EQ(quick->currentIndex(), 0);
    // Back on the unfiltered quick filter, so only the string "5GHz" narrows the list.
    w.app->onFilter(QStringLiteral("5GHz"));
    const auto fiveGHz = w.app->filteredNetworks();
    EXPECT_GT(fiveGHz.size(), 0);
    for (const auto& n : fiveGHz)
        EXPECT_TRUE(n->is5GHz());
    // The percentage is rounded to the nearest whole number. For example, 12 of 35 gives 34.28 +
    // 0.5, which truncates to 34.
    EXPECT_EQ(w.app->window()->leftFooterLbl()->text(),
              QStringLiteral("Networks Found: %1, Displayed: %2 (%3%)")
                  .arg(all)
                  .arg(fiveGHz.size())
                  .arg(qint64(fiveGHz.size() * 100.0 / all + 0.5)));
}

// Two runs, one per answer to the Wi-Fi-off alert. 1001 leaves the radio off and scanning stops,
// while 1000 turns it back on and scanning goes on.
TEST(MainWindow, WiFiOffAlert)
{
    struct Case { int answer; bool scanningAfter; };
    // Each case builds its own Window, so the first run's stopped state does not carry into the
    // second.
    for (const Case c : {Case{1001, false}, Case{1000, true}}) {
        QString informative;
        // Only the Wi-Fi-off alert gets the case's answer; any other alert gets 1001, as the
        // default fixture would give.
        Window w([&](const SVAlert& alert) {
            if (alert.messageText() != QStringLiteral("Wi-Fi is off. Do you want to turn it on?"))
                return 1001;
            informative = alert.informativeText();
            return c.answer;
        });
        ASSERT_TRUE(w.waitForTicks(2));
        const auto before = w.app->networks();
        CWError error;
        ASSERT_TRUE(w.app->currentInterface()->setPower(false, &error));
        // Waits for whichever outcome the answer leads to: scanning has stopped, or the radio is
        // on again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.app->isScanning() != true || w.app->currentInterface()->powerOn(); },
                                    kEventBoundMs))
            << c.answer;
        EXPECT_EQ(w.app->isScanning(), c.scanningAfter) << c.answer;
        EXPECT_EQ(informative, QStringLiteral("Wi-Fi must be on to perform a scan for wireless networks."));
        EXPECT_EQ(w.app->currentInterface()->powerOn(), c.scanningAfter);
        if (c.scanningAfter) {
            // Switching the radio on restarted the loop on the same survey.
            ASSERT_NE(w.app->scanSession().engine(), nullptr);
            ASSERT_TRUE(w.waitForTicks(1));
            // QList comparison on the shared records compares identity, so the same first record
            // shows that the survey was kept rather than started anew.
            EXPECT_EQ(w.app->networks().first(), before.first());
        }
    }
}

// Runs only on a machine with no Wi-Fi interface. The only offer is then to quit, and answering
// 1000 ends with nothing scanning.
TEST(MainWindow, WithoutAnInterfaceOnlyQuitting)
{
    if (!CWInterface::interfaceNames().isEmpty())
        GTEST_SKIP() << "this machine has a Wi-Fi interface";
    QStringList shown;
    SVAlert::setAutomaticResponder([&](const SVAlert& alert) {
        shown << alert.messageText();
        return 1000;
    });
    AppDelegate::Options options;
    // The real lack of an interface is used instead of a simulated one, so the no-interface path
    // runs.
    options.simulateWithoutInterface = false;
    // A manual clock, so no scan timing moves on by itself during the test.
    options.clock = std::make_shared<sv::ManualClock>();
    AppDelegate app(options);
    app.awakeFromNib();
    app.applicationWillFinishLaunching();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 2000));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Unable to scan for wireless networks.")});
    EXPECT_EQ(app.currentInterface(), nullptr);
    EXPECT_FALSE(app.isScanning()); // nothing else starts
    // The responder holds a reference to the local list, so it is cleared before that list goes
    // out of scope.
    SVAlert::setAutomaticResponder({});
}

// A survey opens on a machine without Wi-Fi, from the command line or from
// the no-interface sheet, and scanning stays unavailable.
TEST(MainWindow, WithoutAnInterfaceASurveyOpens)
{
    if (!CWInterface::interfaceNames().isEmpty())
        GTEST_SKIP() << "this machine has a Wi-Fi interface";
    // The survey file lives in a temporary directory that is removed when the test ends.
    QTemporaryDir dir;
    const QString survey = dir.filePath(QStringLiteral("field.skyvane"));
    auto record = std::make_shared<SVNetwork>(QVariantMap{{"bssid", "00:11:22:33:44:55"}, {"channelNumber", 6},
                                                          {"ssid", "Field"}, {"rssiValue", -50}});
    // A single record with a single data point, so opening the survey is confirmed by networks()
    // holding exactly one entry.
    record->addDataPoint(SVDataPoint(-50, -92, -1, -1, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)));
    ASSERT_TRUE(SVDocument::write(survey, {record}, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)));

    struct Case {
        const char* name;
        bool launchOpensDocument;
        QList<int> answers;      // to the no-interface sheet, in turn
        QStringList panelPaths;  // chosen in the open panel, in turn
        int sheets, panels;
    };
    // Trace of the third case: the first sheet gets the second button, the panel returns an empty
    // path (cancelled), and the sheet comes back. The second button opens the panel again, which
    // now returns the survey. That makes two sheets and two panels.
    const Case cases[] = {
        {"from the command line", true, {}, {}, 0, 0},
        {"from the sheet", false, {SVAlert::SecondButtonReturn}, {survey}, 1, 1},
        {"the panel cancelled: the sheet again", false,
         {SVAlert::SecondButtonReturn, SVAlert::SecondButtonReturn}, {QString(), survey}, 2, 2},
    };
    for (const Case& c : cases) {
        QStringList buttons;
        int sheets = 0;
        SVAlert::setAutomaticResponder([&](const SVAlert& alert) {
            EXPECT_EQ(alert.messageText(), QStringLiteral("Unable to scan for wireless networks.")) << c.name;
            buttons.clear();
            for (const QPushButton* b : alert.alertButtons())
                buttons << b->text();
            // Answers are used in turn; once the case's list runs out, QList::value falls back to
            // FirstButtonReturn.
            return c.answers.value(sheets++, SVAlert::FirstButtonReturn);
        });
        AppDelegate::Options options;
        options.clock = std::make_shared<sv::ManualClock>();
        auto app = std::make_unique<AppDelegate>(options);
        int panels = 0;
        // QList::value returns an empty QString past the end, and an empty path here stands for a
        // cancelled panel.
        app->setOpenPanelResponder([&] { return c.panelPaths.value(panels++); });
        app->awakeFromNib();
        if (c.launchOpensDocument)
            app->setLaunchOpensDocument();
        app->applicationWillFinishLaunching();
        if (c.launchOpensDocument)
            app->applicationOpenFile(survey);
        // Waits until the one-record survey is loaded and the opening has finished, since the
        // sheet and panel run through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->networks().size() == 1 && !app->isOpening(); }, kEventBoundMs))
            << c.name;
        EXPECT_EQ(sheets, c.sheets) << c.name;
        EXPECT_EQ(panels, c.panels) << c.name;
        // The buttons list is cleared on every sheet, so it holds the last sheet's buttons, which
        // must be Quit and Open Survey.
        if (c.sheets > 0) {
            EXPECT_EQ(buttons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Open Survey...")})) << c.name;
        }
        EXPECT_FALSE(app->window()->toolbar().scanButton->isEnabled()) << c.name << ": nothing to scan with";
        // Sent straight to the handler, as a shortcut would, to show that asking to scan with no
        // interface starts nothing.
        app->onScanStop(AppDelegate::ScanTag);
        EXPECT_FALSE(app->isScanning()) << c.name;
        sv::test::endWindow(app);
    }
}

// A survey given at launch that cannot be read is reported, and then the
// window offers what a launch without Wi-Fi offers instead of staying empty.
TEST(MainWindow, WithoutAnInterfaceASurveyThatCannotBeReadLeavesTheUsualChoice)
{
    // A survey given at launch that cannot be read produces two alerts in order. The first names
    // the file; the second is the usual no-interface sheet.
    if (!CWInterface::interfaceNames().isEmpty())
        GTEST_SKIP() << "this machine has a Wi-Fi interface";
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.skyvane"));
    sv::test::writeBytes(damaged, "not a survey");
    const QString foreign = dir.filePath(QStringLiteral("notes.txt"));
    sv::test::writeBytes(foreign, "text");
    // One file with the survey extension but bad content, and one with a foreign extension; both
    // must take the same path.
    for (const QString& path : {damaged, foreign}) {
        QStringList messages, buttons;
        SVAlert::setAutomaticResponder([&](const SVAlert& alert) {
            messages << alert.messageText();
            // Cleared on each alert, so the buttons checked below belong to the second alert.
            buttons.clear();
            for (const QPushButton* b : alert.alertButtons())
                buttons << b->text();
            return SVAlert::FirstButtonReturn;
        });
        AppDelegate::Options options;
        options.clock = std::make_shared<sv::ManualClock>();
        auto app = std::make_unique<AppDelegate>(options);
        app->awakeFromNib();
        app->setLaunchOpensDocument();
        app->applicationWillFinishLaunching();
        app->applicationOpenFile(path);
        // Waits for exactly two alerts; fewer would mean the no-interface sheet never followed the
        // read failure.
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, kEventBoundMs)) << qPrintable(path);
        EXPECT_EQ(messages.value(0),
                  QStringLiteral("The file \"\u2068%1\u2069\" could not be read.").arg(QFileInfo(path).fileName()));
        EXPECT_EQ(messages.value(1), QStringLiteral("Unable to scan for wireless networks."));
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Open Survey...")}));
        sv::test::endWindow(app);
    }
}

// A settings file the application cannot read at start is said to be
// unreadable, once; the saves that then cannot be made are not told again.
TEST(MainWindow, UnreadableSettingsAreToldOnceAsUnreadable)
{
    // The settings path is created as a directory, so reading it as a settings file fails.
    const QString file = sv::test::testHome() + QStringLiteral("/unreadable.conf");
    ASSERT_TRUE(QDir().mkpath(file)); // cannot be read, even by root
    // Replaces the process-wide settings store, so the window's startup read meets the unreadable
    // path.
    sv::UserDefaults::setStandardUserDefaults(std::make_unique<sv::UserDefaults>(file));
    QStringList shown;
    {
        Window w([&](const SVAlert& alert) {
            shown << alert.messageText();
            return 1001;
        });
        // The unreadable-settings alert comes from startup, through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, kEventBoundMs));
        sv::UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("Units"));
        EXPECT_FALSE(sv::UserDefaults::standardUserDefaults().synchronize());
        // Lets any alert that the failed save might queue arrive before the list is checked.
        QCoreApplication::processEvents();
    }
    // Checked after the Window has been destroyed, so any save failing at the end would also have
    // added a message here.
    EXPECT_EQ(shown, QStringList{QStringLiteral("The settings could not be read.")});
    // Drops the unreadable store so later tests do not read or write through it.
    sv::UserDefaults::setStandardUserDefaults(nullptr);
    QDir(file).removeRecursively();
}

// Each filter is entered with Return, and the list of recent filters keeps no duplicate.
TEST(MainWindow, RecentFiltersAreKept)
{
    // The settings store lives as long as the process: filters earlier
    // windows recorded would be listed too.
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(QStringLiteral("RecentFilters"));
    Window w;
    QLineEdit* field = w.app->window()->toolbar().filterField;
    // A repeated "wpa2" either moves to the front or keeps its first place; both give wpa2 then
    // 5GHz, so the check below tests only that duplicates are dropped.
    for (const char* text : {"wpa2", "5GHz", "wpa2"}) {
        field->setText(QString::fromLatin1(text));
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Two entries from three entries typed, because the repeated filter is stored once.
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("RecentFilters")),
              (QStringList{QStringLiteral("wpa2"), QStringLiteral("5GHz")}));
    defaults.removeObjectForKey(QStringLiteral("RecentFilters"));
}

// A filter pass measured as cheap is applied on each key press. One measured as costly is applied
// later from the event loop, and both reach the same narrowed list.
TEST(MainWindow, TypingFiltersAtOnceWhilePassesAreCheap)
{
    // The pass clock moves by the same step at every reading, so each
    // filter pass measures at least that step.
    struct Case {
        const char* name;
        double step;
        bool atOnce;
    };
    // A step of 0.0 makes every measured pass take no time, and 1.0 makes each take at least one
    // clock unit.
    for (const Case& c : {Case{"cheap", 0.0, true}, Case{"dear", 1.0, false}}) {
        SCOPED_TRACE(c.name);
        SVAlert::setAutomaticResponder([](const SVAlert&) { return 1001; });
        AppDelegate::Options options;
        double now = 0;
        // Each reading adds the case's step to now, so the difference between two readings around
        // a pass is at least that step.
        options.filterPassClock = [&] { return now += c.step; };
        auto app = sv::test::makeWindow(std::move(options));
        app->applicationWillFinishLaunching();
        ASSERT_TRUE(sv::test::waitForShownLists(2));
        app->doStop();
        const auto all = app->filteredNetworks().size();
        QLineEdit* field = app->window()->toolbar().filterField;
        field->setFocus();
        // QTest::keyClicks sends the keys straight to the field, with no event-loop pass in
        // between.
        QTest::keyClicks(field, QStringLiteral("Harbour"));
        ASSERT_EQ(field->text(), QStringLiteral("Harbour"));
        // No event has run since the keys: only a filter at once shows.
        EXPECT_EQ(app->filteredNetworks().size() < all, c.atOnce);
        // Either way the narrowed list must come; in the costly case it arrives only through the
        // deferred pass.
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->filteredNetworks().size() < all; }, 60000));
        sv::test::endWindow(app);
    }
}

// An edit made through the model lands on the row it was made on, not on the selected row.
TEST(MainWindow, AnnotationEditGoesToTheEditedRow)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    SVNetworksTableModel* model = w.app->networksModel();
    const int column = int(networkColumnIndex(QStringLiteral("ANNOTATIONS")));
    ASSERT_GE(column, 0);
    w.app->networksView()->selectionModel()->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                            QItemSelectionModel::Rows);
    // Rows 0 and 3 are distinct records after two scans, so an edit landing on the wrong one shows
    // in the checks below.
    const auto selected = model->rowAt(0)->bestNetwork();
    const auto edited = model->rowAt(3)->bestNetwork();
    // The edit goes through setData in EditRole on row 3 while row 0 is selected.
    ASSERT_TRUE(model->setData(model->index(3, column), QStringLiteral("by the lift"), Qt::EditRole));
    EXPECT_EQ(edited->annotations(), QStringLiteral("by the lift"));
    EXPECT_TRUE(selected->annotations().isEmpty());
}

// Signal thresholds set by notification are applied to the filter and written to the settings. A
// threshold of 0 turns the filter off yet is still stored.
TEST(MainWindow, SignalThresholdFromFilterUsingKeys)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    const auto all = w.app->filteredNetworks().size();
    auto& center = sv::NotificationCenter::defaultCenter();
    auto& defaults = sv::UserDefaults::standardUserDefaults();

    // Posted with a user-info map, the same form as a key command sends; it is handled through the
    // event loop, hence the wait.
    center.post(AppDelegate::FilterUsingKeysNotification, {{QStringLiteral("SignalStrengthThreshold"), 50}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.app->signalStrengthThreshold() == 50; }, 2000));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("SignalStrengthThreshold")), 50);
    EXPECT_LT(w.app->filteredNetworks().size(), all);
    EXPECT_FALSE(w.app->window()->rightFooterLbl()->text().isEmpty()); // the threshold notice

    center.post(AppDelegate::FilterUsingKeysNotification, {{QStringLiteral("SignalStrengthThreshold"), 0}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.app->signalStrengthThreshold() == 0; }, 2000));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("SignalStrengthThreshold")), 0);
    // 0 is kept as a stored value rather than removed, so a later read finds an explicit 0 rather
    // than a missing key.
    EXPECT_TRUE(defaults.hasStoredValue(QStringLiteral("SignalStrengthThreshold")));
    EXPECT_EQ(w.app->filteredNetworks().size(), all);
}

// The Scan and Stop menu items follow the scanning state, and the handler itself guards against a
// Scan while scanning.
TEST(MainWindow, ScanAndStopFollowTheScanningState)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    QAction* scan = w.menuAction(QStringLiteral("Scan"));
    QAction* stop = w.menuAction(QStringLiteral("Stop"));
    ASSERT_TRUE(scan && stop);
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_TRUE(stop->isEnabled());

    // A shortcut reaches the handler without the menu being validated: Scan
    // while scanning must not restart and throw the survey away.
    const auto before = w.app->networks();
    ASSERT_GE(before.size(), 30);
    // Scan while scanning leaves the same record objects in place; it does not restart and empty
    // the list.
    w.app->onScanStop(AppDelegate::ScanTag);
    EXPECT_TRUE(w.app->isScanning());
    EXPECT_EQ(w.app->networks(), before);

    w.app->onScanStop(AppDelegate::StopTag);
    EXPECT_FALSE(w.app->isScanning());
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    // A second Stop with nothing running keeps the list as it was.
    w.app->onScanStop(AppDelegate::StopTag); // nothing to stop: the list stays
    EXPECT_EQ(w.app->networks().size(), before.size());
}

// A merge queued before a Stop and a new Start must be discarded, so no record of the earlier run
// reaches the new one.
TEST(MainWindow, AMergeOfAnEarlierRunNeverComesBack)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    const auto old = w.app->networks();
    ASSERT_FALSE(old.isEmpty());
    // A merge deferred to the next pass of the event loop, then Stop and
    // Scan in the same pass.
    w.app->scan();
    w.app->doStop();
    w.app->doStart();
    // One pass of the event loop runs the deferred merge, which by then belongs to the stopped
    // run.
    QCoreApplication::processEvents();
    for (const auto& n : w.app->networks())
        EXPECT_FALSE(old.contains(n)) << n->bssid().toStdString();
    ASSERT_TRUE(w.waitForTicks(1));
    for (const auto& n : w.app->networks())
        EXPECT_FALSE(old.contains(n)) << n->bssid().toStdString();
}

// An end-of-pass notice that arrives after Stop must not start the merge timer again.
TEST(MainWindow, APassEndingAfterStopLeavesNoTimerBehind)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(1));
    w.app->doStop();
    // The engine's last pass ended on its thread just before the stop; the
    // notice reaches the window after it.
    sv::NotificationCenter::defaultCenter().post(SVActiveScanEngine::ScanDidEndNotification);
    // Delivers the posted notice; the state must stay Stopped rather than turn to Scanning.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.app->scanSession().state(), SVScanSession::State::Stopped);
    EXPECT_FALSE(w.app->isScanning());

    // The next start merges as soon as its own first pass ends.
    w.app->doStart();
    // Starting is the state between the start and the end of the first pass; the next check sees
    // Scanning only after a list is shown.
    EXPECT_EQ(w.app->scanSession().state(), SVScanSession::State::Starting);
    ASSERT_TRUE(w.waitForTicks(1));
    EXPECT_EQ(w.app->scanSession().state(), SVScanSession::State::Scanning);
}

// Scan results keep arriving and being shown while a modal dialog runs over the window.
TEST(MainWindow, SamplingGoesOnWhileADialogIsOpen)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(1));
    QDialog about(w.app->window());
    about.setModal(true);
    about.show();
    // Confirms the dialog really is modal, so the three lists that follow were shown under it.
    ASSERT_EQ(QApplication::activeModalWidget(), &about);
    EXPECT_TRUE(w.waitForTicks(3));
    about.close();
}

// After a sleep and a wake, turning the radio off must still bring up the Wi-Fi-off alert.
TEST(MainWindow, WakingClearsTheSleepMark)
{
    int asked = 0;
    Window w([&](const SVAlert& alert) {
        if (alert.messageText() == QStringLiteral("Wi-Fi is off. Do you want to turn it on?"))
            ++asked;
        return 1001; // keep it off
    });
    ASSERT_TRUE(w.waitForTicks(1));
    // Called by name through the meta-object system; the assert also proves an invokable
    // prepareForSleep exists.
    ASSERT_TRUE(QMetaObject::invokeMethod(w.app.get(), "prepareForSleep", Q_ARG(bool, true)));
    ASSERT_TRUE(QMetaObject::invokeMethod(w.app.get(), "prepareForSleep", Q_ARG(bool, false)));
    CWError error;
    // Turns the radio off after the wake, so the alert counted below comes from this power change.
    ASSERT_TRUE(w.app->currentInterface()->setPower(false, &error));
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, kEventBoundMs));
}

// selectedNetwork reports a record only when exactly one row is selected, and a reload that
// filters that row away clears it.
TEST(MainWindow, SelectedNetworkIsTheSingleSelectedRow)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    w.selectRows({0});
    ASSERT_NE(w.app->selectedNetwork(), nullptr);
    EXPECT_EQ(w.app->selectedNetwork()->bssid(), w.shownBssids().first());
    // Two rows selected gives no single network, so nullptr.
    w.selectRows({0, 1});
    EXPECT_EQ(w.app->selectedNetwork(), nullptr);

    // A reload that filters the selected row out runs the selection handler.
    const QString chosen = QStringLiteral("14:CC:20:5A:10:01");
    w.selectRows({w.rowOf(chosen)});
    ASSERT_NE(w.app->selectedNetwork(), nullptr);
    ASSERT_FALSE(w.app->window()->rightFooterLbl()->text().isEmpty()); // its elements
    // A filter that matches no name removes the selected row, which must run the selection handler
    // and clear the right footer.
    w.app->onFilter(QStringLiteral("Nothing Has This Name"));
    EXPECT_EQ(w.app->selectedNetwork(), nullptr);
    EXPECT_TRUE(w.app->window()->rightFooterLbl()->text().isEmpty());
}

// The sidebar ignores type-ahead letters, and Down after a rebuild moves from the item that was
// selected.
TEST(MainWindow, SidebarMovesOnlyWithUpAndDownAndKeepsItsPlace)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    SVSideView* side = w.app->sideView();
    SVSideViewModel* model = w.app->sideViewModel();
    // The first item of "Network Name".
    QModelIndex names;
    // Scans the top level for the "Network Name" group; if the name were repeated, the last match
    // would be used.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == QStringLiteral("Network Name"))
            names = model->index(row, 0);
    ASSERT_TRUE(names.isValid());
    ASSERT_GE(model->rowCount(names), 3);
    side->setFocus();
    side->selectionModel()->setCurrentIndex(model->index(0, 0, names),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    const QString first = model->index(0, 0, names).data().toString();
    const int narrowed = w.app->filteredNetworks().size();

    // A letter does not jump to an item.
    QTest::keyClick(side, Qt::Key_V);
    QCoreApplication::processEvents();
    // The selection stays on the first item, and the filtered count is the one it gave before the
    // key.
    EXPECT_EQ(side->selectionModel()->selectedRows().value(0).data().toString(), first);
    EXPECT_EQ(w.app->filteredNetworks().size(), narrowed);

    // After the sidebar is rebuilt, Down goes on from the selected item.
    ASSERT_TRUE(w.waitForTicks(2));
    // The group index is taken again from its row, because the earlier index may not be valid
    // after the rebuild.
    const QString second = model->index(1, 0, model->index(names.row(), 0)).data().toString();
    QTest::keyClick(side, Qt::Key_Down);
    QCoreApplication::processEvents();
    const QModelIndexList selected = side->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data().toString(), second);
    EXPECT_TRUE(selected.first().parent().isValid()); // still an item, not the group row
}

// The tab bar, the stacked pane and the checked menu item move together, whichever of them is
// changed.
TEST(MainWindow, TabBarPaneAndMenuAreOneState)
{
    Window w;
    SVMainWindow* window = w.app->window();
    // Returns the first tab whose menu item is checked, or -1 when none is, which would fail the
    // checks below.
    auto checkedTab = [&] {
        for (int i = 0; i < SVMainWindow::TabCount; ++i) {
            QAction* a = w.menuAction(tabTitle(i));
            if (a && a->isChecked())
                return i;
        }
        return -1;
    };
    // The wheel and the keyboard move the bar's current tab, as a click does.
    for (int tab : {2, 1, 3, 0}) {
        // Setting the bar's index in code stands for the wheel or keyboard; the pane and the menu
        // must follow it.
        window->tabViewControl()->setCurrentIndex(tab);
        EXPECT_EQ(window->tabView()->currentIndex(), tab);
        EXPECT_EQ(checkedTab(), tab);
    }
    // The reverse direction: a menu command moves both the bar and the pane.
    w.menuAction(tabTitle(2))->trigger();
    EXPECT_EQ(window->tabViewControl()->currentIndex(), 2);
    EXPECT_EQ(window->tabView()->currentIndex(), 2);
}

// A cell editor left open keeps its typed text through reloads, filter changes, a text size change
// and Stop. On Return it commits to the record it was opened for.
TEST(MainWindow, AnOpenAnnotationEditorSurvivesTheRefresh)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    QTreeView* view = w.app->networksView();
    SVNetworksTableModel* model = w.app->networksModel();
    const int column = networkColumnIndex(QStringLiteral("ANNOTATIONS"));
    // The column is made visible so its cell can be edited.
    view->header()->setSectionHidden(column, false);
    const int row = w.rowOf(QStringLiteral("14:CC:20:5A:10:01"));
    ASSERT_GE(row, 0);
    const auto record = model->rowAt(row)->bestNetwork();
    view->edit(model->index(row, column));
    // The line edit is looked up as a child of the viewport, where the view places cell editors.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("by the li"));

    // Ticks, a new set of matched columns, Bigger text and Stop redraw every cell.
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->onFilter(QStringLiteral("Harbour"));
    w.app->onFilter(QString());
    w.menuAction(QStringLiteral("Bigger"))->trigger();
    w.app->doStop();
    // Still editing after every refresh listed above; none of them closed the editor.
    ASSERT_TRUE(isEditingCell(*view));
    EXPECT_EQ(editor->text(), QStringLiteral("by the li"));

    editor->setText(QStringLiteral("by the lift"));
    // Return commits the edit; processEvents lets the commit reach the record.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(record->annotations(), QStringLiteral("by the lift"));
}

// The sidebar's font, dot, icon and margins come from its model and settings, checked on pixels
// and on model roles.
TEST(MainWindow, SidebarLookComesFromItsModel)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    SVSideView* side = w.app->sideView();
    SVSideViewModel* model = w.app->sideViewModel();
    side->resize(240, 600);
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    // The font size is read from the SideViewFontSize setting.
    EXPECT_DOUBLE_EQ(side->font().pointSizeF(), defaults.doubleForKey(QStringLiteral("SideViewFontSize")));
    const QModelIndex band = model->index(1, 0);
    const QModelIndex item = model->index(0, 0, band);
    ASSERT_TRUE(side->isExpanded(band));
    const QImage image = side->viewport()->grab().toImage();

    // Scans at most the first 41 columns of the rect, each from top to bottom, and returns the
    // offset of the first column with a matching pixel, or -1 when none matches.
    auto hasColour = [&](const QRect& r, auto test) {
        for (int x = r.left(); x <= std::min(r.right(), r.left() + 40); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (test(image.pixelColor(x, y)))
                    return x - r.left();
        return -1;
    };
    // The item's yellow dot lies past its left margin of 12.
    const QRect itemRect = side->visualRect(item);
    // A yellow pixel: strong red and green with little blue. A return of -1 also fails the check
    // below.
    const int dot = hasColour(itemRect, [](const QColor& c) { return c.red() > 200 && c.green() > 150 && c.blue() < 80; });
    EXPECT_GE(dot, 12);
    // The category carries its image; the group row none.
    EXPECT_FALSE(model->data(band, Qt::DecorationRole).isNull());
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::DecorationRole).isNull());
    // The count stands 12 points from the right edge.
    const QModelIndex count = model->index(2, SVSideViewModel::DetailColumn);
    EXPECT_DOUBLE_EQ(model->data(count, SVSideViewModel::RightMarginRole).toDouble(), 12.0);
}

// A hidden column takes no width, and shown again it is at least its minimum width.
TEST(MainWindow, HidingAColumnHidesIt)
{
    Window w;
    QHeaderView* header = w.app->networksView()->header();
    const int vendor = networkColumnIndex(QStringLiteral("VENDOR"));
    header->setSectionHidden(vendor, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(header->isSectionHidden(vendor));
    // Checked after processEvents, so any layout update from hiding has already run.
    EXPECT_EQ(header->sectionSize(vendor), 0);
    header->setSectionHidden(vendor, false);
    // Uses the column's own minimum width from the column table.
    EXPECT_GE(header->sectionSize(vendor), networkColumn(QStringLiteral("VENDOR"))->minWidth);
}

// With no saved layout or text size, each listed column is wide enough for every cell's text with
// 10 pixels to spare.
TEST(MainWindow, StartingWidthsHoldTheUsualContent)
{
    // Starting widths: no layout or text size kept from earlier windows.
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(QStringLiteral("NetworksTable"));
    defaults.removeObjectForKey(QStringLiteral("NetworksViewFontSize"));
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop(); // SEEN shows dates
    QTreeView* view = w.app->networksView();
    SVNetworksTableModel* model = w.app->networksModel();
    const QFontMetricsF metrics(view->font());
    // Columns whose content varies most in width; every row of each is measured.
    for (const char* id : {"BSSID", "SSID", "SEEN", "SECURITY_MODE", "MAX_RATE"}) {
        const int column = networkColumnIndex(QString::fromLatin1(id));
        const int width = view->header()->sectionSize(column);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            // Each cell is measured in its own FontRole font, since cells in the same column may
            // differ in font.
            QFontMetricsF m(index.data(Qt::FontRole).value<QFont>());
            EXPECT_LE(m.horizontalAdvance(index.data().toString()), width - 10)
                << id << " " << index.data().toString().toStdString();
        }
    }
}

// The window will not shrink below its minimum size, the footer labels do not overlap, the filter
// field keeps a usable width, and the sidebar gives width back when the window widens.
TEST(MainWindow, MinimumSizeKeepsTheControlsUsable)
{
    Window w;
    SVMainWindow* window = w.app->window();
    // A request below the minimum; the checks below require the resulting size to be at least
    // minimumWindowSize.
    window->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(window->width(), SVMainWindow::minimumWindowSize().width());
    EXPECT_GE(window->height(), SVMainWindow::minimumWindowSize().height());
    EXPECT_GE(window->minimumSize().height(), window->minimumSizeHint().height());
    QLabel* left = window->leftFooterLbl();
    QLabel* right = window->rightFooterLbl();
    left->show();
    right->show();
    left->setText(QStringLiteral("Networks Found: 320, Displayed: 320 (100%)"));
    right->setText(QStringLiteral("Information Elements: 25 (1234 bytes)"));
    window->resize(300, 200);
    QCoreApplication::processEvents();
    window->centralWidget()->layout()->activate();
    ASSERT_TRUE(left->isVisible() && right->isVisible());
    // The end of the left text must not pass the start of the right text, each measured in its
    // label's own font.
    EXPECT_LE(left->geometry().left() + left->fontMetrics().horizontalAdvance(left->text()),
              right->geometry().right() - right->fontMetrics().horizontalAdvance(right->text()));
    EXPECT_LE(left->geometry().right(), right->geometry().left());
    QLineEdit* filter = window->toolbar().filterField;
    EXPECT_TRUE(filter->isVisible());
    EXPECT_GE(filter->width(), 80);

    // A narrow window narrows the sidebar; a wide one gives its width back.
    window->resize(1200, 700);
    // Toggled so the sidebar takes part in the split before its width is set.
    window->toggleLeftArea();
    QCoreApplication::processEvents();
    window->verticalSplitView()->setSizes({260, 940});
    // setSizes alone does not emit splitterMoved, so it is emitted here to record the width as if
    // the divider had been dragged.
    emit window->verticalSplitView()->splitterMoved(260, 1);
    const int chosen = window->verticalSplitView()->sizes().value(0);
    // At the minimum size the sidebar is narrowed below the width chosen, and back at 1200 it
    // returns to exactly that width.
    window->resize(SVMainWindow::minimumWindowSize());
    QCoreApplication::processEvents();
    EXPECT_LT(window->verticalSplitView()->sizes().value(0), chosen);
    window->resize(1200, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->verticalSplitView()->sizes().value(0), chosen);
}

// The divider position saved by one window is restored by the next, through a settings file of the
// test's own.
TEST(MainWindow, SidebarDividerIsKept)
{
    QTemporaryDir dir;
    // A separate settings store on a temporary file, so the process-wide store is not touched.
    sv::UserDefaults defaults(dir.filePath(QStringLiteral("s.conf")));
    int width = 0;
    {
        SVMainWindow window;
        window.resize(1200, 700);
        window.show();
        window.toggleLeftArea();
        window.verticalSplitView()->setSizes({230, 970});
        width = window.verticalSplitView()->sizes().value(0);
        // Saved before the first window is destroyed at the end of the block.
        window.saveDividers(defaults);
    }
    SVMainWindow window;
    window.resize(1200, 700);
    window.show();
    // Restored after show, on a window of the same size as the one that saved.
    window.restoreDividers(defaults);
    EXPECT_EQ(window.verticalSplitView()->sizes().value(0), width);
}

// The saved sidebar width is restored before the window is shown, as at launch, and is limited to
// a quarter of the split.
TEST(MainWindow, SidebarWidthComesBackBeforeTheWindowHasItsSize)
{
    QTemporaryDir dir;
    sv::UserDefaults defaults(dir.filePath(QStringLiteral("s.conf")));
    {
        SVMainWindow window;
        window.resize(1600, 975);
        window.show();
        window.toggleLeftArea();
        window.verticalSplitView()->setSizes({358, 1242});
        emit window.verticalSplitView()->splitterMoved(358, 1);
        ASSERT_EQ(window.verticalSplitView()->sizes().value(0), 358);
        window.saveDividers(defaults);
        // Writes the file, so the fresh store below reads it from disk as a new launch would.
        ASSERT_TRUE(defaults.synchronize());
    }
    // As at launch: the frame and the dividers are restored, then shown.
    // Within a quarter of the split's width at the restored size.
    for (const int width : {1600, 1000}) {
        // A new store on the same file, so nothing cached from the save is used.
        sv::UserDefaults reread(dir.filePath(QStringLiteral("s.conf")));
        SVMainWindow window;
        window.setGeometry(40, 40, width, 975);
        // Restored before show, so the splitter does not yet have its final size.
        window.restoreDividers(reread);
        window.show();
        QCoreApplication::processEvents();
        const QList<int> sizes = window.verticalSplitView()->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // If the split totals 1000, total / 4 is 250, so 250 is expected instead of 358; when the
        // quarter is larger, 358 is expected.
        EXPECT_NEAR(sizes.value(0), std::min(358, total / 4), 1) << width;
    }
}

// A scenario file that cannot be played is reported in one alert that gives its path and the kind
// of problem, and nothing scans.
TEST(MainWindow, ScenarioThatCannotBePlayedIsNamedInASheet)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        // A null QByteArray means the file is not written at all, while QByteArray("") writes an
        // empty file; the two cases differ in isNull, not in isEmpty.
        QByteArray content; // none: the file is missing
        const char* problem;
    } cases[] = {
        {"missing.json", QByteArray(), "cannot be read"},
        {"empty.json", QByteArray(""), "line"},
        {"broken.json", QByteArray("{\"power\": tru"), "line"},
        {"element.json", QByteArray(R"({"networks":[{"bssid":"00:11:22:33:44:55","channel":6,"ies":"0g"}]})"),
         "hexadecimal"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // Only cases with content create a file, so missing.json is absent when the application
        // looks for it.
        if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        QString message, informative;
        SVAlert::setAutomaticResponder([&](const SVAlert& alert) {
            message = alert.messageText();
            informative = alert.informativeText();
            return 1000;
        });
        AppDelegate::Options options;
        options.scenarioPath = path;
        options.clock = std::make_shared<sv::ManualClock>();
        AppDelegate app(options);
        app.awakeFromNib();
        app.applicationWillFinishLaunching();
        // The alert comes from the event loop after launch, so the test waits for the message.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, kEventBoundMs)) << c.name;
        EXPECT_EQ(message, QStringLiteral("Unable to play the scenario.")) << c.name;
        EXPECT_TRUE(informative.contains(path)) << informative.toStdString();
        EXPECT_TRUE(informative.contains(QString::fromLatin1(c.problem))) << informative.toStdString();
        EXPECT_FALSE(app.isScanning());
        SVAlert::setAutomaticResponder({});
        // Each case ends by deleting the vendor database file and dropping the shared database, so
        // the next case starts without it.
        auto& vendors = SVVendorDatabaseHelper::sharedDatabase();
        QFile::remove(vendors.pathToDatabase());
        vendors.dropDatabase();
    }
}

// Alt with a digit or letter, and Escape, set the signal threshold from the table, the tab bar or
// the sidebar. They are taken before a window command with the same Alt+letter.
TEST(MainWindow, ThresholdKeysReachTheFilterBeforeTheMenus)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    SVMainWindow* window = w.app->window();
    // An Alt+letter command of the window, as a menu mnemonic would be.
    int triggered = 0;
    // An Alt+Q action on the window, which must not fire when Alt+Q is pressed over a threshold
    // target.
    auto* mnemonic = new QAction(window);
    mnemonic->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Q));
    QObject::connect(mnemonic, &QAction::triggered, [&] { ++triggered; });
    window->addAction(mnemonic);
    window->activateWindow();
    QTreeView* view = w.app->networksView();
    view->setFocus();

    struct Case {
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        qint64 threshold;
    } cases[] = {
        {view, Qt::Key_5, Qt::AltModifier, 50},
        {view, Qt::Key_Q, Qt::AltModifier, 15},
        {view, Qt::Key_Escape, Qt::NoModifier, 0},
        {window->tabViewControl(), Qt::Key_O, Qt::AltModifier, 95},
        {w.app->sideView(), Qt::Key_2, Qt::AltModifier, 20},
    };
    // Each key is sent to its own target, and the wait allows for the threshold being applied
    // through the event loop.
    for (const Case& c : cases) {
        QTest::keyClick(c.target, c.key, c.modifiers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.app->signalStrengthThreshold() == c.threshold; }, kEventBoundMs))
            << c.key;
    }
    // The Alt+Q case set a threshold of 15, and the window command with the same keys never fired.
    EXPECT_EQ(triggered, 0);
    // A key outside the table, and Shift, go on as usual.
    QTest::keyClick(view, Qt::Key_5, Qt::AltModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.app->signalStrengthThreshold(), 20);
}

// Vendor-specific elements are named with their vendor only while a window is running, which loads
// the vendor database.
TEST(MainWindow, StartUpNamesVendorElementsFromTheVendorDatabase)
{
    // A WMM element of the Microsoft OUI.
    const SVInfoElement wmm(221, QByteArray::fromHex("0050f2020101000003a4000027a4000042435e0062322f00"));
    // Made before any window exists, so no vendor lookup is available and the plain name is given.
    EXPECT_EQ(wmm.ieName(), QStringLiteral("Vendor Specific"));
    {
        Window w;
        // Looked up by OUI; an empty string would mean the database held no entry, and the name
        // checks would prove nothing.
        const QString vendor = SVVendorDatabaseHelper::sharedDatabase().stringForVendor(QStringLiteral("00:50:F2"));
        ASSERT_FALSE(vendor.isEmpty());
        const SVInfoElement element(221, wmm.ieData());
        EXPECT_TRUE(element.ieName().startsWith(QStringLiteral("Vendor Specific (")));
        // Compares with the first word of the vendor string, cut at a space and then at a comma,
        // ignoring case, so punctuation in the full name does not matter.
        EXPECT_TRUE(element.ieName().contains(vendor.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(','), 0, 0),
                                              Qt::CaseInsensitive))
            << element.ieName().toStdString() << " / " << vendor.toStdString();
    }
    // The window's end takes its lookup with it.
    EXPECT_EQ(SVInfoElement(221, wmm.ieData()).ieName(), QStringLiteral("Vendor Specific"));
}

// An SSID cut short by its column shows the whole name as a tooltip, and one that fits shows none.
TEST(MainWindow, ACutCellShowsItsWholeTextAsTooltip)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    QTreeView* view = w.app->networksView();
    SVNetworksTableModel* model = w.app->networksModel();
    const int ssid = networkColumnIndex(QStringLiteral("SSID"));
    const int row = w.rowOf(QStringLiteral("14:CC:20:5A:10:01"));
    ASSERT_GE(row, 0);
    const QModelIndex index = model->index(row, ssid);
    auto tooltipAt = [&] {
        // Hides any earlier tooltip, so a visible one afterwards comes from this event.
        QToolTip::hideText();
        const QPoint at = view->visualRect(index).center();
        // A ToolTip help event at the cell's centre, sent to the viewport, where the view handles
        // tooltips.
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(tooltipAt().isEmpty()); // the whole name fits
    // 50 pixels is too narrow for the name, so the tooltip shows it in full.
    view->header()->resizeSection(ssid, 50);
    EXPECT_EQ(tooltipAt(), QStringLiteral("Harbour-Office"));
}

// A double-click on a row whose record changed between the two clicks edits the record under the
// first press. The note still lands there after further scans and a new sort.
TEST(MainWindow, DoubleClickEditsTheRecordItsFirstClickPressed)
{
    Window w;
    QTreeView* view = w.tableSortedBySignal();
    ASSERT_NE(view, nullptr);
    SVNetworksTableModel* model = w.app->networksModel();
    const int annotations = networkColumnIndex(QStringLiteral("ANNOTATIONS"));
    view->header()->setSectionHidden(annotations, false);
    // Moved to the first visual position, so the cell is on screen whatever the window width.
    view->header()->moveSection(view->header()->visualIndex(annotations), 0);
    const int row = 3;
    const QPoint at = view->visualRect(model->index(row, annotations)).center();
    const auto pressed = model->rowAt(row)->bestNetwork();

    const quint64 t0 = 1000;
    // The first click, press and release 60 ms apart, selects the record under the pressed row.
    sendMouse(view->viewport(), QEvent::MouseButtonPress, at, t0);
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, at, t0 + 60);
    // Waits until a scan has moved a different record into row 3, so the second click lands on its
    // neighbour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowAt(row)->bestNetwork() != pressed; }, kEventBoundMs));
    const auto neighbour = model->rowAt(row)->bestNetwork();
    // The second press, with the double-click at the same timestamp, comes 120 ms after the first
    // press, so the pair counts as one double-click.
    sendMouse(view->viewport(), QEvent::MouseButtonPress, at, t0 + 120);
    sendMouse(view->viewport(), QEvent::MouseButtonDblClick, at, t0 + 120);
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, at, t0 + 180);
    ASSERT_TRUE(isEditingCell(*view));
    // The selection stays on the first press's record, not on the row's current one.
    EXPECT_EQ(w.selectedBssids(), QStringList{pressed->bssid()});
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);

    // Ticks and a new sort order while the editor is open: the note still
    // goes onto the record it was opened for.
    ASSERT_TRUE(w.waitForTicks(2));
    view->sortByColumn(networkColumnIndex(QStringLiteral("SSID")), Qt::AscendingOrder);
    editor->setText(QStringLiteral("by the lift"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed->annotations(), QStringLiteral("by the lift"));
    EXPECT_TRUE(neighbour->annotations().isEmpty());
}

// Clicking the SSID header sorts the shown list one way and then the other. The filtered list
// follows the table, the set of networks is unchanged and the selection is kept.
TEST(MainWindow, HeaderClickSortsTheShownListAndKeepsTheSelection)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    QTreeView* view = w.app->networksView();
    w.selectRows({2});
    const QStringList selected = w.selectedBssids();
    const QStringList shown = w.shownBssids();
    QHeaderView* header = view->header();
    const int ssid = networkColumnIndex(QStringLiteral("SSID"));
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        SCOPED_TRACE(order == Qt::AscendingOrder ? "ascending" : "descending");
        const QPoint at(header->sectionViewportPosition(ssid) + header->sectionSize(ssid) / 2, header->height() / 2);
        // Clicks the middle of the SSID section; the first click sorts ascending and the second
        // descending.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        // Asserted, so a click that did not reach the header stops the test instead of comparing
        // unsorted lists.
        ASSERT_EQ(header->sortIndicatorOrder(), order);
        // The list the graphs and the export read is the one the table shows.
        QStringList listed;
        for (const auto& n : w.app->filteredNetworks())
            listed << n->bssid();
        EXPECT_EQ(listed, w.shownBssids());
        EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(shown.begin(), shown.end()));
        // The selection is compared by BSSID, so the moved row is still the one selected.
        EXPECT_EQ(w.selectedBssids(), selected);
    }
}

// While the left button is held down on the table, scans do not reorder its rows, so the release
// selects the pressed record.
TEST(MainWindow, RowsHoldStillWhileAButtonIsDownOnThem)
{
    Window w;
    QTreeView* view = w.tableSortedBySignal();
    ASSERT_NE(view, nullptr);
    SVNetworksTableModel* model = w.app->networksModel();
    const QPoint at = view->visualRect(model->index(3, 0)).center();
    // A drag that selects from the pressed row must not start from another record.
    sendMouse(view->viewport(), QEvent::MouseButtonPress, at, 1000);
    // The order at the moment of the press, compared after four scans that would otherwise reorder
    // a signal sort.
    const QStringList held = w.shownBssids();
    ASSERT_TRUE(w.waitForTicks(4));
    EXPECT_EQ(w.shownBssids(), held);
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, at, 1100);
    // held[3] is the record that was in row 3 when the button went down.
    EXPECT_EQ(w.selectedBssids(), QStringList{held[3]});
}

// Rebuilding the sidebar keeps its scroll position, both with nothing selected and with an item
// selected near the top.
TEST(MainWindow, SidebarKeepsItsScrollPositionAcrossRebuilds)
{
    Window w;
    // The smallest window, so the sidebar has more rows than it can show and can scroll.
    w.app->window()->resize(w.app->window()->minimumSize());
    ASSERT_TRUE(w.waitForTicks(2));
    SVSideView* side = w.app->sideView();
    SVSideViewModel* model = w.app->sideViewModel();
    QScrollBar* bar = side->verticalScrollBar();
    // A maximum above 4 leaves room for a half-way position distinct from both ends.
    ASSERT_GT(bar->maximum(), 4);
    // Nothing selected, then an item near the top selected and scrolled away from.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "nothing selected");
        if (selected) {
            const QModelIndex names = model->index(2, 0); // "Network Name"
            side->selectionModel()->setCurrentIndex(model->index(0, 0, names),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QCoreApplication::processEvents();
        }
        // Half of the maximum: with a selected item near the top, this scrolls that item out of
        // view.
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();
        ASSERT_TRUE(w.waitForTicks(3));
        EXPECT_EQ(bar->value(), place);
    }
}

// A refresh that changes no sidebar row does not reset its model or lose its selection. Clearing
// the results resets it once and empties the selection.
TEST(MainWindow, SidebarIsLeftAloneByARefreshThatChangesNoRow)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    SVSideView* side = w.app->sideView();
    SVSideViewModel* model = w.app->sideViewModel();
    int resets = 0;
    // Counts model resets, the change that would throw away the selection and scroll position.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    const QModelIndex names = model->index(2, 0); // "Network Name"
    const QModelIndex leaf = model->index(1, 0, names);
    side->selectionModel()->setCurrentIndex(leaf, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    const int shown = int(w.app->filteredNetworks().size());
    resets = 0;
    // An empty filter while the filter is already empty changes no row, so no reset may follow.
    w.app->onFilter(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(side->selectionModel()->selectedRows(), QModelIndexList{leaf});
    EXPECT_EQ(int(w.app->filteredNetworks().size()), shown);
    // Clearing the results empties it, and what it selected goes with it.
    w.app->clearResults();
    QCoreApplication::processEvents();
    // Exactly one reset, from clearing the results.
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(side->selectionModel()->selectedRows().isEmpty());
}

// A change of the Units setting, applied through valuesDidChange, keeps the selected network for
// both values.
TEST(MainWindow, SelectionSurvivesASettingsChange)
{
    Window w;
    const QString chosen = w.selectSteadyNetwork();
    ASSERT_FALSE(chosen.isEmpty());
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    // Setting 1 and then 0 covers a change each way, whatever the starting value.
    for (const qint64 units : {1, 0}) {
        defaults.setInteger(units, QStringLiteral("Units"));
        w.app->valuesDidChange();
        EXPECT_EQ(w.selectedBssids(), QStringList{chosen}) << units;
        ASSERT_NE(w.app->selectedNetwork(), nullptr);
        EXPECT_EQ(w.app->selectedNetwork()->bssid(), chosen);
    }
}

// A right-click on a sidebar item neither selects it nor changes the filter or the table's
// selection.
TEST(MainWindow, SecondaryClickInTheSidebarKeepsTheFilterAndTheSelection)
{
    Window w;
    const QString chosen = w.selectSteadyNetwork();
    ASSERT_FALSE(chosen.isEmpty());
    const auto shown = w.app->filteredNetworks().size();
    SVSideView* side = w.app->sideView();
    const QModelIndex names = w.app->sideViewModel()->index(2, 0);
    const QModelIndex leaf = w.app->sideViewModel()->index(0, 0, names);
    ASSERT_TRUE(leaf.isValid());
    side->scrollTo(leaf);
    const QPoint at = side->visualRect(leaf).center();
    // A press and release of the right button, with no left click, on the first item of the group.
    QTest::mousePress(side->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(side->viewport(), Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
    // The sidebar selection stays empty; only a primary click selects an item.
    EXPECT_TRUE(side->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(w.app->filteredNetworks().size(), shown);
    EXPECT_EQ(w.selectedBssids(), QStringList{chosen});
}

// A signal or --quit-after may come with nobody there: the saves of the end
// that fail are logged, and no alert about them holds the end up.
TEST(MainWindow, EndingUnattendedAsksNothingWhenTheSavesFail)
{
    // Counts every alert; an ending that waits for no one must raise none.
    int asked = 0;
    Window w([&asked](const SVAlert&) {
        ++asked;
        return SVAlert::FirstButtonReturn;
    });
    ASSERT_TRUE(w.waitForTicks(1));
    // Gives the settings store something to write at the end, so the failing save is actually
    // attempted.
    sv::UserDefaults::standardUserDefaults().setInteger(7, QStringLiteral("SomethingToSave"));
    // Every file-writer step fails with ENOSPC, so each save during the end fails.
    sv::setFileWriterFaultHook([](sv::FileWriterStep, qint64) { return ENOSPC; });
    w.app->terminateUnattended();
    // Called directly, since the event loop of the test does not run its own end.
    w.app->applicationWillTerminate(); // what the end of the event loop runs
    sv::setFileWriterFaultHook({});
    EXPECT_EQ(asked, 0);
    // Removes the key from the process-wide store so later tests do not see it.
    sv::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("SomethingToSave"));
}
