/*
 * Drives the main window through saving, opening, closing and rescanning survey documents. The
 * tests check when the save question is asked, what each answer leads to, and which alerts
 * failures raise. The Window fixture answers every alert with a set button and records it, and
 * replaces the open and save panels with responders that return fixed paths. Saves and opens run
 * as jobs, so tests poll with qWaitFor rather than expecting results at once. The helpers further
 * down write documents directly, build over-long archives, stall the reader on a condition
 * variable, and drive real QFileDialogs from timers.
 */
#include "app/AppDelegate.h"
#include "model/SVDefaultsKeys.h"
#include "app/WindowFixture.h"
#include "app/SVAlert.h"
#include "app/SVMainWindow.h"
#include "app/SVProgressWindowController.h"
#include "model/SVAnnotationsHelper.h"
#include "model/SVDocument.h"
#include "model/SVNetworkColumns.h"
#include "model/SVNetwork.h"
#include "platform/KeyedArchiver.h"
#include "model/SVVendorDatabaseHelper.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "views/SVNetworksTableModel.h"

#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <QPushButton>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The save question's buttons in order: Save first, Cancel second, Don't Save third.
constexpr int Save = SVAlert::FirstButtonReturn;
constexpr int Cancel = SVAlert::SecondButtonReturn;
constexpr int DontSave = SVAlert::ThirdButtonReturn;

// What one alert showed: its two texts and its style, kept so tests can check failures after the
// question.
struct Shown {
    QString message, informative;
    SVAlert::Style style;
};

// The window on the shipped scenario. Every alert is answered by `answer`
// and kept in `alerts`; the save question also ticks its checkbox when
// `suppress` is set.
struct Window {
    explicit Window(AppDelegate::Options options = {})
    {
        // Both settings are cleared so the question is asked and the recent list starts empty in
        // every case.
        sv::UserDefaults::standardUserDefaults().removeObjectForKey(SVDefaultsKey::SaveAlertSupressionButton);
        sv::UserDefaults::standardUserDefaults().removeObjectForKey(SVDefaultsKey::RecentDocuments);
        // Set before makeWindow so alerts raised during launch are answered too. It reads answer
        // and suppress through this, so a test may change them after construction and the next
        // alert uses the new values.
        SVAlert::setAutomaticResponder([this](const SVAlert& alert) {
            alerts.push_back({alert.messageText(), alert.informativeText(), alert.alertStyle()});
            if (alert.checkBox() && suppress)
                alert.checkBox()->setChecked(true);
            return answer;
        });
        app = sv::test::makeWindow(std::move(options));
        app->applicationWillFinishLaunching();
        // Counting open panels shows whether an open got past the save question.
        app->setOpenPanelResponder([this] {
            ++openPanels;
            return openPath;
        });
        // An empty savePath stands for a cancelled save panel.
        app->setSavePanelResponder([this] { return savePath; });
    }
    ~Window()
    {
        sv::test::endWindow(app);
    }
    bool waitForResults()
    {
        // Waits up to a minute for the scenario to yield at least three networks.
        return QTest::qWaitFor([&] { return app->networks().size() >= 3; }, 60000);
    }
    // Stopped with unsaved results, the state every question is about.
    void stopWithResults()
    {
        ASSERT_TRUE(waitForResults());
        // StopTag only stops the scan; the unsaved results that remain are what every question is
        // about.
        app->onScanStop(AppDelegate::StopTag);
        ASSERT_TRUE(app->hasUnsavedResults());
    }
    bool waitForJobs()
    {
        // Done only when neither a save nor an open job is still running.
        return QTest::qWaitFor([&] { return !app->isSaving() && !app->isOpening(); }, 60000);
    }
    // One line per network: BSSID, channel and sample count. Comparing two such lists checks that
    // a reopen restores the same records in the same order.
    QStringList survey() const
    {
        QStringList out;
        for (const auto& n : app->networks())
            out << QStringLiteral("%1 %2 %3").arg(n->bssid()).arg(n->channel()).arg(n->dataPointCount());
        return out;
    }
    // Counts only the save question, matched by its message, so failure alerts do not add to the
    // count.
    int questions() const
    {
        return int(std::count_if(alerts.begin(), alerts.end(), [](const Shown& s) {
            return s.message == "Do you want to save the current results?";
        }));
    }
    QString title() const { return app->window()->windowTitle(); }

