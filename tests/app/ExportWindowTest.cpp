/*
 * Drives the main window through CSV export, annotation import and export, the Copy command and
 * spoken signal strength, and checks the files, clipboard and recorded output each one leaves. The
 * Window fixture builds the app and installs responders that record each alert and each file panel
 * request. Panels are answered with the fixture's `answer` path, and a synthesizer that records
 * text replaces the window's own before launch starts the scans. Each test waits for scans, stops
 * scanning so the network list holds still, then triggers commands and reads the results. The
 * annotation store and user defaults are shared beyond one window, so the tests set their values
 * back at the end.
 */
#include "support/QStringPrinter.h"
#include "support/TestSupport.h"

#include "app/AppDelegate.h"
#include "app/WindowFixture.h"
#include "app/SVAlert.h"
#include "model/SVCSVExport.h"
#include "app/SVMainWindow.h"
#include "app/SVProgressWindowController.h"
#include "app/SVSpeech.h"
#include "model/SVAnnotationsHelper.h"
#include "model/SVNetwork.h"
#include "model/SVVendorDatabaseHelper.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVOutlineViews.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Replaces the window's speech engine: it never reports being busy and accepts every string,
// appending it to `spoken` so a test can compare the exact words.
struct RecordingSynthesizer : SVSpeechSynthesizer {
    bool isSpeaking() const override { return false; }
    bool startSpeakingString(const QString& text) override
    {
        spoken << text;
        return true;
    }
    void stopSpeaking() override {}
    QStringList spoken;
};

// The window on the shipped scenario, its file panels answered by the test
// and its alerts written down.
struct Window {
    Window()
    {
        // Each alert is answered with its first button and kept as "message | informative text",
        // so a test can count alerts and match their wording.
        SVAlert::setAutomaticResponder([this](const SVAlert& a) {
            alerts << a.messageText() + QStringLiteral(" | ") + a.informativeText();
            return SVAlert::FirstButtonReturn;
        });
        app = sv::test::makeWindow();
        // Records which panel was asked for and the name it suggested, then returns `answer`; an
        // empty `answer` acts as a cancelled panel, as the end of the first test relies on.
        app->setFilePanelResponder([this](const QString& panel, const QString& suggested) {
            panels << panel;
            suggestedNames << suggested;
            return answer;
        });
        // The synthesizer is moved into the app, and `speech` keeps a raw pointer to it that is
        // only usable while `app` lives.
        auto synth = std::make_unique<RecordingSynthesizer>();
        speech = synth.get();
        app->setSpeechSynthesizer(std::move(synth));
        app->applicationWillFinishLaunching();
    }
    ~Window()
    {
        sv::test::endWindow(app);
    }
    // Waits for `n` updates of the shown lists; each test stops at once on false.
    bool waitForTicks(int n) { return sv::test::waitForShownLists(n); }
    // Finds the speech command by its menu text among all actions of the window; null if no action
    // has that text.
    QAction* speakCommand() const
    {
        for (QAction* a : app->window()->findChildren<QAction*>())
            if (a->text() == "Speak Signal Strength")
                return a;
        return nullptr;
    }
    // Clears the selection, then selects the whole row of each given model row.
    void selectRows(std::initializer_list<int> rows)
    {
        QTreeView* view = app->networksView();
        view->selectionModel()->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(app->networksModel()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs one export command with `path` as the panel's answer and returns the written file split
    // at line feeds. The spy exists before the command runs, so an end signal sent during the call
    // is not missed. After 60 seconds without an end it returns the single line "no end", which
    // fails any size check.
    QStringList exportFile(void (AppDelegate::*command)(), const QString& path)
    {
        answer = path;
        QSignalSpy done(app.get(), &AppDelegate::csvExportDidEnd);
        (app.get()->*command)();
        // Not QSignalSpy::wait: its event loop ends at once after an earlier
        // test of the process asked the application to quit.
        if (!QTest::qWaitFor([&] { return !done.isEmpty(); }, 60000))
            return {"no end"};
        return QString::fromUtf8(sv::test::readAll(path)).split('\n');
    }

    std::unique_ptr<AppDelegate> app;
    RecordingSynthesizer* speech = nullptr;
    // Path the next file panel returns; empty means the panel was cancelled.
    QString answer;
    QStringList panels, suggestedNames, alerts;
    // Holds the exported files and is removed together with the fixture.
    QTemporaryDir dir;
};

TEST(ExportWindow, ExportsAllDisplayedAndSelectedNetworks)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    // Stopping keeps the list from changing between the count and the export.
    w.app->doStop();
    const int all = int(w.app->networks().size());
    ASSERT_GE(all, 3);

    const QStringList lines = w.exportFile(&AppDelegate::onFileSummaryExportAllNetworks, w.dir.filePath("all.csv"));
    EXPECT_EQ(w.panels.value(0), "export");
    EXPECT_TRUE(w.suggestedNames.value(0).startsWith("skyvane-")) << w.suggestedNames.value(0).toStdString();
    // Splitting at line feeds gives the header, one piece per network and an empty piece after the
    // last line feed: 3 networks give 5 pieces.
    ASSERT_EQ(lines.size(), all + 2) << "header, one line per record, and the final line feed";
    EXPECT_TRUE(lines.first().startsWith("BSSID,SSID,")) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains("Signal (%)"));
    EXPECT_TRUE(lines.first().contains("Annotations")) << "hidden columns are exported";
    EXPECT_EQ(lines.last(), "");
    // Once the export has ended, no progress sheet under the window may still be visible.
    for (auto* sheet : w.app->window()->findChildren<SVProgressWindowController*>())
        EXPECT_FALSE(sheet->isVisible()) << "the progress sheet is gone";

