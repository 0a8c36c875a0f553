/*
 * Exercises the writer that replaces a file through a hidden temporary: open makes the temporary,
 * writes go to it, commit puts it in place, and destruction without commit drops it. A fault hook
 * set through setFileWriterFaultHook makes one step (create, write, sync, close, rename) report an
 * errno. Each failure path can then be checked for the old content, an error naming the path and
 * reason, and no leftover files. Further cases cover writes through symbolic links, the sweep of
 * temporaries left by killed writes, and which links are followed in a shared sticky folder.
 */
#include "platform/FileWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Lists plain and hidden files, so dot-prefixed temporaries show up; folders are left out.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(FileWriter, ReplacesWholeAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.plist"));
    ASSERT_TRUE(sv::writeFileWhole(path, "old"));
    // Owner-only permissions before the write let the test see that the replaced file keeps the
    // old file's mode.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    QByteArray big(3 * 1024 * 1024 + 17, 'x'); // larger than the writer's buffer
    sv::FileWriter writer(path);
    ASSERT_TRUE(writer.open());
    ASSERT_EQ(writer.device()->write("head"), 4);
    ASSERT_EQ(writer.device()->write(big), big.size());
    ASSERT_TRUE(writer.commit()) << writer.errorString().toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "head" + big);
    // Owner, group and other bits; the "user" bits repeat the owner's.
    const auto ownerGroupOther = QFile::permissions(path) & QFileDevice::Permissions(0x7077);
    EXPECT_EQ(ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    // Only the target may remain after commit, so no temporary is left beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.plist")});
}

