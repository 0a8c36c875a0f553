/*
 * Tests SVAnnotationsHelper, a store of notes keyed by BSSID and kept as a property list in an
 * application folder, against a real temporary directory and settings file. Each test gets a fresh
 * folder path and UserDefaults, builds a store on that folder, and fills it with readFromDisk
 * before use. It then edits with setAnnotationsForNetwork and writes with saveToDisk or the
 * background form. The cases cover trimming and removal, merging an old settings key, damaged or
 * unopenable files, values that are not text, size limits, and failed writes reported through
 * SaveResults. They also cover symlinks, several threads, and two stores sharing one file.
 */
#include <gtest/gtest.h>

#include "model/SVAnnotationsHelper.h"
#include "platform/FileWriter.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "support/WriterWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The fixture gives every test its own temporary directory, removed when the test ends.
class Annotations : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The folder is not created up front, so each test decides whether it exists, and in what
    // form.
    QString folder() const { return dir.filePath("Skyvane"); }
    QString file() const { return folder() + "/annotations.plist"; }
    // Settings live in the same temporary directory, so the old "Annotations" key never leaks
    // between tests.
    sv::UserDefaults defaults{dir.filePath("settings.conf")};

    // Writes raw bytes without any property-list encoding, so tests can plant damaged or foreign
    // content.
    void writeFile(const QByteArray& bytes)
    {
        QDir().mkpath(folder());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(Annotations, TrimsRemovesEmptyAndRoundTripsThroughTheFile)
{
    {
        // Scoped so the store is gone before the folder is listed.
        SVAnnotationsHelper store(folder(), &defaults);
        store.readFromDisk();
        // Leading and trailing whitespace, including the newline, is trimmed before storing.
        store.setAnnotationsForNetwork("AA:BB:CC:DD:EE:01", "  desk in room 4\n");
        store.setAnnotationsForNetwork("AA:BB:CC:DD:EE:02", "a \"quoted\" <b>&amp;</b> note");
        store.setAnnotationsForNetwork("AA:BB:CC:DD:EE:03", "gone soon");
        // A note that is only whitespace removes the entry instead of storing an empty note.
        store.setAnnotationsForNetwork("AA:BB:CC:DD:EE:03", " \t\r\n ");
        EXPECT_EQ(store.annotationsForNetwork("AA:BB:CC:DD:EE:01"), "desk in room 4");
        EXPECT_FALSE(store.annotations().contains("AA:BB:CC:DD:EE:03"));
        ASSERT_TRUE(store.saveToDisk());
    }
    // No temporary file is left beside the store.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"annotations.plist"});
    // Markup-like characters and quotes survive the round trip unchanged.
    SVAnnotationsHelper again(folder(), &defaults);
    again.readFromDisk();
    EXPECT_EQ(again.annotations(),
              (QMap<QString, QString>{{"AA:BB:CC:DD:EE:01", "desk in room 4"},
                                      {"AA:BB:CC:DD:EE:02", "a \"quoted\" <b>&amp;</b> note"}}));
    // Reading again keeps what is in memory.
    again.setAnnotationsForNetwork("AA:BB:CC:DD:EE:09", "new");
    // Reading again merges from the file and does not drop an unsaved edit.
    again.readFromDisk();
    EXPECT_EQ(again.annotationsForNetwork("AA:BB:CC:DD:EE:09"), "new");
}

TEST_F(Annotations, OldSettingsKeyIsMergedAndRemovedOnlyOnceSaved)
{
    QDir().mkpath(folder());
    // The file and the old settings key both hold a note for ..01, and the settings value wins the
    // merge.
    sv::PropertyList::writeFile(QVariantMap{{"AA:00:00:00:00:01", "from file"}, {"AA:00:00:00:00:02", "file only"}},
                                file());
    defaults.setObject(QVariantMap{{"AA:00:00:00:00:01", "from settings"}, {"AA:00:00:00:00:03", "settings only"}},
                       "Annotations");
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    const QMap<QString, QString> merged{{"AA:00:00:00:00:01", "from settings"},
                                        {"AA:00:00:00:00:02", "file only"},
                                        {"AA:00:00:00:00:03", "settings only"}};
    EXPECT_EQ(store.annotations(), merged);
    // The key is removed only because readFromDisk already saved the merged store, which the three
    // entries in the file confirm.
    EXPECT_FALSE(defaults.hasStoredValue("Annotations"));
    EXPECT_EQ(sv::PropertyList::readFile(file()).toMap().size(), 3);
}

TEST_F(Annotations, OldSettingsKeyStaysWhenTheMergedStoreCannotBeWritten)
{
    // A plain file where the folder should be: nothing can be saved.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The merged store cannot be written here, so the settings key stays and the note is not lost.
    defaults.setObject(QVariantMap{{"AA:00:00:00:00:01", "keep me"}}, "Annotations");
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    EXPECT_EQ(store.annotationsForNetwork("AA:00:00:00:00:01"), "keep me");
    EXPECT_TRUE(defaults.hasStoredValue("Annotations"));
    EXPECT_FALSE(store.saveToDisk());
}

TEST_F(Annotations, UnreadableFileIsMovedAsideNeverOverwritten)
{
    // A property list cut off mid-key, which cannot be parsed.
    const QByteArray garbage = "<?xml version=\"1.0\"?><plist><dict><key>AA";
    writeFile(garbage);
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    EXPECT_TRUE(store.annotations().isEmpty());
    EXPECT_EQ(store.movedAsidePath(), file() + ".corrupt"); // for the window to tell
    // Moving a damaged file aside is not reported as a read error.
    EXPECT_EQ(store.readError(), "");
    store.setAnnotationsForNetwork("AA:00:00:00:00:01", "after");
    ASSERT_TRUE(store.saveToDisk());
    QFile aside(file() + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The file set aside holds the damaged bytes unchanged.
    EXPECT_EQ(aside.readAll(), garbage);
    EXPECT_EQ(sv::PropertyList::readFile(file()).toMap().value("AA:00:00:00:00:01").toString(), "after");

    // A second bad file does not replace the first one set aside.
    writeFile("not a plist");
    SVAnnotationsHelper second(folder(), &defaults);
    second.readFromDisk();
    // The second damaged file is set aside under a distinct name, so both copies exist.
    EXPECT_EQ(QDir(folder()).entryList({"annotations.plist.corrupt*"}).size(), 2);
}

TEST_F(Annotations, ValuesThatAreNotTextAreKeptAsTheyWere)
{
    QDir().mkpath(folder());
    // Values of other property-list types that annotations() cannot show as text.
    const QVariantMap others{{"AA:00:00:00:00:02", qint64(42)},
                             {"AA:00:00:00:00:03", QVariantList{"x"}},
                             {"AA:00:00:00:00:04", QByteArray("raw")}};
    QVariantMap stored = others;
    stored.insert("AA:00:00:00:00:01", "text");
    sv::PropertyList::writeFile(stored, file());
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    // Only the text entry is exposed, but the others are kept for the save.
    EXPECT_EQ(store.annotations(), (QMap<QString, QString>{{"AA:00:00:00:00:01", "text"}}));

    store.setAnnotationsForNetwork("AA:00:00:00:00:05", "new");
    store.setAnnotationsForNetwork("AA:00:00:00:00:04", "text now"); // an edit replaces what it did not understand
    ASSERT_TRUE(store.saveToDisk());
    // The saved file carries the untouched non-text values as before, with ..04 replaced by the
    // edited text.
    QVariantMap expected = others;
    expected.remove("AA:00:00:00:00:04");
    expected.insert("AA:00:00:00:00:01", "text");
    expected.insert("AA:00:00:00:00:04", "text now");
    expected.insert("AA:00:00:00:00:05", "new");
    EXPECT_EQ(sv::PropertyList::readFile(file()), QVariant(expected));
}

TEST_F(Annotations, TextThatNoFileCanHoldNeverBlocksTheSave)
{
    // A binary list whose only key is UTF-16 "a" and a NUL (53 bytes).
    writeFile(QByteArray("bplist00\xD1\x01\x02\x62\x00\x61\x00\x00\x51x\x08\x0B\x10", 21) + QByteArray(6, '\0')
              + "\x01\x01" + QByteArray(7, '\0') + "\x03" + QByteArray(15, '\0') + "\x12");
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    // Nothing usable is read from this file, and it is not treated as a reason to refuse saving.
    EXPECT_TRUE(store.annotations().isEmpty());
    // The note holds a NUL character in the middle, twelve UTF-16 units long.
    store.setAnnotationsForNetwork("AA:00:00:00:00:01", QStringView(u"before\0after", 12).toString());
    ASSERT_TRUE(store.saveToDisk());
    // The NUL is dropped on save, and the unusable key from the old file does not appear.
    EXPECT_EQ(sv::PropertyList::readFile(file()), QVariant(QVariantMap{{"AA:00:00:00:00:01", "beforeafter"}}));
}

using sv::test::WriterWatch;

// WriterWatch counts files created for writing and, with full set, makes writes fail as if the
// disk were full, as the ENOSPC text checked below shows.
TEST_F(Annotations, UnchangedStoreIsNotRewrittenAndAFailedSaveIsPosted)
{
    writeFile(sv::PropertyList::toXml(QVariantMap{{"AA:00:00:00:00:01", "kept"}}));
    const QByteArray old = sv::test::readAll(file());
    sv::test::SaveResults saves;

    WriterWatch watch;
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    // " kept\n" trims to the stored "kept", so nothing changes and no file is created.
    store.setAnnotationsForNetwork("AA:00:00:00:00:01", " kept\n");
    EXPECT_TRUE(store.saveToDisk());
    EXPECT_EQ(watch.created, 0);

    store.setAnnotationsForNetwork("AA:00:00:00:00:02", "lost?");
    watch.full = true;
    // The failed save leaves the old file bytes in place and posts one failure naming the path and
    // the system error.
    EXPECT_FALSE(store.saveToDisk());
    EXPECT_EQ(sv::test::readAll(file()), old);
    ASSERT_EQ(saves.failed.size(), 1);
    EXPECT_TRUE(saves.failed[0].contains(file())) << saves.failed[0].toStdString();
    EXPECT_TRUE(saves.failed[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << saves.failed[0].toStdString();

    watch.full = false;
    // The edit was kept after the failure, so a later save writes it.
    EXPECT_TRUE(store.saveToDisk()) << "the edit is still pending";
    EXPECT_EQ(saves.succeeded, QStringList{file()});
    EXPECT_EQ(sv::PropertyList::readFile(file()).toMap().value("AA:00:00:00:00:02").toString(), "lost?");
}

TEST_F(Annotations, FileThatCannotBeOpenedIsLeftAloneAndEditsWaitForTheNextSave)
{
    // A folder in the file's place cannot be opened, even by root.
    ASSERT_TRUE(QDir().mkpath(file()));
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    // A file that exists but cannot be opened is a read error that names its path.
    EXPECT_FALSE(store.readError().isEmpty());
    EXPECT_TRUE(store.readError().contains(file())) << store.readError().toStdString();
    store.setAnnotationsForNetwork("AA:00:00:00:00:01", "made while unreadable");
    // Saving is refused while the file's contents are unknown, so its notes cannot be overwritten.
    EXPECT_FALSE(store.saveToDisk());
    EXPECT_TRUE(QFileInfo(file()).isDir()) << "nothing written over it";
    EXPECT_TRUE(QDir(folder()).entryList({"*.corrupt*"}).isEmpty()) << "nor set aside as damaged";
    EXPECT_EQ(store.annotationsForNetwork("AA:00:00:00:00:01"), "made while unreadable");

    // Readable again: the next save merges this run's edits into it.
    QDir(file()).removeRecursively();
    writeFile(sv::PropertyList::toXml(QVariantMap{{"AA:00:00:00:00:02", "from the file"}}));
    // Once readable, the save merges the file's notes with this run's edit and loads them into
    // memory too.
    ASSERT_TRUE(store.saveToDisk());
    EXPECT_EQ(sv::PropertyList::readFile(file()),
              QVariant(QVariantMap{{"AA:00:00:00:00:01", "made while unreadable"}, {"AA:00:00:00:00:02", "from the file"}}));
    EXPECT_EQ(store.annotationsForNetwork("AA:00:00:00:00:02"), "from the file");
}

TEST_F(Annotations, EditsAndSavesFromManyThreads)
{
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    std::vector<std::thread> threads;
    // Four threads each use 50 distinct keys, four times over, giving 200 keys. Every 40th
    // iteration saves while the other threads keep editing.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 200; ++i) {
                const QString bssid = QStringLiteral("AA:00:00:00:%1:%2").arg(t, 2, 10, QChar('0')).arg(i % 50, 2, 10, QChar('0'));
                store.setAnnotationsForNetwork(bssid, QStringLiteral("note %1").arg(i));
                (void)store.annotationsForNetwork(bssid);
                if (i % 40 == 0)
                    store.saveToDisk();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    ASSERT_TRUE(store.saveToDisk());
    SVAnnotationsHelper again(folder(), &defaults);
    again.readFromDisk();
    // All 200 keys reach the file, and the file matches the in-memory map.
    EXPECT_EQ(again.annotations().size(), 200);
    EXPECT_EQ(again.annotations(), store.annotations());
}

TEST_F(Annotations, SymlinkedFileIsWrittenThroughItsLink)
{
    // The real file lives in another folder, and the store's path is a symbolic link to it.
    const QString real = dir.filePath("synced/annotations.plist");
    QDir().mkpath(dir.filePath("synced"));
    QDir().mkpath(folder());
    ASSERT_TRUE(sv::PropertyList::writeFile(QVariantMap{{"AA:00:00:00:00:01", "from the link"}}, real));
    ASSERT_TRUE(QFile::link(real, file()));
    SVAnnotationsHelper store(folder(), &defaults);
    store.readFromDisk();
    EXPECT_EQ(store.annotationsForNetwork("AA:00:00:00:00:01"), "from the link");
    store.setAnnotationsForNetwork("AA:00:00:00:00:02", "added");
    ASSERT_TRUE(store.saveToDisk());
    // The link is kept rather than replaced by a regular file, and the new note reaches the real
    // file.
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_EQ(sv::PropertyList::readFile(real),
              QVariant(QVariantMap{{"AA:00:00:00:00:01", "from the link"}, {"AA:00:00:00:00:02", "added"}}));
}

TEST_F(Annotations, TwoRunsOnOneFileKeepEachOthersNotes)
{
    using Notes = QMap<QString, QString>;
    // Reads the file directly, bypassing any store, to see what was actually written.
    auto onDisk = [this] {
        Notes notes;
        const QVariantMap map = sv::PropertyList::readFile(file()).toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            notes.insert(it.key(), it.value().toString());
        return notes;
    };
    SVAnnotationsHelper first(folder(), &defaults);
    first.readFromDisk();
    first.setAnnotationsForNetwork("AA:00:00:00:00:01", "typed in the first");
    first.setAnnotationsForNetwork("AA:00:00:00:00:03", "soon removed by the first");
    ASSERT_TRUE(first.saveToDisk());

    SVAnnotationsHelper second(folder(), &defaults);
    second.readFromDisk();
    second.setAnnotationsForNetwork("AA:00:00:00:00:02", "imported in the second");
    // The first removes ..03 and adds ..04 after the second has already loaded the file.
    first.setAnnotationsForNetwork("AA:00:00:00:00:03", "");
    first.setAnnotationsForNetwork("AA:00:00:00:00:04", "typed in the first later");
    ASSERT_TRUE(first.saveToDisk());
    // The second still shows the note the first removed; it did not touch it,
    // so its save does not bring it back, and the first's new note stays.
    EXPECT_EQ(second.annotationsForNetwork("AA:00:00:00:00:03"), "soon removed by the first");
    ASSERT_TRUE(second.saveToDisk());
    const Notes all{{"AA:00:00:00:00:01", "typed in the first"},
                    {"AA:00:00:00:00:02", "imported in the second"},
                    {"AA:00:00:00:00:04", "typed in the first later"}};
    // ..03 stays removed, because the second only writes keys it changed itself.
    EXPECT_EQ(onDisk(), all);
    EXPECT_EQ(second.annotations(), all) << "a save takes in what the other wrote";

    // A change of the second to a note the first made is the newest word.
    second.setAnnotationsForNetwork("AA:00:00:00:00:01", "changed in the second");
    ASSERT_TRUE(second.saveToDisk());
    first.setAnnotationsForNetwork("AA:00:00:00:00:05", "another");
    // The first never edited ..01 after the second changed it, so its save keeps the second's
    // text. The four keys are 01, 02, 04 and 05.
    ASSERT_TRUE(first.saveToDisk());
    EXPECT_EQ(onDisk().value("AA:00:00:00:00:01"), "changed in the second");
    EXPECT_EQ(onDisk().size(), 4);
}

TEST_F(Annotations, NeverWritesWhatTheNextStartWouldRefuse)
{
    // The third constructor argument caps the file size the store will read or write.
    constexpr qint64 limit = 4096;
    QMap<QString, QString> saved;
    {
        SVAnnotationsHelper store(folder(), &defaults, limit);
        store.readFromDisk();
        // Escaped, each "&" takes five bytes of the file.
        for (int i = 0; store.fileSizeWith({{QString::asprintf("AA:00:00:00:00:%02X", i), QString(40, '&')}}) <= limit;
             ++i)
            store.setAnnotationsForNetwork(QString::asprintf("AA:00:00:00:00:%02X", i), QString(40, '&'));
        // Notes are added only while fileSizeWith, the size the file would have with one more
        // entry, stays within the limit.
        ASSERT_TRUE(store.saveToDisk());
        saved = store.annotations();
        EXPECT_EQ(store.fileSizeWith({}), QFileInfo(file()).size()) << "the size asked is the size written";

        // One more note would take the file past what is read back: the save
        // is refused and the file stays as it was.
        const QByteArray before = sv::test::readAll(file());
        store.setAnnotationsForNetwork("AA:00:00:00:01:00", QString(40, '&'));
        sv::test::SaveResults saves;
        // The extra note would exceed the limit, so the save fails with a "larger than" message
        // and the file keeps its bytes.
        EXPECT_FALSE(store.saveToDisk());
        ASSERT_EQ(saves.failed.size(), 1);
        EXPECT_TRUE(saves.failed[0].contains("larger than")) << saves.failed[0].toStdString();
        EXPECT_EQ(sv::test::readAll(file()), before);
    }
    // A store with the same limit reads the file back without error or setting it aside.
    SVAnnotationsHelper next(folder(), &defaults, limit);
    next.readFromDisk();
    EXPECT_EQ(next.readError(), "");
    EXPECT_EQ(next.movedAsidePath(), "");
    EXPECT_EQ(next.annotations(), saved);
}

TEST_F(Annotations, AFileOnlyLargerThanExpectedIsLeftAloneNotMovedAside)
{
    // A single 5000-character note puts the file over the 4096-byte limit used below.
    const QVariantMap large{{"AA:00:00:00:00:01", QString(5000, 'x')}};
    QDir().mkpath(folder());
    ASSERT_TRUE(sv::PropertyList::writeFile(large, file()));
    const QByteArray before = sv::test::readAll(file());
    SVAnnotationsHelper store(folder(), &defaults, 4096);
    store.readFromDisk();
    // An oversized file is a read error, not damage, so it is not moved aside and saving stays
    // refused.
    EXPECT_TRUE(store.readError().contains("larger than")) << store.readError().toStdString();
    EXPECT_EQ(store.movedAsidePath(), "");
    store.setAnnotationsForNetwork("AA:00:00:00:00:02", "new");
    EXPECT_FALSE(store.saveToDisk());
    EXPECT_EQ(sv::test::readAll(file()), before);
    EXPECT_TRUE(QDir(folder()).entryList({"*.corrupt*"}).isEmpty());

    // The application's own store reads it.
    SVAnnotationsHelper whole(folder(), &defaults);
    // Without the small limit the same file reads normally.
    whole.readFromDisk();
    EXPECT_EQ(whole.annotationsForNetwork("AA:00:00:00:00:01"), QString(5000, 'x'));
}

TEST(SharedAnnotations, LivesInTheApplicationFolderOfTheTestHome)
{
    // The shared store sits under HOME, and the application folder name appears exactly once in
    // its path.
    const QString path = SVAnnotationsHelper::sharedAnnotations().path();
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("HOME"))) << path.toStdString();
    EXPECT_TRUE(path.endsWith("/Skyvane/annotations.plist")) << path.toStdString();
    EXPECT_EQ(path.count("Skyvane"), 1) << path.toStdString();
}

TEST_F(Annotations, BackgroundSavesLandInOrderAndTheLastIsKept)
{
    QMap<QString, QString> expected;
    {
        SVAnnotationsHelper store(folder(), &defaults);
        store.readFromDisk();
        // Edits keep coming while saves are written: whatever lands last
        // holds the newest map.
        for (int i = 0; i < 300; ++i) {
            // The 300 keys run from ..00:00 to ..01:2B. Every seventh iteration also overwrites
            // FF:FF, giving 301 keys in all.
            const QString bssid = QString::asprintf("AA:00:00:00:%02X:%02X", i / 256, i % 256);
            store.setAnnotationsForNetwork(bssid, QStringLiteral("note %1").arg(i));
            expected.insert(bssid, QStringLiteral("note %1").arg(i));
            if (i % 7 == 0) {
                store.setAnnotationsForNetwork("AA:00:00:00:FF:FF", QStringLiteral("edited %1").arg(i));
                expected.insert("AA:00:00:00:FF:FF", QStringLiteral("edited %1").arg(i));
            }
            store.saveToDiskInBackground();
        }
        // Waiting lets every queued save finish before the file is checked.
        store.waitForBackgroundSaves();
        EXPECT_EQ(sv::PropertyList::readFile(file()).toMap().size(), expected.size());

        // Asked for and not waited for: the store finishes it before it goes.
        store.setAnnotationsForNetwork("AA:00:00:00:00:00", "last words");
        expected.insert("AA:00:00:00:00:00", "last words");
        // Not waited for: the store's destruction still completes this save, as the fresh store
        // below shows.
        store.saveToDiskInBackground();
    }
    SVAnnotationsHelper again(folder(), &defaults);
    again.readFromDisk();
    EXPECT_EQ(again.annotations(), expected);
    // No temporary or hidden file is left beside the store.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"annotations.plist"});
}

} // namespace