    // The filter decides what the Displayed export writes; the expected count is read back from
    // filteredNetworks below.
    w.app->onFilter("!zzzz-no-such-name");
    w.selectRows({0, 2});
    const QStringList selected =
        w.exportFile(&AppDelegate::onFileSummaryExportSelectedNetworks, w.dir.filePath("selected.csv"));
    // Two selected rows give the header, two records and the empty tail: 4 pieces.
    EXPECT_EQ(selected.size(), 4);
    const QStringList displayed =
        w.exportFile(&AppDelegate::onFileSummaryExportDisplayedNetworks, w.dir.filePath("displayed.csv"));
    EXPECT_EQ(displayed.size(), int(w.app->filteredNetworks().size()) + 2);

    // A write that fails says so and leaves no file.
    const QString bad = w.dir.filePath("no/such/folder/x.csv");
    // A path inside a folder that does not exist; its alert is the first of the test, as the
    // earlier exports raised none.
    w.exportFile(&AppDelegate::onFileSummaryExportAllNetworks, bad);
    EXPECT_FALSE(QFile::exists(bad));
    ASSERT_EQ(w.alerts.size(), 1);
    EXPECT_TRUE(w.alerts.first().contains("could not be written")) << w.alerts.first().toStdString();

    // A cancelled panel exports nothing.
    w.answer.clear();
    // Called directly with no wait for an end; the alert count staying at one shows no failure was
    // reported.
    w.app->onFileSummaryExportAllNetworks();
    EXPECT_EQ(w.alerts.size(), 1);
}