TEST(FileWriter, OldFileStaysWhenNotCommittedOrNotWritable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.plist"));
    ASSERT_TRUE(sv::writeFileWhole(path, "old"));
    {
        sv::FileWriter writer(path);
        ASSERT_TRUE(writer.open());
        // Content reaches the temporary before destruction, yet the old file must still read "old"
        // and no temporary may stay.
        writer.write("new and longer");
        // destroyed without commit
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.plist")});

    QString error;
    // A missing parent folder makes writeFileWhole fail, and the error text must carry the path
    // given.
    EXPECT_FALSE(sv::writeFileWhole(dir.filePath(QStringLiteral("missing/b.plist")), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/b.plist"))) << error.toStdString();
}

namespace {

// Makes the writer's step fail with err once written reaches after bytes;
// removed when the guard goes.
struct Fault {
    Fault(sv::FileWriterStep step, int err, qint64 after = 0)
    {
        // The hook is global; the lambda copies step, err and after, and answers 0 (no fault) for
        // other steps or until written reaches after bytes.
        sv::setFileWriterFaultHook([=](sv::FileWriterStep s, qint64 written) {
            return s == step && written >= after ? err : 0;
        });
    }
    // Clearing the hook on destruction keeps the fault from reaching later writers and tests.
    ~Fault() { sv::setFileWriterFaultHook({}); }
};

} // namespace

TEST(FileWriter, EachFailingStepKeepsTheOldFileAndNamesTheReason)
{
    using Step = sv::FileWriterStep;
    const struct {
        const char* name;
        Step step;
        int err;
        qint64 after;
    } cases[] = {
        {"no room for the temporary", Step::Create, ENOSPC, 0},
        {"disk full at once", Step::Write, ENOSPC, 0},
        {"disk full past the first buffer", Step::Write, ENOSPC, 256 * 1024},
        {"quota at the sync", Step::Sync, EDQUOT, 0},
        {"error at the close", Step::Close, EIO, 0},
        {"rename refused", Step::Rename, EACCES, 0},
    };
    // Seven chunks of 100 KiB give 716800 bytes, so the 256 KiB threshold of 262144 bytes is
    // passed during the third chunk.
    const QByteArray chunk(100 * 1024, 'n');
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.plist"));
        ASSERT_TRUE(sv::writeFileWhole(path, "old"));
        QString error;
        {
            Fault fault(c.step, c.err, c.after);
            sv::FileWriter writer(path);
            // When the Create fault makes open fail, nothing is written, and commit is still
            // expected to return false with the reason.
            if (writer.open())
                for (int i = 0; i < 7; ++i)
                    writer.device()->write(chunk);
            EXPECT_FALSE(writer.commit()) << c.name;
            error = writer.errorString();
        }
        // The error must name both the path and the strerror text of the injected errno; the old
        // file, and only it, must remain.
        EXPECT_TRUE(error.contains(path)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(c.err)))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(sv::test::readAll(path), "old") << c.name;
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.plist")}) << c.name;
    }
}

TEST(FileWriter, WritesThroughSymbolicLinksAndKeepsThem)
{
    const struct {
        const char* name;
        // The links made in the folder "links", each to its target text; the
        // last one made is the one written. The file behind is "real/a.plist".
        std::vector<std::pair<QString, QString>> links;
        bool targetExists;
    } cases[] = {
        {"absolute link", {{"a.plist", "@/real/a.plist"}}, true},
        {"relative link", {{"a.plist", "../real/a.plist"}}, true},
        {"chain of links", {{"b.plist", "../real/a.plist"}, {"a.plist", "b.plist"}}, true},
        {"link to a file not made yet", {{"a.plist", "../real/a.plist"}}, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("links") && QDir(dir.path()).mkpath("real"));
        const QString real = dir.filePath("real/a.plist");
        if (c.targetExists) {
            ASSERT_TRUE(sv::writeFileWhole(real, "old"));
            QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner);
        }
        // '@' stands for the temporary folder, turning a target into an absolute link; links are
        // made in list order, so in the chain b.plist exists before a.plist points to it.
        for (const auto& [name, target] : c.links) {
            QString to = target;
            to.replace('@', dir.path());
            ASSERT_TRUE(QFile::link(to, dir.filePath("links/" + name))) << c.name;
        }
        const QString link = dir.filePath("links/a.plist");
        QString error;
        // The content must land in the file at the end of the link chain, while the link itself
        // stays a link.
        ASSERT_TRUE(sv::writeFileWhole(link, "new", &error)) << c.name << ": " << error.toStdString();

        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.name;
        EXPECT_EQ(sv::test::readAll(real), "new") << c.name;
        if (c.targetExists)
            EXPECT_EQ(QFile::permissions(real) & QFileDevice::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner)
                << c.name;
        // No other file in "real" and no dot file in "links" mean no temporary stayed on either
        // side of the link.
        EXPECT_EQ(entries(dir.filePath("real")), QStringList{"a.plist"}) << c.name;
        EXPECT_EQ(entries(dir.filePath("links")).filter(QRegularExpression("^\\.")), QStringList{}) << c.name;
    }
}