    std::unique_ptr<AppDelegate> app;
    std::vector<Shown> alerts;
    int answer = DontSave;
    bool suppress = false;
    QString savePath, openPath;
    int openPanels = 0;
};

QString tempPath(const QTemporaryDir& dir, const QString& name)
{
    return QDir(dir.path()).filePath(name);
}

} // namespace

// Save As, then a rescan, then reopening the saved file must bring back the same survey, title and
// recent entry.
TEST(DocumentWindow, SavedSurveyReopensWithItsTitle)
{
    QTemporaryDir dir;
    Window w;
    ASSERT_TRUE(w.waitForResults());
    // The name is given without an extension; the file must appear as site.skyvane, and the title
    // is the path without it.
    w.savePath = tempPath(dir, "site"); // the extension is added
    w.app->onFileSaveAs();
    EXPECT_FALSE(w.app->isScanning());
    // Taken right after Save As, which leaves the scan stopped, so this is what the file holds.
    const QStringList saved = w.survey();
    ASSERT_TRUE(w.waitForJobs());
    const QString path = tempPath(dir, "site.skyvane");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(w.title(), tempPath(dir, "site"));
    EXPECT_FALSE(w.app->hasUnsavedResults());

    // A shown document is not asked about; scanning brings back the live title.
    w.app->onScanStop(AppDelegate::ScanTag);
    EXPECT_TRUE(w.app->isScanning());
    EXPECT_TRUE(w.title().startsWith("Skyvane"));
    ASSERT_TRUE(w.waitForResults());

    w.openPath = path;
    w.app->onFileOpen();
    // Exactly one question, because the rescan produced live results that are unsaved.
    EXPECT_EQ(w.questions(), 1);
    ASSERT_TRUE(w.waitForJobs());
    EXPECT_FALSE(w.app->isScanning());
    EXPECT_EQ(w.survey(), saved);
    EXPECT_EQ(w.title(), tempPath(dir, "site"));
    for (const auto& n : w.app->networks())
        EXPECT_TRUE(n->loadedFromFile());
    EXPECT_EQ(w.app->recentDocuments(), QStringList{path});
    // The question is the only alert; on failure the last alert's message is printed.
    EXPECT_TRUE(w.alerts.size() == 1) << w.alerts.back().message.toStdString();
}

// Once the survey shown is a saved document, its annotation cells must refuse every edit route.
TEST(DocumentWindow, NotesOfAShownDocumentCannotBeEdited)
{
    QTemporaryDir dir;
    Window w;
    w.stopWithResults();
    QTreeView* view = w.app->networksView();
    SVNetworksTableModel* model = w.app->networksModel();
    const int column = networkColumnIndex(QStringLiteral("ANNOTATIONS"));
    // The annotations column is shown so its cells are the ones whose flags matter.
    view->header()->setSectionHidden(column, false);
    EXPECT_TRUE(model->flags(model->index(0, column)) & Qt::ItemIsEditable) << "live results";

    w.savePath = tempPath(dir, "site");
    w.app->onFileSaveAs();
    ASSERT_TRUE(w.waitForJobs());
    ASSERT_FALSE(w.app->hasUnsavedResults()) << "the saved survey is now the shown document";
    // The record is taken now so its notes can be checked after the edit attempts.
    const auto record = model->rowAt(0)->bestNetwork();
    EXPECT_FALSE(model->flags(model->index(0, column)) & Qt::ItemIsEditable);
    // The model must refuse setData as well, not only hide the editable flag.
    EXPECT_FALSE(model->setData(model->index(0, column), QStringLiteral("typed"), Qt::EditRole));
    view->setCurrentIndex(model->index(0, column));
    // Both the F2 key and a direct edit() call are tried; neither may open an editor.
    QTest::keyClick(view, Qt::Key_F2);
    view->edit(model->index(0, column));
    EXPECT_FALSE(isEditingCell(*view));
    EXPECT_NE(record->annotations(), QStringLiteral("typed"));
    // The shared annotations store must not have the text for that BSSID either.
    EXPECT_NE(SVAnnotationsHelper::sharedAnnotations().annotationsForNetwork(record->bssid()), QStringLiteral("typed"));
}