TEST(ExportWindow, AnnotationsRoundTripAndRefusals)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    // The shared store outlives the window, so the notes set here are cleared at the end of the
    // test.
    auto& store = SVAnnotationsHelper::sharedAnnotations();
    const auto first = w.app->networks().first();
    // A note that starts with "=" and holds a comma checks both the quoting and the handling of
    // the leading character.
    store.setAnnotationsForNetwork(first->bssid(), "=1+1, by the door");
    first->annotationsDidChange();

    const QString notes = w.dir.filePath("notes.csv");
    w.answer = notes;
    w.app->onFileAnnotationsExportCSV();
    // The exported line is expected to quote the note because of its comma and to put an
    // apostrophe before the leading "=".
    EXPECT_TRUE(sv::test::readAll(notes).contains(first->bssid().toUtf8() + ",\"'=1+1, by the door\"\n"));

    // A network export offered as annotations is refused whole.
    const QString networkCsv = w.dir.filePath("networks.csv");
    // Writes a network summary CSV to offer to the annotations import.
    w.exportFile(&AppDelegate::onFileSummaryExportAllNetworks, networkCsv);
    const auto before = store.annotations();
    w.answer = networkCsv;
    w.app->onFileAnnotationsImportCSV();
    // Refused whole: the store still compares equal to its state before the import.
    EXPECT_EQ(store.annotations(), before);
    ASSERT_EQ(w.alerts.size(), 1);
    EXPECT_TRUE(w.alerts.last().contains("is not an annotations file")) << w.alerts.last().toStdString();

    // Cleared, then read back from the exported file.
    store.setAnnotationsForNetwork(first->bssid(), "");
    // The first network's note was just emptied, so reading it back adds it again; the file also
    // gets one line that is no record and one record for a new BSSID.
    sv::test::writeBytes(w.dir.filePath("more.csv"),
                         sv::test::readAll(notes) + "garbage line\n" + "AA:BB:CC:DD:EE:FF,\"new\"\n");
    w.answer = w.dir.filePath("more.csv");
    w.app->onFileAnnotationsImportCSV();
    EXPECT_EQ(first->annotations(), "=1+1, by the door");
    ASSERT_EQ(w.alerts.size(), 2);
    // Expected counts: the first network's note and the new BSSID are the two added, and the
    // garbage line is the one skipped.
    EXPECT_TRUE(w.alerts.last().startsWith("Annotations imported: 2 added, 0 replaced, 0 removed, 1 lines skipped."))
        << w.alerts.last().toStdString();
    // Saved in the background, off the window's thread.
    store.waitForBackgroundSaves();
    // Reads the store's file directly, after its background saves finish, to show the new note
    // reached disk.
    EXPECT_EQ(sv::PropertyList::readFile(store.path()).toMap().value("AA:BB:CC:DD:EE:FF").toString(), "new");
    // Both notes are emptied so they do not carry into other tests that use the shared store.
    store.setAnnotationsForNetwork(first->bssid(), "");
    store.setAnnotationsForNetwork("AA:BB:CC:DD:EE:FF", "");
}

TEST(ExportWindow, AnImportTheStoreCannotKeepIsRefusedWhole)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(1));
    w.app->doStop();
    auto& store = SVAnnotationsHelper::sharedAnnotations();
    // A saved note gives a known file to compare byte for byte after the refused import.
    store.setAnnotationsForNetwork("AA:BB:CC:00:00:01", "an earlier note");
    ASSERT_TRUE(store.saveToDisk());
    const auto before = store.annotations();
    const QByteArray file = sv::test::readAll(store.path());

    // 15 MB of notes of "&", each escaped to five bytes in the store: more
    // than the store reads back at the next start.
    QByteArray csv;
    const QByteArray note(1000, '&');
    // Each BSSID ends in the index as two hex bytes, so all 15000 are distinct: i = 300 gives
    // 02:00:00:00:01:2C.
    for (int i = 0; i < 15000; ++i)
        csv += QString::asprintf("02:00:00:00:%02X:%02X,\"", i / 256, i % 256).toLatin1() + note + "\"\n";
    sv::test::writeBytes(w.dir.filePath("many.csv"), csv);
    w.answer = w.dir.filePath("many.csv");
    w.app->onFileAnnotationsImportCSV();
    ASSERT_EQ(w.alerts.size(), 1);
    // The alert must name the limit and also say that nothing was imported.
    EXPECT_TRUE(w.alerts.last().contains("holds more annotations than can be kept")) << w.alerts.last().toStdString();
    EXPECT_TRUE(w.alerts.last().contains("Nothing was imported")) << w.alerts.last().toStdString();
    EXPECT_EQ(store.annotations(), before);
    // Neither the store in memory nor, once any pending background save is done, its file on disk
    // may have changed.
    store.waitForBackgroundSaves();
    EXPECT_EQ(sv::test::readAll(store.path()), file);
    // Clears the earlier note and saves again so it does not stay on disk.
    store.setAnnotationsForNetwork("AA:BB:CC:00:00:01", "");
    store.saveToDisk();
}