TEST(FileWriter, RemovesTheTemporariesOfKilledWritesOfItsFileOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.plist");
    ASSERT_TRUE(sv::writeFileWhole(path, "old"));
    {
        // Our own temporary has the name the sweep looks for.
        sv::FileWriter inFlight(path);
        ASSERT_TRUE(inFlight.open());
        // The pattern is a dot, the target's name, ".skyvane-tmp." and six letters or digits.
        EXPECT_EQ(entries(dir.path()).filter(QRegularExpression("^\\.a\\.plist\\.skyvane-tmp\\.[A-Za-z0-9]{6}$")).size(), 1);
    }
    // What killed writes of a.plist leave, and what only looks like it: a
    // user's backup and another program's copy in flight among them.
    const QStringList leftovers = {".a.plist.skyvane-tmp.Ab3dE9", ".a.plist.skyvane-tmp.zzzzzz"};
    // Each of these differs from the pattern in one way: five or seven trailing characters,
    // another file's name, no leading dot, no tmp marker, or another character before the suffix;
    // Held01 matches but is locked below.
    const QStringList others = {".a.plist.skyvane-tmp.Ab3dE", ".a.plist.skyvane-tmp.Ab3dE9x",
                                ".b.plist.skyvane-tmp.Ab3dE9", "a.plist.skyvane-tmp.Ab3dE9",
                                ".a.plist.skyvane-tmp.Held01", ".a.plist.Ab3dE9", ".a.plist.backup",
                                ".a.plist.skyvane-tmpXAb3dE9"};
    for (const QString& name : leftovers + others)
        sv::test::writeBytes(dir.filePath(name), QByteArray(4096, 'x'));
    // A symbolic link and a folder with matching names are placed too; the test expects both to
    // stay.
    ASSERT_TRUE(QFile::link(path, dir.filePath(".a.plist.skyvane-tmp.Link01")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(".a.plist.skyvane-tmp.Dir001"));
    // A writer still at work holds its temporary.
    const int held = ::open(QFile::encodeName(dir.filePath(".a.plist.skyvane-tmp.Held01")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(sv::writeFileWhole(path, "new"));
    ::close(held);
    EXPECT_EQ(sv::test::readAll(path), "new");
    // Survivors are the non-matching names (Held01 among them), the target and the link.
    QStringList expected = others + QStringList{"a.plist", ".a.plist.skyvane-tmp.Link01"};
    expected.sort();
    QStringList present = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    present.removeAll(".a.plist.skyvane-tmp.Dir001"); // a folder is never touched
    EXPECT_EQ(present, expected);
    EXPECT_TRUE(QFileInfo(dir.filePath(".a.plist.skyvane-tmp.Dir001")).isDir());
}

// In a sticky folder anyone may write to, another user can plant a link at a
// name we are about to write (an export's default name is predictable): a
// save must not replace the file it leads to.
TEST(FileWriter, FollowsOnlyTrustedLinksInASharedStickyFolder)
{
    // Owner given to the links in the foreign cases.
    constexpr uid_t Stranger = 54321;
    QTemporaryDir dir;
    const QString shared = dir.filePath("shared");
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    // Mode 01777 makes the folder writable by all with the sticky bit set, the setting these cases
    // depend on.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = dir.filePath("mine.conf");
    sv::test::writeBytes(victim, "mine");
    {
        // Whether this run may give a link away decides if the test can run.
        const QString probe = shared + "/probe";
        ASSERT_TRUE(QFile::link(victim, probe));
        // Giving a link to another user needs privilege; the probe shows whether lchown works here
        // before any case relies on it.
        const bool canChown = ::lchown(QFile::encodeName(probe).constData(), Stranger, Stranger) == 0;
        QFile::remove(probe);
        if (!canChown)
            GTEST_SKIP() << "this run cannot give a link to another user (needs root or CAP_CHOWN)";
    }

    const struct {
        const char* name;
        QString linkTo;
        uid_t owner; // of the link
        bool written;
    } cases[] = {
        {"another user's link to my file", victim, Stranger, false},
        {"another user's dangling link", dir.filePath("planted.conf"), Stranger, false},
        {"my own link to my file", victim, ::geteuid(), true},
        {"my own dangling link", dir.filePath("planted.conf"), ::geteuid(), false},
    };
    // Each case restores the victim's content and makes the link again, so cases do not see each
    // other's results.
    for (const auto& c : cases) {
        sv::test::writeBytes(victim, "mine");
        const QString link = shared + "/skyvane-export.csv";
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.linkTo, link)) << c.name;
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.owner, c.owner), 0) << c.name;

        QString error;
        // Only my own link to an existing file is followed; a link owned by another user, or my
        // own dangling one, makes the save fail with the link's path in the error.
        EXPECT_EQ(sv::writeFileWhole(link, "saved", &error), c.written) << c.name;
        EXPECT_EQ(sv::test::readAll(victim), c.written ? "saved" : "mine") << c.name;
        // In no case may the dangling link's target be created while the folder is sticky.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("planted.conf"))) << c.name;
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.name;
        if (!c.written)
            EXPECT_TRUE(error.contains(link)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(entries(shared).filter(QRegularExpression("^\\.")), QStringList{}) << c.name; // no temporary left
    }
    // Outside a sticky folder a dangling link still makes its file.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
    EXPECT_TRUE(sv::writeFileWhole(shared + "/skyvane-export.csv", "saved"));
    EXPECT_EQ(sv::test::readAll(dir.filePath("planted.conf")), "saved");
}