// Every action that would drop live results (rescan, open, close) must ask once, and each answer
// must lead to the expected result.
TEST(DocumentWindow, SaveQuestionBeforeEveryLoss)
{
    QTemporaryDir dir;
    const QString document = tempPath(dir, "other.skyvane");
    {
        Window w;
        ASSERT_TRUE(w.waitForResults());
        w.savePath = document;
        w.app->onFileSaveAs();
        ASSERT_TRUE(w.waitForJobs());
    }
    enum class Action { Scan, Open, Close };
    enum class Outcome { Done, Nothing };
    // Each answer, whether the save panel returns a path, and whether the action then goes ahead
    // (Done) or stops (Nothing).
    const struct {
        int answer;
        bool panelGivesPath;
        Outcome outcome;
    } answers[] = {
        {DontSave, false, Outcome::Done},
        {Cancel, false, Outcome::Nothing},
        {Save, false, Outcome::Nothing}, // the save panel was cancelled
        {Save, true, Outcome::Done},     // after the save
    };
    // 3 actions times 4 answers gives 12 cases, each in a fresh window stopped with unsaved
    // results.
    for (Action action : {Action::Scan, Action::Open, Action::Close}) {
        for (const auto& a : answers) {
            SCOPED_TRACE(testing::Message() << "action " << int(action) << " answer " << a.answer << " panel "
                                            << a.panelGivesPath);
            Window w;
            w.stopWithResults();
            w.answer = a.answer;
            w.openPath = document;
            // The file name depends on both action and answer, so a file left by one case cannot
            // satisfy another's check.
            const QString saved = tempPath(dir, QStringLiteral("saved-%1-%2.skyvane").arg(int(action)).arg(a.answer));
            w.savePath = a.panelGivesPath ? saved : QString();
            bool closes = false;
            switch (action) {
            case Action::Scan: w.app->onScanStop(AppDelegate::ScanTag); break;
            case Action::Open: w.app->onFileOpen(); break;
            // windowShouldClose returns whether the close may proceed.
            case Action::Close: closes = w.app->windowShouldClose(); break;
            }
            ASSERT_TRUE(w.waitForJobs());
            EXPECT_EQ(w.questions(), 1);
            // A file is written only when the save panel gave a path.
            EXPECT_EQ(QFileInfo::exists(saved), a.panelGivesPath);
            const bool done = a.outcome == Outcome::Done;
            switch (action) {
            case Action::Scan: EXPECT_EQ(w.app->isScanning(), done); break;
            // An open that goes ahead reaches the open panel exactly once.
            case Action::Open: EXPECT_EQ(w.openPanels, done ? 1 : 0); break;
            case Action::Close:
                // After a save the close is asked again, and now passes.
                if (a.panelGivesPath)
                    EXPECT_FALSE(w.app->window()->isVisible());
                else
                    EXPECT_EQ(closes, done);
                break;
            }
        }
    }
}

// Ticking "don't ask again" is stored even when the question is cancelled, and later actions go
// ahead unasked.
TEST(DocumentWindow, TickedSuppressionIsKeptEvenOnCancel)
{
    Window w;
    w.stopWithResults();
    w.answer = Cancel;
    w.suppress = true;
    // Cancel keeps the scan stopped, but the ticked box is stored as 1 all the same.
    w.app->onScanStop(AppDelegate::ScanTag);
    EXPECT_FALSE(w.app->isScanning());
    EXPECT_EQ(sv::UserDefaults::standardUserDefaults().integerForKey(SVDefaultsKey::SaveAlertSupressionButton), 1);
    // Never asked again: later actions go on as if "Don't Save" was chosen.
    w.app->onScanStop(AppDelegate::StopTag);
    w.app->onScanStop(AppDelegate::ScanTag);
    EXPECT_TRUE(w.app->isScanning());
    EXPECT_EQ(w.questions(), 1);
    // Removed here too, so nothing after this test runs with the question suppressed.
    sv::UserDefaults::standardUserDefaults().removeObjectForKey(SVDefaultsKey::SaveAlertSupressionButton);
}

