/*
 * Tests the vendor-lookup helper against a property-list database kept in the application support
 * folder. It covers lookups by address prefix, installing the database from the shipped or a given
 * zip archive with backup and damage handling, and reads from other threads during installs. It
 * also covers the update check, which sends HEAD to a local one-answer HTTP server, answers
 * through a recording UI and fetches with GET. Before each test the fixture gives the settings
 * store a temporary file, points the URL setting at the server, and hands the helper a manual
 * clock, the UI and the notifications. Replies come back through the event loop, so waitUntil and
 * settle pump it.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "model/SVVendorDatabaseHelper.h"
#include "model/SVVendorDatabaseUI.h"
#include "platform/ApplicationFolder.h"
#include "platform/Clock.h"
#include "platform/FileWriter.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotifications.h"
#include "platform/Zip.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Fixed UTC moment that every file date is built from. The fixture's clock starts ten days later,
// so a database dated T0 is already ten days old when a check runs.
const QDateTime T0(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());

// Tests also look for a backup beside this path, named with a ".bak" suffix.
QString databasePath() { return sv::applicationSupportFolder() + "/vendors.plist"; }

using sv::test::readAll;
using sv::test::writeBytes;

// Opened for writing because setFileTime needs an open file. A failing ASSERT here returns only
// from this helper, not from the test that called it.
void setFileDate(const QString& path, const QDateTime& date)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
}

// Installs a database file directly, dated as given.
void writeDatabase(const QVariantMap& entries, const QDateTime& date = T0)
{
    // SetUp removes the folder recursively, so it has to be made again before a file can be
    // written into it.
    QDir().mkpath(sv::applicationSupportFolder());
    // The date is set after writing, because writing stamps the current time. The update-check
    // tests compare the server's date against this date.
    ASSERT_TRUE(sv::PropertyList::writeFile(entries, databasePath()));
    setFileDate(databasePath(), date);
}

// Builds the archive in a temporary folder, which is removed when the function returns, after the
// bytes have been read. It uses EXPECT rather than ASSERT because gtest allows ASSERT only in
// functions that return void.
QByteArray zipBytes(const QString& member, const QByteArray& content, const QDateTime& date = T0)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    EXPECT_TRUE(sv::Zip::writeSingleMember(path, member, content, date));
    return readAll(path);
}

QByteArray databaseZip(const QVariantMap& entries, const QDateTime& date = T0)
{
    // The member is named as the installer expects. The bad-archive cases show that any other
    // name, or the same name inside a folder, is refused.
    return zipBytes("vendors.plist", sv::PropertyList::toXml(entries), date);
}

// Pumps events in 20 ms slices until the condition holds or the deadline passes. It tests the
// condition once more at the end, so a condition that comes true just as time runs out still
// counts.
bool waitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Pumps events for a fixed time without a condition. This lets alerts, hide events or unwanted
// requests that come after the awaited event reach the recorders.
void settle(int ms = 200)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Every sheet and alert, as one line of text each.
class RecordingUI : public SVVendorDatabaseUI {
public:
    // One line per call, in call order, in the form that the tests' expected strings use.
    QStringList events;
    // The answer that askToUpdate gives back, with whether the suppression box was ticked.
    UpdateChoice choice = UpdateChoice::No;
    bool suppress = false;

    void showProgress(const QString& message) override { events << "progress: " + message; }
    void hideProgress() override { events << "hide"; }
    void showInformationalAlert(const QString& message, const QString& informativeText,
                                const QString& button) override
    {
        events << "info: " + message + " | " + informativeText + " | " + button;
    }
    void askToUpdate(const QString& message, const QString& informativeText, const QStringList& buttons,
                     bool showsSuppressionButton, std::function<void(UpdateChoice, bool)> done) override
    {
        events << "ask: " + message + " | " + informativeText + " | " + buttons.join(", ")
                + (showsSuppressionButton ? " | suppression" : "");
        // The answer comes back before askToUpdate returns, so the helper under test has to handle
        // its callback running inside the call.
        done(choice, suppress);
    }
    // The events other than the progress sheet's.
    QStringList alerts() const
    {
        // Keeps only entries that start with "info" or "ask", so the progress and hide lines do
        // not disturb comparisons.
        QStringList a;
        for (const QString& e : events)
            if (e.startsWith("info") || e.startsWith("ask"))
                a << e;
        return a;
    }
};

// Records each delivered notification as "title | text". The available flag lets a test pretend
// notifications cannot be shown.
class RecordingNotifications : public sv::UserNotifications {
public:
    bool available = true;
    QStringList delivered;
    bool isAvailable() const override { return available; }
    bool deliver(const QString& title, const QString& text) override
    {
        delivered << title + " | " + text;
        return true;
    }
};

// A one-answer HTTP server on 127.0.0.1: every request gets the same reply.
class HttpServer {
public:
    int status = 200;
    QByteArray reason = "OK";
    QList<QByteArray> headers;
    QByteArray body;
    // A value of zero or more replaces the real body length in the header. When it is larger than
    // the body, the client sees the connection close before the promised bytes arrive.
    qint64 declaredLength = -1; // Content-Length when it should differ from the body
    // Tests reset this and wait on it to know that a check has reached the server.
    int requests = 0;
    QList<QByteArray> methods; // of every request, in order

    HttpServer()
    {
        // Binds to a free port on the loopback address; url() reads the chosen port back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Each connection gets its own heap buffer, because a request may arrive over
                // several reads. It is freed together with the socket on disconnect.
                auto* buffer = new QByteArray;
                // The socket is the context object, so both handlers are dropped when the socket
                // is destroyed.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // Waits for the blank line that ends the request headers. Anything after that,
                    // and the request path, is ignored.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // The method is the text before the first space: "HEAD /vendors.plist.zip
                    // HTTP/1.1" gives "HEAD".
                    const QByteArray method = buffer->left(buffer->indexOf(' '));
                    buffer->clear();
                    ++requests;
                    methods << method;
                    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
                    for (const QByteArray& h : headers)
                        reply += h + "\r\n";
                    // Content-Length is sent for HEAD as well. There it states the length a GET
                    // would bring, as in a real server.
                    reply += "Content-Length: "
                        + QByteArray::number(declaredLength >= 0 ? declaredLength : body.size()) + "\r\n";
                    // Every exchange ends by closing the connection, so each request the helper
                    // makes arrives on a new connection and is counted once.
                    reply += "Connection: close\r\n\r\n";
                    // HEAD gets the headers only. That lets the tests tell from the body whether a
                    // real download took place.
                    if (method != "HEAD")
                        reply += body;
                    socket->write(reply);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/vendors.plist.zip").arg(m_server.serverPort());
    }
    void setLastModified(const QDateTime& date)
    {
        // Uses the C locale so that weekday and month names are in English, as HTTP dates need,
        // whatever the default locale is.
        headers = {"Last-Modified: " + QLocale::c().toString(date, "ddd, dd MMM yyyy HH:mm:ss 'GMT'").toLatin1()};
    }

private:
    QTcpServer m_server;
};

// Members are destroyed in reverse order, so db goes before the ui and notifications it holds
// pointers to. settingsDir outlives everything that writes settings.
class VendorDatabase : public ::testing::Test {
protected:
    QTemporaryDir settingsDir;
    std::shared_ptr<sv::ManualClock> clock = std::make_shared<sv::ManualClock>(T0.addDays(10));
    RecordingUI ui;
    RecordingNotifications notifications;
    SVVendorDatabaseHelper db;
    HttpServer server;

    void SetUp() override
    {
        // Removes any database installed by an earlier test, so each test starts with none.
        QDir(sv::applicationSupportFolder()).removeRecursively();
        // Each test gets a new settings file. TearDown drops it before the temporary folder that
        // holds it is deleted.
        sv::UserDefaults::setStandardUserDefaults(
            std::make_unique<sv::UserDefaults>(settingsDir.filePath("settings.conf")));
        defaults().setString(server.url(), "VendorsDatabaseURL");
        // Stores the running version as the last one launched. Install-once-per-version tests show
        // that expandDatabase then leaves an installed file alone.
        defaults().setString(QStringLiteral(SKYVANE_VERSION), "LastLaunchedVersion");
        db.setUI(&ui);
        db.setUserNotifications(&notifications);
        db.setClock(clock);
    }
    void TearDown() override { sv::UserDefaults::setStandardUserDefaults(nullptr); }

    static sv::UserDefaults& defaults() { return sv::UserDefaults::standardUserDefaults(); }

    // Runs one check and waits for its answer.
    void check(bool interactive, int expectedRequests = 1)
    {
        // When expectedRequests is zero, the wait ends at once and settle alone gives a request
        // that should never be made time to show up. Otherwise settle lets the alerts that follow
        // the reply arrive.
        db.checkForDatabaseUpdates(interactive);
        waitUntil([&] { return server.requests >= expectedRequests; });
        settle();
    }
};

// Keys are uppercase three-octet prefixes. Several differ from each other by a single hex digit,
// so a lookup that matches the wrong octets shows up as a wrong name.
const QVariantMap SampleEntries{
    {"00:11:22", "Cisco Systems, Inc"},
    {"00:15:6D", "Ubiquiti Networks Inc."},
    {"00:18:0A", "Cisco Meraki"},
    {"04:27:22", "Step Four Corp"},
    {"3C:22:FB", "Apple, Inc."},
    {"A8:F2:E3", "Samsung Electronics Co.,Ltd"},
    {"A8:F7:E3", "Apple, Inc."},
    {"A8:F2:E5", "NETGEAR"},
};

TEST_F(VendorDatabase, LookupsFollowEveryFallback)
{
    // Each address in the cases is checked against both the full and the short name. An address
    // with no match, an empty address or a malformed one must give empty strings.
    writeDatabase(SampleEntries);
    struct Case {
        const char* bssid;
        const char* vendor;
        const char* shortVendor;
    };
    const Case cases[] = {
        {"00:11:22:33:44:55", "Cisco Systems, Inc", "Cisco"},
        {"02:15:6D:11:22:33", "Ubiquiti Networks Inc.", "Ubiquiti"},  // fixed prefix
        {"06:27:22:00:00:01", "Step Four Corp", "Step"},              // fixed key unlisted: falls through
        {"AA:BB:CC:DD:E3:FF", "Apple, Inc.", "Apple"},                // derived address, Apple only
        {"AA:BB:CC:DD:E5:F2", "", ""},                                // derived match that is not Apple
        {"3E:22:FB:00:00:01", "Apple, Inc.", "Apple"},                // locally administered
        {"00:18:0A:01:02:03", "Cisco Meraki", "Meraki"},
        {"12:34:56:78:9A:BC", "", ""},
        {"00:11:22", "Cisco Systems, Inc", "Cisco"},                  // an OUI alone
        {"", "", ""},
        {"zz:11", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.stringForVendor(c.bssid), QString(c.vendor)) << c.bssid;
        EXPECT_EQ(db.shortStringForVendor(c.bssid), QString(c.shortVendor)) << c.bssid;
    }
}

TEST_F(VendorDatabase, WithoutADatabaseEveryLookupAnswersNone)
{
    // No file exists yet, so the lookup answers empty.
    EXPECT_EQ(db.stringForVendor("00:11:22:33:44:55"), "");
    QDir().mkpath(sv::applicationSupportFolder());
    writeBytes(databasePath(), "garbage");
    // After dropDatabase the next lookup has to read the garbage file, and an unreadable file must
    // also give an empty answer.
    db.dropDatabase();
    EXPECT_EQ(db.stringForVendor("00:11:22:33:44:55"), "");
}

TEST_F(VendorDatabase, LinksComeFromTheShippedListAndNameShippedVendors)
{
    // Links come from the shipped urls.plist. A name that has no entry gives an empty string.
    EXPECT_EQ(db.urlForVendor("Apple, Inc."), "https://www.apple.com");
    EXPECT_EQ(db.urlForVendor("Nobody Ltd"), "");
    // Every linked name must be one the shipped database can answer.
    sv::Zip::Member member;
    // Reads the shipped archive with the same size limit the helper applies, so a shipped database
    // above that limit fails here.
    ASSERT_TRUE(sv::Zip::readMember(sv::resourcePath("vendors.plist.zip"), "vendors.plist",
                                    SVVendorDatabaseHelper::MaximumDatabaseSize, &member));
    QSet<QString> names;
    for (const QVariant& v : sv::PropertyList::fromData(member.data).toMap())
        names.insert(v.toString());
    const QVariantMap urls = sv::PropertyList::readFile(sv::resourcePath("urls.plist")).toMap();
    ASSERT_FALSE(urls.isEmpty());
    // Each link key has to be a vendor name that the shipped database can return, and each link
    // must use https.
    for (auto it = urls.begin(); it != urls.end(); ++it) {
        EXPECT_TRUE(names.contains(it.key())) << it.key().toStdString();
        EXPECT_TRUE(it.value().toString().startsWith("https://")) << it.key().toStdString();
    }
}

TEST_F(VendorDatabase, ShippedDatabaseInstallsOncePerVersion)
{
    // Without a stored version, expandDatabase treats the start as a first launch and installs the
    // shipped copy.
    defaults().removeObjectForKey("LastLaunchedVersion");
    ASSERT_TRUE(db.expandDatabase());
    EXPECT_EQ(db.stringForVendor("00:00:0C:12:34:56"), "Cisco Systems, Inc");
    // A successful install leaves no backup behind.
    EXPECT_FALSE(QFileInfo::exists(databasePath() + ".bak"));

    // The same version again leaves the installed file alone; an older one
    // (an upgrade) reinstalls it.
    writeDatabase({{"00:00:0C", "Edited"}});
    defaults().setString(QStringLiteral(SKYVANE_VERSION), "LastLaunchedVersion");
    ASSERT_TRUE(db.expandDatabase());
    db.dropDatabase();
    EXPECT_EQ(db.stringForVendor("00:00:0C:12:34:56"), "Edited");
    // A stored version lower than the running one counts as an upgrade, so the edited file is
    // replaced by the shipped copy.
    defaults().setString("0.0.9", "LastLaunchedVersion");
    ASSERT_TRUE(db.expandDatabase());
    EXPECT_EQ(db.stringForVendor("00:00:0C:12:34:56"), "Cisco Systems, Inc");
}

// For each case, bytes are written over the installed file and the cache is dropped.
// expandDatabase must still succeed and a lookup must answer from the shipped copy, so an
// unreadable file is replaced rather than kept.
TEST_F(VendorDatabase, DamagedDatabaseIsInstalledAgainAtTheNextStart)
{
    // Hostile files that used to abort or exhaust the reader, and plain damage.
    QList<QByteArray> levels;
    for (int i = 0; i < 20; ++i)
        levels << QByteArray(1, char(0xAC)) + QByteArray(12, char(i + 1));
    levels << QByteArray("\x51x");
    QByteArray bomb = "bplist00";
    QByteArray table;
    for (const QByteArray& o : levels) {
        table += char(bomb.size());
        bomb += o;
    }
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = char(levels.size());
    trailer[31] = char(bomb.size());
    bomb += table + trailer;
    // The literal holds NUL bytes, so its length is given explicitly rather than taken from a
    // terminator.
    const QByteArray nulKey = QByteArray("bplist00\xD1\x01\x02\x62\x00\x61\x00\x00\x51x\x08\x0B\x10", 21)
        + QByteArray(6, '\0') + "\x01\x01" + QByteArray(7, '\0') + "\x03" + QByteArray(15, '\0') + "\x12";
    // Guards the hand-built bytes: any change in the pieces above changes this total.
    ASSERT_EQ(nulKey.size(), 53);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"garbage", "garbage"}, {"cut short", "<?xml version=\"1.0\"?><plist><dict><key>00"},
                 {"shared-reference bomb", bomb}, {"UTF-16 key with a NUL", nulKey}};
    for (const auto& c : cases) {
        QDir().mkpath(sv::applicationSupportFolder());
        writeBytes(databasePath(), c.bytes);
        db.dropDatabase();
        ASSERT_TRUE(db.expandDatabase()) << c.name;
        EXPECT_EQ(db.stringForVendor("00:00:0C:12:34:56"), "Cisco Systems, Inc") << c.name;
    }
}

// A leftover backup from an earlier run must not stop a good archive from installing, and it must
// be gone afterwards.
TEST_F(VendorDatabase, GoodArchiveInstallsWithItsDateOverAStaleBackup)
{
    writeDatabase({{"00:11:22", "Old"}});
    writeBytes(databasePath() + ".bak", "left over from an earlier run");
    QTemporaryDir dir;
    writeBytes(dir.filePath("new.zip"), databaseZip({{"00:11:22", "New"}}, T0.addDays(-3)));
    EXPECT_EQ(db.stringForVendor("00:11:22:00:00:00"), "Old");
    ASSERT_TRUE(db.expandDatabaseUsingFile(dir.filePath("new.zip"), true));
    EXPECT_EQ(db.stringForVendor("00:11:22:00:00:00"), "New");
    EXPECT_FALSE(QFileInfo::exists(databasePath() + ".bak"));
    // The installed file takes the date of the archive member, three days before T0, not the time
    // of the install.
    EXPECT_EQ(QFileInfo(databasePath()).lastModified().toUTC(), T0.addDays(-3));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("new.zip"))) << "the caller's archive is not ours to remove";
}

TEST_F(VendorDatabase, BadArchivesLeaveTheOldDatabaseInPlace)
{
    // Each bad case below is built from this good archive, or from the same entries packed in the
    // wrong way.
    const QByteArray good = databaseZip(SampleEntries);
    QByteArray truncated = good.left(good.size() / 2);
    QByteArray corrupt = good;
    corrupt[40] = char(corrupt[40] ^ 0x55); // inside the compressed data
    corrupt[41] = char(corrupt[41] ^ 0x55);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated", truncated},
        {"corrupt", corrupt},
        {"wrong member", zipBytes("vendors.txt", sv::PropertyList::toXml(SampleEntries))},
        {"member in a folder", zipBytes("evil/vendors.plist", sv::PropertyList::toXml(SampleEntries))},
        {"not a property list", zipBytes("vendors.plist", "hello")},
        {"no entries", zipBytes("vendors.plist", sv::PropertyList::toXml(QVariantMap{{"key", "value"}}))},
        {"array", zipBytes("vendors.plist", sv::PropertyList::toXml(QVariantList{"00:11:22"}))},
        {"not a zip", "PK\x03\x04 nothing else"},
        {"empty", ""},
    };
    QTemporaryDir dir;
    // Each case starts from the same old database and compares its bytes afterwards. A failed
    // install must not rewrite the file, leave a backup, or change what lookups return.
    for (const Case& c : cases) {
        writeDatabase({{"00:11:22", "Old"}});
        const QByteArray before = readAll(databasePath());
        writeBytes(dir.filePath("bad.zip"), c.bytes);
        EXPECT_FALSE(db.expandDatabaseUsingFile(dir.filePath("bad.zip"), true)) << c.name;
        EXPECT_EQ(readAll(databasePath()), before) << c.name;
        EXPECT_FALSE(QFileInfo::exists(databasePath() + ".bak")) << c.name;
        EXPECT_EQ(db.stringForVendor("00:11:22:00:00:00"), "Old") << c.name;
    }
    // An archive path that does not exist fails in the same way.
    EXPECT_FALSE(db.expandDatabaseUsingFile(dir.filePath("missing.zip"), true));
}

// With a data folder that cannot be written the vendor column stays empty:
// the reason, naming the folder, is kept for the window to tell.
TEST_F(VendorDatabase, AFolderThatCannotBeWrittenLeavesAReasonNamingIt)
{
    const QString folder = sv::applicationSupportFolder();
    const struct {
        const char* name;
        // Made by writing a plain file at the folder's own path.
        bool folderIsAFile;   // something else already has the folder's name
        bool readOnly;        // every file made there is refused, as on a read-only disk
        bool oldDatabase;     // an installed database stays in place
        const char* reasonNames; // "" when no reason is kept
    } cases[] = {
        {"folder cannot be made", true, false, false, "Cannot create the folder"},
        {"read-only folder", false, true, false, "Read-only file system"},
        {"read-only folder with an older database", false, true, true, ""},
    };
    for (const auto& c : cases) {
        QDir(folder).removeRecursively();
        // Removes a plain file that an earlier case left at the folder's path.
        QFile::remove(folder);
        if (c.folderIsAFile) {
            QDir().mkpath(QFileInfo(folder).path());
            writeBytes(folder, "not a folder");
        }
        if (c.oldDatabase)
            writeDatabase({{"00:11:22", "Old"}});
        if (c.readOnly)
            sv::setFileWriterFaultHook([](sv::FileWriterStep step, qint64) { return step == sv::FileWriterStep::Create ? EROFS : 0; });
        defaults().removeObjectForKey("LastLaunchedVersion");
        EXPECT_FALSE(db.expandDatabase()) << c.name;
        // Clears the hook before any further install, so the retry below and later tests can write
        // files.
        sv::setFileWriterFaultHook({});
        // With an old database still in place, the failed install keeps no reason, and lookups
        // still answer from the old file.
        if (*c.reasonNames) {
            EXPECT_TRUE(db.installError().contains(c.reasonNames)) << c.name << ": " << db.installError().toStdString();
            EXPECT_TRUE(db.installError().contains(folder)) << c.name << ": " << db.installError().toStdString();
        } else {
            EXPECT_EQ(db.installError(), QString()) << c.name;
            EXPECT_EQ(db.stringForVendor("00:11:22:00:00:00"), "Old") << c.name;
        }
        // A later install that works clears it.
        QFile::remove(folder);
        EXPECT_TRUE(db.expandDatabase()) << c.name;
        EXPECT_EQ(db.installError(), QString()) << c.name;
    }
}

TEST_F(VendorDatabase, DatabaseLeftOnlyInTheBackupIsRestored)
{
    writeDatabase({{"00:11:22", "Old"}});
    const QByteArray before = readAll(databasePath());
    // Leaves the database only under the backup name, as if an earlier install had stopped
    // halfway. A failed install must put it back unchanged.
    ASSERT_TRUE(QFile::rename(databasePath(), databasePath() + ".bak"));
    QTemporaryDir dir;
    writeBytes(dir.filePath("bad.zip"), "not a zip");
    EXPECT_FALSE(db.expandDatabaseUsingFile(dir.filePath("bad.zip"), true));
    EXPECT_EQ(readAll(databasePath()), before);
    EXPECT_FALSE(QFileInfo::exists(databasePath() + ".bak"));
}

TEST_F(VendorDatabase, LookupsFromManyThreadsWhileNewDatabasesInstall)
{
    writeDatabase({{"00:11:22", "Old"}});
    QTemporaryDir dir;
    writeBytes(dir.filePath("a.zip"), databaseZip({{"00:11:22", "A"}}));
    writeBytes(dir.filePath("b.zip"), databaseZip({{"00:11:22", "B"}}));
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    std::vector<std::thread> readers;
    // Four threads look up the same address until stopped. Each answer has to be one of the three
    // complete names, never empty or mixed, while the main thread replaces the database underneath
    // them.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const QString v = db.stringForVendor("00:11:22:33:44:55");
                if (v != "Old" && v != "A" && v != "B")
                    ++odd;
            }
        });
    // Twenty installs alternate between the two archives. The last, with i equal to 19, is b.zip,
    // which is why the final lookup expects "B".
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(db.expandDatabaseUsingFile(dir.filePath(i % 2 ? "b.zip" : "a.zip"), true));
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(odd, 0);
    EXPECT_EQ(db.stringForVendor("00:11:22:33:44:55"), "B");
}

TEST(VendorDatabaseDates, LastModifiedIsReadTheSameInAnyLocale)
{
    const QLocale before;
    // A German default locale would give other day and month names. The parser must use fixed
    // English names, so the German "So" is rejected.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    EXPECT_EQ(SVVendorDatabaseHelper::parseLastModified("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    // Surrounding spaces and a trailing CRLF, as a raw header value can carry, are trimmed before
    // parsing.
    EXPECT_EQ(SVVendorDatabaseHelper::parseLastModified(" Sun, 06 Nov 1994 08:49:37 GMT\r\n"), expected);
    // Only one fixed form is accepted. The two older HTTP date forms, impossible days or hours, a
    // numeric zone, an empty string and plain text all give an invalid date.
    for (const char* odd : {"So, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                            "Sun Nov  6 08:49:37 1994", "Sun, 31 Feb 2020 08:49:37 GMT",
                            "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 +0000", "", "yesterday"})
        EXPECT_FALSE(SVVendorDatabaseHelper::parseLastModified(odd).isValid()) << odd;
    // Restores the default locale so that later tests do not run in German.
    QLocale::setDefault(before);
}

TEST(VendorDatabaseDates, RemoteIsNewerFromThirteenWholeHours)
{
    const QDateTime local = T0;
    // The remote copy counts as newer only from thirteen whole hours ahead: 12 h 59 min is not
    // enough, and 13 h is. With no local date any valid remote date is newer, and an invalid
    // remote date never is.
    EXPECT_FALSE(SVVendorDatabaseHelper::isRemoteNewer(local.addSecs(12 * 3600 + 59 * 60), local));
    EXPECT_TRUE(SVVendorDatabaseHelper::isRemoteNewer(local.addSecs(13 * 3600), local));
    EXPECT_FALSE(SVVendorDatabaseHelper::isRemoteNewer(local.addDays(-30), local));
    EXPECT_TRUE(SVVendorDatabaseHelper::isRemoteNewer(local, QDateTime())) << "no local database";
    EXPECT_FALSE(SVVendorDatabaseHelper::isRemoteNewer(QDateTime(), local));
}

TEST_F(VendorDatabase, InteractiveCheckAnswersEveryReply)
{
    const QString upToDate =
        "info: The database is up-to-date! | The existing database is the newest version available. | OK";
    const QString available = "ask: A new vendors database is available! | Do you want to update it now? | "
                              "Update, No, Turn On Auto Update";
    struct Case {
        const char* name;
        bool localDatabase;
        int status;
        QList<QByteArray> headers;
        QString alert;
        bool storesCheckDate;
    };
    auto lastModified = [](const QDateTime& d) {
        return QList<QByteArray>{
            "Last-Modified: " + QLocale::c().toString(d, "ddd, dd MMM yyyy HH:mm:ss 'GMT'").toLatin1()};
    };
    // The cases show that any 200 reply with a Last-Modified header stores the check date, even
    // when the value cannot be parsed. No header, a 404 or an unknown status store none.
    const Case cases[] = {
        {"13 h newer", true, 200, lastModified(T0.addSecs(13 * 3600)), available, true},
        {"12 h 59 min newer", true, 200, lastModified(T0.addSecs(12 * 3600 + 59 * 60)), upToDate, true},
        {"older", true, 200, lastModified(T0.addDays(-2)), upToDate, true},
        {"no local database", false, 200, lastModified(T0.addDays(-2)), available, true},
        {"unparsable date", true, 200, {"Last-Modified: tomorrow"}, upToDate, true},
        {"no date", true, 200, {}, upToDate, false},
        {"not found", true, 404, lastModified(T0.addDays(2)), "info: Unable to check for updates. | Not Found | OK",
         false},
        {"unknown status", true, 299, lastModified(T0.addDays(2)), upToDate, false},
    };
    for (const Case& c : cases) {
        QDir(sv::applicationSupportFolder()).removeRecursively();
        if (c.localDatabase)
            writeDatabase(SampleEntries);
        defaults().removeObjectForKey("LastVendorsDatabaseCheck");
        ui.events.clear();
        server.requests = 0;
        server.methods.clear();
        server.status = c.status;
        server.headers = c.headers;
        // A body is set so that a wrongly made GET would still be answered. The check must send
        // HEAD only.
        server.body = QByteArray(4096, 'z'); // what a GET would bring
        check(true);
        EXPECT_EQ(server.methods, QList<QByteArray>{"HEAD"}) << c.name;
        EXPECT_EQ(ui.events.value(0), "progress: Checking for database updates...") << c.name;
        EXPECT_TRUE(ui.events.contains("hide")) << c.name;
        EXPECT_EQ(ui.alerts(), QStringList{c.alert}) << c.name;
        // The manual clock does not move by itself, so a stored check date has to equal now
        // exactly.
        EXPECT_EQ(defaults().objectForKey("LastVendorsDatabaseCheck").toDateTime() == clock->now(),
                  c.storesCheckDate)
            << c.name;
        // An interactive check never turns suppression on.
        EXPECT_EQ(defaults().integerForKey("UpdateAlertSuppressionButton"), 0) << c.name;
    }
}

TEST_F(VendorDatabase, UnreachableServerIsReportedOnlyToAnInteractiveUser)
{
    // Takes a free port and closes it straight away, so the check connects to a port where no one
    // is listening.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    defaults().setString(QStringLiteral("http://127.0.0.1:%1/v.zip").arg(closed.serverPort()), "VendorsDatabaseURL");
    closed.close();
    db.checkForDatabaseUpdates(true);
    ASSERT_TRUE(waitUntil([&] { return !ui.alerts().isEmpty(); }));
    EXPECT_TRUE(ui.alerts().first().startsWith("info: Unable to check for updates. | ")) << ui.alerts().first().toStdString();
    // The informative text must carry the network error, so it is not empty.
    EXPECT_FALSE(ui.alerts().first().endsWith("|  | OK"));

    ui.events.clear();
    // The same failure from an automatic check must show nothing.
    db.checkForDatabaseUpdates(false);
    settle(500);
    EXPECT_TRUE(ui.alerts().isEmpty());
}

TEST_F(VendorDatabase, AutomaticCheckWaitsADayAndHonoursSuppression)
{
    writeDatabase(SampleEntries);
    // The server's copy is a day older than the installed one, so any check that runs ends
    // quietly, with no UI events.
    server.setLastModified(T0.addDays(-1));
    struct Case {
        const char* name;
        QVariant lastCheck;
        int suppression;
        int requests;
    };
    const Case cases[] = {
        {"never checked", QVariant(), 0, 1},
        {"23 h ago", clock->now().addSecs(-23 * 3600), 0, 0},
        {"25 h ago", clock->now().addSecs(-25 * 3600), 0, 1},
        {"dated in the future", clock->now().addDays(3), 0, 1},
        {"suppressed", QVariant(), 1, 0},
    };
    for (const Case& c : cases) {
        server.requests = 0;
        // An invalid QVariant marks "never checked", in which case the key is removed rather than
        // stored.
        defaults().setObject(c.lastCheck, "LastVendorsDatabaseCheck");
        if (!c.lastCheck.isValid())
            defaults().removeObjectForKey("LastVendorsDatabaseCheck");
        defaults().setInteger(c.suppression, "UpdateAlertSuppressionButton");
        check(false, c.requests);
        EXPECT_EQ(server.requests, c.requests) << c.name;
        EXPECT_TRUE(ui.events.isEmpty()) << c.name << ": " << ui.events.join("; ").toStdString();
    }
    // The interactive check ignores both rules.
    server.requests = 0;
    check(true);
    EXPECT_EQ(server.requests, 1);
}

TEST_F(VendorDatabase, AutomaticCheckAsksWithASuppressionBox)
{
    writeDatabase({{"00:11:22", "Old"}});
    // Two days newer than the local file, which is past the thirteen-hour threshold, so the
    // automatic check asks.
    server.setLastModified(T0.addDays(2));
    ui.choice = SVVendorDatabaseUI::UpdateChoice::No;
    ui.suppress = true;
    check(false);
    EXPECT_EQ(ui.alerts(), QStringList{"ask: A new vendors database is available! | Do you want to update it now? | "
                                       "Update, No, Turn On Auto Update | suppression"});
    // The ticked box is stored as suppression 1, so later automatic checks skip.
    EXPECT_EQ(defaults().integerForKey("UpdateAlertSuppressionButton"), 1);
    EXPECT_EQ(server.requests, 1) << "No downloads nothing";
}

TEST_F(VendorDatabase, UpdateChoicesDownloadAndReport)
{
    // The archive member is dated one day after T0, and the Last-Modified header two days after.
    server.body = databaseZip({{"00:11:22", "New"}}, T0.addDays(1));
    server.setLastModified(T0.addDays(2));
    struct Case {
        const char* name;
        SVVendorDatabaseUI::UpdateChoice choice;
        bool autoUpdateBefore;
        bool notificationsAvailable;
        bool asks;
        bool notified;
    };
    using C = SVVendorDatabaseUI::UpdateChoice;
    // Update asks and then confirms with an alert. Turning on auto update asks and then notifies.
    // With auto update already on there is no question, and when notifications are unavailable the
    // alert replaces the notification.
    const Case cases[] = {
        {"update", C::Update, false, true, true, false},
        {"turn on auto update", C::TurnOnAutoUpdate, false, true, true, true},
        {"auto update", C::No, true, true, false, true},
        {"auto update, no notifications", C::No, true, false, false, false},
    };
    for (const Case& c : cases) {
        writeDatabase({{"00:11:22", "Old"}});
        db.dropDatabase();
        EXPECT_EQ(db.stringForVendor("00:11:22:00:00:00"), "Old") << c.name;
        ui.events.clear();
        ui.choice = c.choice;
        ui.suppress = true;
        notifications.delivered.clear();
        notifications.available = c.notificationsAvailable;
        defaults().setBool(c.autoUpdateBefore, "AutoUpdateVendorsDatabase");
        server.requests = 0;
        server.methods.clear();
        db.checkForDatabaseUpdates(true);
        // Waits for the lookup answer to change rather than for the request count, because the
        // install comes after the download finishes.
        ASSERT_TRUE(waitUntil([&] { return db.stringForVendor("00:11:22:00:00:00") == "New"; })) << c.name;
        settle();
        // The check asks for the headers only; the database comes once.
        EXPECT_EQ(server.methods, (QList<QByteArray>{"HEAD", "GET"})) << c.name;
        // For example, the plain Update case expects 1 + 1 = 2 alerts: the question and then the
        // finished message.
        EXPECT_EQ(ui.alerts().size(), (c.asks ? 1 : 0) + (c.notified ? 0 : 1)) << c.name;
        if (!c.notified) {
            EXPECT_EQ(ui.alerts().value(ui.alerts().size() - 1),
                      "info: Update finished. | The vendors database was updated successfully. | OK")
                << c.name;
        }
        EXPECT_EQ(notifications.delivered.size(), c.notified ? 1 : 0) << c.name;
        if (c.choice == C::TurnOnAutoUpdate) {
            // Choosing to turn on auto update also clears the suppression box the UI reported as
            // ticked.
            EXPECT_TRUE(defaults().boolForKey("AutoUpdateVendorsDatabase"));
            EXPECT_EQ(defaults().integerForKey("UpdateAlertSuppressionButton"), 0);
        }
        // Dated as the server's copy, so the next check finds nothing newer.
        EXPECT_GE(QFileInfo(databasePath()).lastModified().toUTC(), T0.addDays(2)) << c.name;
    }
}

TEST_F(VendorDatabase, FailedDownloadsAreReportedAndKeepTheOldDatabase)
{
    const QByteArray good = databaseZip({{"00:11:22", "New"}});
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        qint64 declaredLength;
        QString informative; // empty: any text
    };
    // A 404, or a body cut short against its declared length, may fail with any text. A complete
    // body that cannot be installed must give the install message.
    const Case cases[] = {
        {"not found", 404, good, -1, ""},
        {"cut short", 200, good.left(good.size() / 2), good.size(), ""},
        {"truncated archive", 200, good.left(good.size() / 2), -1, "The downloaded database could not be installed."},
        {"not an archive", 200, "<html>moved</html>", -1, "The downloaded database could not be installed."},
    };
    for (const Case& c : cases) {
        writeDatabase({{"00:11:22", "Old"}});
        db.dropDatabase();
        const QByteArray before = readAll(databasePath());
        ui.events.clear();
        server.status = c.status;
        server.reason = c.status == 200 ? "OK" : "Not Found";
        server.body = c.body;
        server.declaredLength = c.declaredLength;
        // Starts the download directly, with no HEAD check and no question.
        db.startDatabaseUpdate();
        ASSERT_TRUE(waitUntil([&] { return !ui.alerts().isEmpty(); })) << c.name;
        const QString alert = ui.alerts().first();
        EXPECT_TRUE(alert.startsWith("info: Unable to download database update. | ")) << alert.toStdString();
        if (!c.informative.isEmpty()) {
            EXPECT_EQ(alert, "info: Unable to download database update. | " + c.informative + " | OK");
        }
        // After every failed download the old file is kept byte for byte, it still answers
        // lookups, and no backup is left.
        EXPECT_EQ(readAll(databasePath()), before) << c.name;
        EXPECT_EQ(db.stringForVendor("00:11:22:00:00:00"), "Old") << c.name;
        EXPECT_FALSE(QFileInfo::exists(databasePath() + ".bak")) << c.name;
    }
}

} // namespace
