/*
 * Checks that each kind of operation (a scan tick, a preference change, an annotations CSV import
 * and opening a saved document) filters the records exactly once and reloads the table exactly
 * once, and that the table and footer then match the filtered list. The Window fixture counts the
 * results controller's didFilter and didReload signals. It answers every alert with the third
 * button and every file panel with its current answer path. during() snapshots the counts, runs an
 * operation, waits for any save or open to end and drains queued events, then returns only the
 * difference.
 */
#include "app/AppDelegate.h"
#include "app/SVAlert.h"
#include "app/SVMainWindow.h"
#include "app/SVResultsController.h"
#include "app/WindowFixture.h"
#include "model/SVAnnotationsHelper.h"
#include "model/SVNetwork.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "preferences/GeneralPrefsViewController.h"
#include "preferences/MASPreferencesWindowController.h"
#include "views/SVNetworksTableModel.h"

#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// How often the window filtered its records and reloaded its table.
struct Counts {
    int filters = 0;
    int reloads = 0;
    // Subtracting gives the refreshes one operation caused, e.g. {5, 7} - {4, 6} = {1, 1}, which
    // the test compares with once.
    Counts operator-(const Counts& o) const { return {filters - o.filters, reloads - o.reloads}; }
    bool operator==(const Counts&) const = default;
};

// Lets gtest print a Counts value in its failure messages instead of raw bytes.
void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "{filters " << c.filters << ", reloads " << c.reloads << "}";
}

struct Window {
    Window()
    {
        // Set before the window is made, so any alert raised while it is built or launched is
        // answered without a user.
        SVAlert::setAutomaticResponder([](const SVAlert&) { return SVAlert::ThirdButtonReturn; });
        app = sv::test::makeWindow();
        // Each panel responder reads answer when it is called, so the test sets answer just before
        // the operation that shows the panel.
        app->setFilePanelResponder([this](const QString&, const QString&) { return answer; });
        app->setSavePanelResponder([this] { return answer; });
        app->setOpenPanelResponder([this] { return answer; });
        QObject::connect(&app->results(), &SVResultsController::didFilter, [this] { ++counts.filters; });
        QObject::connect(&app->results(), &SVResultsController::didReload, [this] { ++counts.reloads; });
        // Launched only once the responders and signal connections stand, so launch-time panels
        // are answered and its refreshes counted.
        app->applicationWillFinishLaunching();
    }
    ~Window() { sv::test::endWindow(app); }

    // Runs an operation to its end, what it queued included; how often it refreshed.
    Counts during(const std::function<void()>& operation)
    {
        const Counts before = counts;
        operation();
        // A save or open that is still running after 60 seconds fails this expectation, but the
        // counts are still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app->isSaving() && !app->isOpening(); }, 60000));
        // Events the operation posted are delivered here, so refreshes it queued are counted as
        // its own.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return counts - before;
    }
    // The table shows the filtered list, the footer counts it.
    void expectShown() const
    {
        EXPECT_EQ(app->networksModel()->rows().size(), app->filteredNetworks().size());
        EXPECT_TRUE(app->window()->leftFooterLbl()->text().contains(
            QStringLiteral("Displayed: %1").arg(app->filteredNetworks().size())))
            << app->window()->leftFooterLbl()->text().toStdString();
    }

    std::unique_ptr<AppDelegate> app;
    Counts counts;
    QString answer;
};

} // namespace

TEST(WindowRefresh, EachOperationBringsTheWindowUpToDateOnce)
{
    QTemporaryDir dir;
    Window w;
    const Counts once{1, 1};

    // A scan tick: what happens between two lists shown is one tick's refresh.
    std::vector<Counts> atTick;
    auto token = sv::NotificationCenter::defaultCenter().addObserver(
        AppDelegate::DidFindNetworksNotification, [&](const sv::Notification&) { atTick.push_back(w.counts); });
    // At least three lists must be shown, so atTick[1] and atTick[2] both exist and the gap
    // between them is one whole tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return atTick.size() >= 3 && w.app->networks().size() >= 3; }, 60000));
    // Dropping the token removes the observer, so later lists no longer append to atTick.
    token = {};
    EXPECT_EQ(atTick[2] - atTick[1], once) << "a scan tick";
    // Stopping the scan means later count changes come only from the measured operations.
    w.app->doStop();
    w.expectShown();

    // Changing a setting in the preferences: the pane writes it, then asks to filter again.
    w.app->showPreferencesWithIdentifier(QStringLiteral("General"));
    auto* general = dynamic_cast<GeneralPrefsViewController*>(w.app->preferencesWindow()->selectedViewController());
    ASSERT_TRUE(general);
    auto* units = qobject_cast<QComboBox*>(general->controlWithTag(GeneralPrefsViewController::UnitsPopUp));
    const int unitsBefore = w.app->units();
    // The combo box needs focus for the key click to change its selection.
    units->setFocus();
    // Down from index 0, otherwise Up, so the selection always moves to another entry and the
    // setting really changes.
    EXPECT_EQ(w.during([&] { QTest::keyClick(units, units->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up); }), once)
        << "a setting";
    EXPECT_NE(w.app->units(), unitsBefore);
    w.expectShown();
    w.app->closePreferencesWindow();

    // An annotations import: the filter reads notes, so a note imported
    // under the filter's text shows its network.
    auto& store = SVAnnotationsHelper::sharedAnnotations();
    const QString bssid = w.app->networks().first()->bssid();
    // A filter text that no network matches, so the import below is the only way a network can
    // appear.
    w.app->onFilter(QStringLiteral("zanzibar"));
    ASSERT_TRUE(w.app->filteredNetworks().isEmpty());
    w.answer = QDir(dir.path()).filePath("notes.csv");
    // One CSV row gives the first network the note "zanzibar", which matches the filter.
    sv::test::writeBytes(w.answer, (bssid + ",\"zanzibar\"\n").toUtf8());
    EXPECT_EQ(w.during([&] { w.app->onFileAnnotationsImportCSV(); }), once) << "an import";
    ASSERT_EQ(w.app->filteredNetworks().size(), 1);
    EXPECT_EQ(w.app->filteredNetworks().first()->bssid(), bssid);
    w.expectShown();
    // The filter and note are cleared, because the annotation store is shared and later steps
    // expect neither.
    w.app->onFilter(QString());
    store.setAnnotationsForNetwork(bssid, "");

    // Opening a document.
    w.answer = QDir(dir.path()).filePath("site"); // the extension is added
    // Saving first gives the open a document to read; this save's own refresh count is not
    // checked.
    w.during([&] { w.app->onFileSaveAs(); });
    w.answer += ".skyvane";
    // The save must have cleared the unsaved state before the open is measured.
    ASSERT_FALSE(w.app->hasUnsavedResults());
    EXPECT_EQ(w.during([&] { w.app->onFileOpen(); }), once) << "an open";
    EXPECT_FALSE(w.app->networks().isEmpty());
    w.expectShown();

    // Removes the Units value the preferences pane wrote, so other tests in the process start from
    // the default.
    sv::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("Units"));
}