TEST(ExportWindow, CopyPutsRichAndPlainTextOfTheShownColumns)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    // A known clipboard text shows whether copy wrote anything.
    QApplication::clipboard()->setText("before");
    w.selectRows({0, 1});
    // Rows are selected, but with the sidebar focused copy must leave the clipboard alone.
    w.app->sideView()->setFocus();
    w.app->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "before") << "the sidebar has the focus";

    w.app->networksView()->setFocus();
    // Confirms the table really took the focus before copying.
    ASSERT_EQ(QApplication::focusWidget(), w.app->networksView());
    w.app->copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Copy is expected to put both an RTF form and plain text on the clipboard.
    ASSERT_TRUE(data && data->hasFormat("text/rtf"));
    EXPECT_TRUE(data->data("text/rtf").startsWith("{\\rtf1"));
    // Each copied row is a block of "Name: value" lines and blocks are split by an empty line, so
    // two selected rows give two blocks.
    const QStringList blocks = data->text().split("\n\n");
    ASSERT_EQ(blocks.size(), 2);
    // The first block belongs to row 0 of the model, checked through its BSSID.
    const auto row0 = w.app->networksModel()->rowAt(0);
    EXPECT_TRUE(blocks[0].startsWith("BSSID: " + row0->bssidValue() + "\n")) << blocks[0].toStdString();
    EXPECT_TRUE(blocks[0].contains("\nSignal: ")) << blocks[0].toStdString();
    EXPECT_FALSE(blocks[0].contains("Annotations:")) << "hidden columns are not copied";
}

TEST(ExportWindow, SpeaksTheSelectedNetwork)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    // Background speech is allowed and Units set to 1 before loadDefaults reads the defaults.
    defaults.setBool(true, "SpeakWhenOnBackground");
    defaults.setInteger(1, "Units");
    w.app->loadDefaults();
    w.selectRows({0});
    const auto network = w.app->selectedNetwork();
    ASSERT_TRUE(network);
    // Gives 400 ms in which a spoken update could have arrived while speech is off.
    QTest::qWait(400);
    EXPECT_TRUE(w.speech->spoken.isEmpty()) << "speech is off";

    QAction* command = w.speakCommand();
    ASSERT_TRUE(command);
    command->trigger(); // turns speech on and speaks at once
    EXPECT_TRUE(defaults.boolForKey("SpeakOn"));
    // Expected words built from the selected network: channel 6 with a last RSSI of -67 gives
    // "<ssid> , channel 6, neg 67".
    const QString expected = QStringLiteral("%1 , channel %2, neg %3")
                                 .arg(network->ssid())
                                 .arg(network->channel())
                                 .arg(-network->rssiLast());
    // Waits up to 60 seconds for the first spoken string.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.speech->spoken.isEmpty(); }, 60000));
    EXPECT_EQ(w.speech->spoken.first(), expected);
    // Sets the three defaults back so they do not carry into other tests.
    defaults.setBool(false, "SpeakOn");
    defaults.setBool(false, "SpeakWhenOnBackground");
    defaults.setInteger(0, "Units");
}

TEST(ExportWindow, SpeechThatCannotSpeakIsTurnedOffAndSaidOnce)
{
    Window w;
    ASSERT_TRUE(w.waitForTicks(2));
    w.app->doStop();
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    defaults.setBool(true, "SpeakWhenOnBackground");
    // The factory returns no engine, so the synthesizer built from it cannot speak.
    w.app->setSpeechSynthesizer(newSpeechSynthesizer([] { return std::unique_ptr<SVSpeechEngine>(); }));
    w.selectRows({0});
    ASSERT_TRUE(w.app->selectedNetwork());
    QAction* command = w.speakCommand();
    ASSERT_TRUE(command);
    // Triggered twice: each time SpeakOn must end false and the command unticked, yet only one
    // alert may appear across both.
    for (int attempt = 0; attempt < 2; ++attempt) {
        command->trigger();
        EXPECT_FALSE(defaults.boolForKey("SpeakOn"));
        EXPECT_FALSE(command->isChecked()) << "the command is unticked";
    }
    ASSERT_EQ(w.alerts.size(), 1) << "told once";
    EXPECT_TRUE(w.alerts.first().startsWith("Signal strength cannot be spoken.")) << w.alerts.first().toStdString();
    defaults.setBool(false, "SpeakWhenOnBackground");
}

} // namespace