// A save that fails must keep the list, title and unsaved state, and must drop the rescan it was
// meant to precede.
TEST(DocumentWindow, FailedSaveKeepsResultsAndDropsWhatWasToFollow)
{
    QTemporaryDir dir;
    Window w;
    w.stopWithResults();
    const QStringList before = w.survey();
    const QString title = w.title();
    // A folder where the file should go cannot be replaced.
    w.savePath = tempPath(dir, "taken.skyvane");
    // A directory under the document's name makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.skyvane"));
    w.answer = Save;
    w.app->onScanStop(AppDelegate::ScanTag);
    ASSERT_TRUE(w.waitForJobs());
    // Two alerts: the question, then the failure.
    ASSERT_EQ(w.alerts.size(), 2u);
    // The file name is wrapped in the Unicode isolate marks U+2068 and U+2069.
    EXPECT_EQ(w.alerts[1].message, "The document \"\u2068taken.skyvane\u2069\" could not be saved.");
    EXPECT_EQ(w.alerts[1].style, SVAlert::Style::Critical);
    // The scan that was to follow the save does not start.
    EXPECT_FALSE(w.app->isScanning());
    EXPECT_EQ(w.survey(), before);
    EXPECT_EQ(w.title(), title);
    EXPECT_TRUE(w.app->hasUnsavedResults());
}

// Unreadable, missing or foreign files must each raise an error alert and leave the current list
// untouched.
TEST(DocumentWindow, FilesThatCannotBeOpenedLeaveTheListAsItWas)
{
    QTemporaryDir dir;
    const QString garbage = tempPath(dir, "bad.skyvane");
    // Begins like a binary plist header but is no archive.
    sv::test::writeBytes(garbage, QByteArray("bplist00 this is not an archive at all, not even close"));
    const QString wrongType = tempPath(dir, "notes.txt");
    sv::test::writeBytes(wrongType, "text");
    // Garbage and a missing file both get the "valid format" text. The .txt file and the
    // upper-case extension, which does not even exist, get "not supported", so at open time the
    // extension is matched case-sensitively.
    const struct {
        QString path;
        QString message, informative;
    } cases[] = {
        {garbage, "The file \"\u2068bad.skyvane\u2069\" could not be read.", "The file does not have a valid format."},
        {tempPath(dir, "gone.skyvane"), "The file \"\u2068gone.skyvane\u2069\" could not be read.",
         "The file does not have a valid format."},
        {wrongType, "The file \"\u2068notes.txt\u2069\" could not be read.",
         "This file's format is not supported in this version of Skyvane."},
        {tempPath(dir, "upper.SKYVANE"), "The file \"\u2068upper.SKYVANE\u2069\" could not be read.",
         "This file's format is not supported in this version of Skyvane."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Window w;
        w.stopWithResults();
        const QStringList before = w.survey();
        // The question comes first as alerts[0], answered Don't Save by default; the failure is
        // alerts[1].
        w.app->applicationOpenFile(c.path);
        ASSERT_TRUE(w.waitForJobs());
        ASSERT_EQ(w.alerts.size(), 2u);
        EXPECT_EQ(w.alerts[1].message, c.message);
        EXPECT_EQ(w.alerts[1].informative, c.informative);
        EXPECT_EQ(w.alerts[1].style, SVAlert::Style::Critical);
        EXPECT_EQ(w.survey(), before);
        EXPECT_TRUE(w.app->hasUnsavedResults());
    }
}

// Dropping onto the window is accepted only for exactly one file with the document extension, in
// any letter case.
TEST(DocumentWindow, DropTargetTakesOneDocument)
{
    Window w;
    const struct {
        QStringList files;
        bool accepted;
    } cases[] = {
        {{"/a/b/site.skyvane"}, true},
        {{"/a/b/SITE.SKYVANE"}, true},
        {{"/a/b/site.skyvane", "/a/b/other.skyvane"}, false},
        {{"/a/b/site.csv"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : c.files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        // The drag-enter event is sent straight to the window, and its acceptance is read back.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.app->window(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.files.join(' ').toStdString();
    }
}

namespace {

// The document of the window's current list, written as the save job writes it.
QString writeDocumentOf(const Window& w, const QString& path)
{
    QString error;
    // EXPECT reports the writer's error text if writing fails.
    EXPECT_TRUE(SVDocument::write(path, w.app->networks(), w.app->lastScanTime(), &error)) << error.toStdString();
    return path;
}

} // namespace

// A fifo, a directory, a link to a fifo and a link to a device must be refused as unreadable;
// reading a fifo without a writer would block.
TEST(DocumentWindow, WhatIsNoRegularFileIsRefusedWithoutWaitingOnIt)
{
    QTemporaryDir dir;
    const QString fifo = tempPath(dir, "fifo.skyvane");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.skyvane"));
    ASSERT_TRUE(QFile::link(fifo, tempPath(dir, "link-to-fifo.skyvane")));
    ASSERT_TRUE(QFile::link("/dev/zero", tempPath(dir, "device.skyvane")));
    for (const char* name : {"fifo.skyvane", "folder.skyvane", "link-to-fifo.skyvane", "device.skyvane"}) {
        SCOPED_TRACE(name);
        Window w;
        w.stopWithResults();
        const QStringList before = w.survey();
        w.app->applicationOpenFile(tempPath(dir, name));
        ASSERT_TRUE(w.waitForJobs());
        ASSERT_EQ(w.alerts.size(), 2u);
        // Each one gets the same "could not be read" message and "valid format" text.
        EXPECT_EQ(w.alerts[1].message, QStringLiteral("The file \"\u2068%1\u2069\" could not be read.").arg(name));
        EXPECT_EQ(w.alerts[1].informative, "The file does not have a valid format.");
        EXPECT_EQ(w.survey(), before);
    }
    // A link to a document is a document.
    Window w;
    w.stopWithResults();
    const QStringList saved = w.survey();
    ASSERT_TRUE(QFile::link(writeDocumentOf(w, tempPath(dir, "real.skyvane")), tempPath(dir, "link.skyvane")));
    // The scan is restarted before the open, so the open has live results to replace.
    w.app->onScanStop(AppDelegate::ScanTag);
    w.app->applicationOpenFile(tempPath(dir, "link.skyvane"));
    ASSERT_TRUE(w.waitForJobs());
    EXPECT_EQ(w.survey(), saved);
}

namespace {

// A reader that waits, as on a stalled network mount, until released. Held
// by the readers' threads too, so it outlives the window.
struct StalledReader {
    // open is guarded by mutex. waiting counts reader calls that have begun; it is atomic because
    // those calls run on reader threads.
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> waiting{0};

    static AppDelegate::Options options(const std::shared_ptr<StalledReader>& reader)
    {
        AppDelegate::Options o;
        // The lambda holds the shared_ptr, so the stall outlives the window. Each call bumps
        // waiting, blocks until release(), then reads the file normally.
        o.documentReader = [reader](const QString& path, QString* error) {
            ++reader->waiting;
            std::unique_lock lock(reader->mutex);
            reader->released.wait(lock, [&] { return reader->open; });
            return SVDocument::read(path, error);
        };
        return o;
    }
    void release()
    {
        // open is set under the lock so no waiting reader misses the wake-up.
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

// The first visible progress sheet among the window's children, or null when none shows.
SVProgressWindowController* shownSheet(const Window& w)
{
    for (auto* sheet : w.app->window()->findChildren<SVProgressWindowController*>())
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

} // namespace

// Cancelling a stalled open must restore the window at once, and closing during a second stalled
// open must not wait for either reader.
TEST(DocumentWindow, AnOpenCanBeCancelledAndQuittingDoesNotWaitForIt)
{
    QTemporaryDir dir;
    auto reader = std::make_shared<StalledReader>();
    {
        Window w(StalledReader::options(reader));
        w.stopWithResults();
        const QString document = writeDocumentOf(w, tempPath(dir, "stalled.skyvane"));
        const QStringList before = w.survey();
        const QString title = w.title();

        w.app->applicationOpenFile(document);
        // Waiting until the reader has started makes sure the open is in flight before cancelling.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader->waiting == 1; }, 60000));
        ASSERT_TRUE(w.app->isOpening());
        SVProgressWindowController* sheet = shownSheet(w);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->cancelButton()->isVisible());
        // The cancel returns while the reader is still blocked; the list, title and unsaved state
        // stay as before.
        sheet->cancelButton()->click();
        EXPECT_FALSE(w.app->isOpening());
        EXPECT_FALSE(shownSheet(w));
        EXPECT_EQ(w.survey(), before);
        EXPECT_EQ(w.title(), title);
        EXPECT_TRUE(w.app->hasUnsavedResults());

        // Quit while another open waits: the window closes after the
        // question, and the controller goes without waiting for the reader.
        w.app->applicationOpenFile(document);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader->waiting == 2; }, 60000));
        ASSERT_TRUE(shownSheet(w));
        // The third question comes from the close; the first two came from the two opens.
        w.app->window()->close();
        EXPECT_FALSE(w.app->window()->isVisible());
        EXPECT_FALSE(w.app->isOpening());
        EXPECT_EQ(w.questions(), 3);
    }
    // Both blocked readers outlive the window, and runningDocumentReaders still counts them.
    EXPECT_GE(AppDelegate::runningDocumentReaders(), 2);
    // What the readers find now reaches nobody.
    reader->release();
    // Once released they finish, and the count falls to zero.
    EXPECT_TRUE(QTest::qWaitFor([] { return AppDelegate::runningDocumentReaders() == 0; }, 60000));
    QCoreApplication::processEvents();
}

// A document opened by a bare relative name is recognised as the shown document.
TEST(DocumentWindow, ADocumentIsKnownAsOneWhateverItsName)
{
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    // The working directory becomes the temp folder so the bare name resolves; it is restored
    // afterwards.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        Window w;
        w.stopWithResults();
        writeDocumentOf(w, tempPath(dir, "Skyvane-test.skyvane"));
        // The title is the base name, and the opened document counts as saved.
        w.app->applicationOpenFile("Skyvane-test.skyvane"); // as given on the command line
        ASSERT_TRUE(w.waitForJobs());
        EXPECT_EQ(w.title(), "Skyvane-test");
        EXPECT_FALSE(w.app->hasUnsavedResults());
        const int asked = w.questions();
        // The close passes without asking another question.
        EXPECT_TRUE(w.app->windowShouldClose());
        EXPECT_EQ(w.questions(), asked) << "a shown document is not asked about";
    }
    QDir::setCurrent(cwd);
}

namespace {

// A record whose archive holds `samples` samples, more than a record keeps.
struct LongRecord : sv::KeyedArchivable {
    LongRecord(QString b, int n) : bssid(std::move(b)), samples(n) {}
    QString bssid;
    int samples = 0;
    QStringList archiveClassChain() const override { return {"SVNetwork", "NSObject"}; }
    void encodeWithCoder(sv::KeyedArchiver& coder) const override
    {
        coder.encodeObject("network", QVariantMap{{"bssid", bssid}, {"channelNumber", 6}, {"rssiValue", -60}});
        std::vector<SVDataPoint> points;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        for (int i = 0; i < samples; ++i)
            points.emplace_back(-60, -92, 1, 10, start.addSecs(2 * i));
        coder.beginArray("dataPoints");
        SVDataPoint::encodeArray(coder, points, {});
        coder.endArray();
        coder.encodeDate("lastSeen", start.addSecs(2 * samples));
    }
};

} // namespace

TEST(DocumentWindow, SamplesADocumentHoldsBeyondWhatARecordKeepsAreToldOnce)
{
    QTemporaryDir dir;
    constexpr int Kept = int(SVNetwork::MaximumDataPoints);
    // Kept+100, Kept+23 and 10 samples: 100+23 = 123 are dropped out of 2*Kept+133 in total, and
    // the expected text uses both numbers.
    const LongRecord records[] = {{"00:11:22:33:44:01", Kept + 100},
                                  {"00:11:22:33:44:02", Kept + 23},
                                  {"00:11:22:33:44:03", 10}};
    QByteArray bytes;
    sv::KeyedArchiver coder(&bytes);
    coder.beginDictionary("root");
    coder.beginArray("networks");
    for (const auto& r : records)
        coder.appendArchivable(r);
    coder.endArray();
    coder.endDictionary();
    ASSERT_TRUE(coder.finish());
    const QString path = tempPath(dir, "long.skyvane");
    sv::test::writeBytes(path, bytes);

    Window w;
    w.stopWithResults();
    w.app->applicationOpenFile(path);
    ASSERT_TRUE(w.waitForJobs());
    // The notice can arrive after the job ends. The test waits for it, then processes events so a
    // second notice would show before the count is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.alerts.size() >= 2; }, 60000));
    QCoreApplication::processEvents();
    ASSERT_EQ(w.app->networks().size(), 3);
    ASSERT_EQ(w.alerts.size(), 2u) << "told once";
    EXPECT_EQ(w.alerts[1].message, "Some samples in \"\u2068long.skyvane\u2069\" were left out.");
    EXPECT_EQ(w.alerts[1].informative,
              QStringLiteral("123 of the document's %1 samples were left out: a network keeps only its newest %2. "
                             "Saving this survey keeps only the samples shown.")
                  .arg(2 * Kept + 123 + 10)
                  .arg(Kept));
    // Informational, unlike the Critical style of the failures.
    EXPECT_EQ(w.alerts[1].style, SVAlert::Style::Informational);
}

namespace {

// Picks path in panel, or cancels it when path is empty, and again until
// the panel has closed: while its folder still loads (a busy machine), the
// panel may refuse the pick with a "not found" box of its own.
void pickInPanel(const QPointer<QFileDialog>& panel, const QString& path)
{
    // QPointer turns null if the panel is deleted; the retries stop once it is gone or hidden.
    if (!panel || !panel->isVisible())
        return;
    // A "not found" box from the panel is dismissed, and the pick is tried again on the next
    // round.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box->parentWidget() == panel) {
        box->reject();
    } else if (path.isEmpty()) {
        panel->reject();
    } else {
        panel->selectFile(path);
        // Invoked by name, as the Open button would, instead of calling accept() directly.
        QMetaObject::invokeMethod(panel, "accept"); // as the Open button does
    }
    // Runs again every 10 ms until the panel has closed.
    QTimer::singleShot(10, qApp, [=] { pickInPanel(panel, path); });
}

// Answers the next file panel the window runs: notes the folder it starts
// in, then picks path in it, or cancels when path is empty.
void answerPanel(QString* startedIn, const QString& path)
{
    // Polls every 10 ms until a QFileDialog is the active modal widget, then notes its folder and
    // starts picking.
    QTimer::singleShot(10, qApp, [=] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel) {
            answerPanel(startedIn, path);
            return;
        }
        *startedIn = panel->directory().absolutePath();
        pickInPanel(panel, path);
    });
}

} // namespace

// Open and save panels start in Documents at first, then in the folder last used for a survey, and
// this survives a restart.
TEST(DocumentWindow, PanelsStartInTheFolderLastUsedForASurvey)
{
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(SVDefaultsKey::LastSurveyFolder);
    // Suppressing the question keeps the panel the first modal widget.
    defaults.setInteger(1, SVDefaultsKey::SaveAlertSupressionButton); // no question before opening
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    QTemporaryDir dir;
    // Canonical, to match the panel's absolute path even where the temp folder is reached through
    // a link.
    const QString surveys = QFileInfo(dir.path()).canonicalFilePath();
    const QString chosen = QDir(surveys).filePath("site.skyvane");
    {
        // The content is no survey, so the open fails, yet its folder still becomes the last one
        // used.
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a survey");
    }
    // This test's window answers every alert, including the read failure, with the first button.
    SVAlert::setAutomaticResponder([](const SVAlert&) { return SVAlert::FirstButtonReturn; });
    auto app = sv::test::makeWindow();
    app->applicationWillFinishLaunching();
    QString startedIn;
    answerPanel(&startedIn, chosen);
    // answerPanel is scheduled first, so its timer fires inside the panel's modal loop.
    app->onFileOpen();
    // With no folder stored, the open panel starts in Documents.
    EXPECT_EQ(startedIn, QFileInfo(documents).canonicalFilePath());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->isOpening(); }, 60000));

    // The folder just used, by the open panel and the save panel alike.
    answerPanel(&startedIn, {});
    app->onFileOpen();
    EXPECT_EQ(startedIn, surveys);
    startedIn.clear();
    answerPanel(&startedIn, {});
    app->showSavePanel();
    EXPECT_EQ(startedIn, surveys);
    sv::test::endWindow(app);

    // And at the next start.
    app = sv::test::makeWindow();
    app->applicationWillFinishLaunching();
    startedIn.clear();
    answerPanel(&startedIn, {});
    app->onFileOpen();
    EXPECT_EQ(startedIn, surveys);
    sv::test::endWindow(app);
    // Both settings are removed so later tests start without them.
    defaults.removeObjectForKey(SVDefaultsKey::LastSurveyFolder);
    defaults.removeObjectForKey(SVDefaultsKey::SaveAlertSupressionButton);
}
