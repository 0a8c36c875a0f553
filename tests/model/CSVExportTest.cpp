/*
 * Checks the CSV side of the model: the network export and the annotations file. The export builds
 * a copied snapshot of records and column ids with csvExportSnapshot, then writes it with
 * writeCSVExport or renders it with csvExportData or csvExportLines. The last argument picks the
 * units: 1 for dBm and 0 for percent. The annotation tests write text with annotationsCSVData and
 * parse it into an SVAnnotationsImport. They check its refusal first and only then apply it to an
 * SVAnnotationsHelper store with importAnnotations, which reports added, replaced, removed and
 * skipped counts.
 */
#include "support/QStringPrinter.h"
#include "model/Beacon.h"
#include "support/TestSupport.h"

#include "model/SVCSVExport.h"
#include "model/SVAnnotationsHelper.h"
#include "model/SVNetwork.h"
#include "model/SVNetworkColumns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace beacon;

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// Builds a record on channel 6 with b/g rates and one sample per level, one second apart, all with
// noise -90. The Signal column shows the last level, so {-70, -67} writes -67 and an SNR of -67 -
// (-90) = 23.
std::shared_ptr<SVNetwork> heard(const QByteArray& name, const QString& bssid, std::initializer_list<int> levels)
{
    auto n = SVNetwork::initWithDictionary(scan(6, ssid(name) + bgRates(), 4, bssid));
    int t = 0;
    for (int level : levels)
        n->addDataPoint(SVDataPoint(level, -90, -1, -1, kStart.addSecs(t++)));
    return n;
}

TEST(CSVExport, UnitSuffixes)
{
    // Level columns (RSSI, NOISE) switch between dBm at 1 and % at 0. SNR_MAX keeps dB and
    // MAX_RATE keeps Mbps even at 0, and plain text columns get no suffix.
    struct Case { const char* id; int units; const char* suffix; };
    const Case cases[] = {
        {"RSSI", 1, " (dBm)"}, {"RSSI_AVG", 0, " (%)"}, {"NOISE_MIN", 1, " (dBm)"}, {"NOISE", 0, " (%)"},
        {"SNR_MAX", 0, " (dB)"}, {"BEACON_INT", 1, " (ms)"}, {"CHANNEL_UTILIZATION", 1, " (%)"},
        {"BASIC_RATES", 1, " (Mbps)"}, {"MAX_RATE", 0, " (Mbps)"}, {"CENTER_FREQUENCY", 1, " (MHz)"},
        {"SSID", 1, ""}, {"CHANNEL", 0, ""}, {"FIRST_SEEN", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvUnitSuffix(c.id, c.units), c.suffix) << c.id << " units " << c.units;
}

// The file a user opens in a spreadsheet: texts others chose (SSIDs) with
// quotes, commas, line breaks, formula starts and non-ASCII letters.
TEST(CSVExport, GoldenFile)
{
    // Each name hits one escaping rule. A comma or quote forces quoting with doubled quotes, and
    // so does a line break. A leading =, +, -, @, tab or carriage return gets an apostrophe and
    // quotes. UTF-8 text and the override character pass unchanged, and the Latin-1 byte is
    // written escaped as \xE9.
    const SVNetworkList networks = {
        heard("plain", "00:1b:63:00:00:01", {-70, -67}),
        heard("a,\"b\"", "00:1b:63:00:00:02", {-60}),
        heard("line\nbreak", "00:1b:63:00:00:03", {-80}),
        heard("=HYPERLINK(\"x\")", "00:1b:63:00:00:04", {-50}),
        heard("+1", "00:1b:63:00:00:05", {-55}),
        heard("-2", "00:1b:63:00:00:06", {-65}),
        heard("@SUM(A1)", "00:1b:63:00:00:07", {-75}),
        heard("Caf\xc3\xa9 \xe2\x98\x95 \xe6\x97\xa5\xe6\x9c\xac", "00:1b:63:00:00:08", {-85}),
        heard("\t=1+2", "00:1b:63:00:00:09", {-45}),
        heard("\r@A1", "00:1b:63:00:00:0a", {-44}),
        // The table shows its override; the file keeps it.
        heard("\xe2\x80\xaemoc.knab", "00:1b:63:00:00:0b", {-43}),
        // Latin-1: a name as the table shows it.
        heard("Caf\xe9", "00:1b:63:00:00:0c", {-42}),
    };
    // The colour column is never written; hidden columns are, in table order.
    const QStringList ids = {"IS_USER_HIDDEN", "SSID", "BSSID", "RSSI", "NOISE_MIN", "SNR", "CHANNEL_BAND",
                             "MAX_RATE", "CHANNEL_UTILIZATION"};
    QTemporaryDir dir;
    // IS_USER_HIDDEN is asked for but gives no header or cell, so nine ids write eight columns.
    const auto snapshot = csvExportSnapshot(dir.filePath("out.csv"), networks, ids, 1);
    QString error;
    ASSERT_TRUE(writeCSVExport(snapshot, &error)) << error.toStdString();
    // Channel Utilization is empty on every row because these beacons carry no load element. Max
    // Rate is 54 from the rates, and BSSIDs come out upper case.
    const QByteArray expected =
        "SSID,BSSID,Signal (dBm),Noise Min (dBm),SNR (dB),Band,Max Rate (Mbps),Channel Utilization (%)\n"
        "plain,00:1B:63:00:00:01,-67,-90,23,2.4 GHz,54,\n"
        "\"a,\"\"b\"\"\",00:1B:63:00:00:02,-60,-90,30,2.4 GHz,54,\n"
        "\"line\nbreak\",00:1B:63:00:00:03,-80,-90,10,2.4 GHz,54,\n"
        "\"'=HYPERLINK(\"\"x\"\")\",00:1B:63:00:00:04,-50,-90,40,2.4 GHz,54,\n"
        "\"'+1\",00:1B:63:00:00:05,-55,-90,35,2.4 GHz,54,\n"
        "\"'-2\",00:1B:63:00:00:06,-65,-90,25,2.4 GHz,54,\n"
        "\"'@SUM(A1)\",00:1B:63:00:00:07,-75,-90,15,2.4 GHz,54,\n"
        "Caf\xc3\xa9 \xe2\x98\x95 \xe6\x97\xa5\xe6\x9c\xac,00:1B:63:00:00:08,-85,-90,5,2.4 GHz,54,\n"
        "\"'\t=1+2\",00:1B:63:00:00:09,-45,-90,45,2.4 GHz,54,\n"
        "\"'\r@A1\",00:1B:63:00:00:0A,-44,-90,46,2.4 GHz,54,\n"
        "\xe2\x80\xaemoc.knab,00:1B:63:00:00:0B,-43,-90,47,2.4 GHz,54,\n"
        "Caf\\xE9,00:1B:63:00:00:0C,-42,-90,48,2.4 GHz,54,\n";
    EXPECT_EQ(sv::test::readAll(dir.filePath("out.csv")).toStdString(), expected.toStdString());

    // Percent units: level titles and values change, SNR stays in dB.
    const auto percent = csvExportSnapshot(QString(), {networks[0]}, {"RSSI", "NOISE_MIN", "SNR"}, 0);
    // At units 0 the same record writes 55 and 8 where dBm gave -67 and -90, while SNR stays 23.
    EXPECT_EQ(csvExportData(percent), "Signal (%),Noise Min (%),SNR (dB)\n55,8,23\n");
}

TEST(CSVExport, EmptyListWritesTheHeaderAndALineFeed)
{
    const auto snapshot = csvExportSnapshot(QString(), {}, {"BSSID", "SSID"}, 1);
    // No records still gives a header line ending in a line feed.
    EXPECT_EQ(csvExportData(snapshot), "BSSID,SSID\n");
}

TEST(CSVExport, FailedWriteKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the write must fail and leave no file at path.
    const QString path = dir.filePath("missing/out.csv");
    QString error;
    EXPECT_FALSE(writeCSVExport(csvExportSnapshot(path, {}, {"BSSID"}, 1), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(CSVExport, DefaultFileName)
{
    const QDateTime when(QDate(2026, 12, 10), QTime(21, 5, 9), Qt::LocalTime);
    // The name joins the version with the local date and time as digits, with the date and time
    // split by an underscore.
    EXPECT_EQ(defaultCSVExportFileName("1.2", when), "skyvane-1.2_20261210_210509.csv");
}

// ---- annotations ----

struct Store {
    // Each Store gets an empty temporary folder and loads from it, so annotations start empty and
    // nothing carries between tests.
    QTemporaryDir dir;
    SVAnnotationsHelper store{dir.path()};
    Store() { store.readFromDisk(); }
};

TEST(AnnotationsCSV, RoundTripKeepsEveryText)
{
    const QMap<QString, QString> notes = {
        {"00:1B:63:00:00:02", "kitchen, upstairs"},
        {"00:1B:63:00:00:01", "the \"good\" one"},
        {"00:1B:63:00:00:03", "=cmd|' /C calc'!A0"},
        {"00:1B:63:00:00:04", "'-already quoted"},
        {"00:1B:63:00:00:05", "Caf\u00e9 \u65e5\u672c\nsecond line"},
        {"00:1B:63:00:00:06", "-"},
    };
    // The export sorts by BSSID, quotes every annotation, doubles inner quotes and prefixes
    // formula starts with an apostrophe. A text that already begins with an apostrophe gains a
    // second one, so the import strips exactly one and the round trip is exact.
    const QByteArray data = annotationsCSVData(notes);
    EXPECT_TRUE(data.startsWith("00:1B:63:00:00:01,\"the \"\"good\"\" one\"\n"
                                "00:1B:63:00:00:02,\"kitchen, upstairs\"\n"
                                "00:1B:63:00:00:03,\"'=cmd|' /C calc'!A0\"\n"
                                "00:1B:63:00:00:04,\"''-already quoted\"\n"))
        << data.toStdString();
    // Even a lone - counts as a formula start and gets the apostrophe.
    EXPECT_TRUE(data.endsWith("00:1B:63:00:00:06,\"'-\"\n")) << data.toStdString();

    Store s;
    const SVAnnotationsImport import = parseAnnotationsCSV(QString::fromUtf8(data));
    ASSERT_EQ(import.refusal, SVAnnotationsImport::Refusal::None);
    const SVAnnotationsImportCounts counts = importAnnotations(s.store, import);
    EXPECT_EQ(s.store.annotations(), notes);
    EXPECT_EQ(counts.added, 6);
    EXPECT_EQ(counts.skipped, 0);

    // An empty map writes a lone line feed, which parses back to no entries.
    EXPECT_EQ(annotationsCSVData({}), "\n");
    EXPECT_EQ(parseAnnotationsCSV("\n").entries.size(), 0);
}

TEST(AnnotationsCSV, ImportAddsReplacesRemovesAndSkips)
{
    Store s;
    s.store.setAnnotationsForNetwork("00:1B:63:00:00:01", "old");
    s.store.setAnnotationsForNetwork("00:1B:63:00:00:02", "stays removed");
    s.store.setAnnotationsForNetwork("00:1B:63:00:00:03", "untouched");
    s.store.setAnnotationsForNetwork("00:1B:63:00:00:04", "blanked");
    // Keys are matched after normalising, so 0:1b:63:0:0:1 replaces the note of 00:1B:63:00:00:01.
    // Entries 02 and 04 are removed and 05 is added, the two lines without a BSSID are skipped,
    // and 03 is left as it was.
    const QString file = "0:1b:63:0:0:1,\"new\"\n"   // lower case, short octets: the same BSSID
                         "00:1B:63:00:00:02\n"        // no annotation: removes it
                         "00:1b:63:00:00:04,\"   \"\n" // only spaces: removes it
                         "00:1B:63:00:00:05,\"fresh\"\n"
                         "not a bssid,\"x\"\n"
                         "Kitchen,\"y\"\n";
    const SVAnnotationsImport import = parseAnnotationsCSV(file);
    ASSERT_EQ(import.refusal, SVAnnotationsImport::Refusal::None);
    const SVAnnotationsImportCounts c = importAnnotations(s.store, import);
    EXPECT_EQ(c.added, 1);
    EXPECT_EQ(c.replaced, 1);
    EXPECT_EQ(c.removed, 2);
    EXPECT_EQ(c.skipped, 2);
    const QMap<QString, QString> expected = {
        {"00:1B:63:00:00:01", "new"}, {"00:1B:63:00:00:03", "untouched"}, {"00:1B:63:00:00:05", "fresh"}};
    EXPECT_EQ(s.store.annotations(), expected);
}

TEST(AnnotationsCSV, BlankLinesAnywhereAreSkipped)
{
    const QList<std::pair<QString, QString>> both{{"00:1B:63:00:00:01", "a"}, {"00:1B:63:00:00:02", "b \"q\""}};
    struct Case { const char* what; QString text; };
    const Case cases[] = {
        {"first line blank", "\n00:1B:63:00:00:01,\"a\"\n00:1B:63:00:00:02,\"b \"\"q\"\"\"\n"},
        {"blank lines first, between and last, CRLF",
         "\r\n\r\n00:1B:63:00:00:01,\"a\"\r\n\r\n\r\n00:1B:63:00:00:02,\"b \"\"q\"\"\"\r\n\r\n"},
        {"lines of blanks", "  \n00:1B:63:00:00:01,\"a\"\n\t\n00:1B:63:00:00:02,\"b \"\"q\"\"\"\n \n"},
    };
    // Blank lines, whether CRLF or only spaces and tabs, count neither as entries nor as skips,
    // wherever they stand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SVAnnotationsImport import = parseAnnotationsCSV(c.text);
        EXPECT_EQ(import.refusal, SVAnnotationsImport::Refusal::None);
        EXPECT_EQ(import.entries, both);
        EXPECT_EQ(import.skipped, 0);
    }
}

TEST(AnnotationsCSV, RefusedFilesChangeNothing)
{
    // A network export: its BSSID,SSID pairs must never become annotations.
    const SVNetworkList networks = {heard("plain", "00:1b:63:00:00:01", {-70})};
    // A network export also starts its rows with a BSSID and a comma, so the parser must tell it
    // apart and refuse it whole.
    const QString networkCsv = QString::fromUtf8(
        csvExportData(csvExportSnapshot(QString(), networks, {"BSSID", "SSID", "RSSI", "CHANNEL"}, 1)));
    struct Case { const char* what; QString text; SVAnnotationsImport::Refusal refusal; int line; };
    const Case cases[] = {
        {"network CSV", networkCsv, SVAnnotationsImport::Refusal::NotAnnotations, 0},
        {"text after a closing quote", "00:1B:63:00:00:01,\"a\"\n00:1B:63:00:00:02,\"b\"junk\n",
         SVAnnotationsImport::Refusal::Malformed, 2},
        {"unclosed quote", "00:1B:63:00:00:01,\"a\n", SVAnnotationsImport::Refusal::Malformed, 1},
        {"bad line after blank ones", "\n\r\n00:1B:63:00:00:01,\"a\"x\n", SVAnnotationsImport::Refusal::Malformed, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SVAnnotationsImport import = parseAnnotationsCSV(c.text);
        EXPECT_EQ(import.refusal, c.refusal);
        // A refused import has no entries, so passing it to importAnnotations would change
        // nothing.
        EXPECT_TRUE(import.entries.isEmpty());
        // Lines count from 1 and include blank lines, as the last case shows: two blank lines put
        // the bad one at 3. The network case has no line to check.
        if (c.line) {
            EXPECT_EQ(import.line, c.line);
        }
    }
}

} // namespace

// The snapshot holds each record's values as they were when it was taken. A merge into the live
// record after that cannot change the lines it produces.
TEST(CSVExport, LinesAreOfTheMomentTheRecordsWereCopied)
{
    // Records go on being merged while the export's thread makes the lines.
    QStringList ids;
    for (const auto& column : networkColumns())
        ids << column.identifier;
    // The user-hidden column is dropped so that every remaining column is compared.
    ids.removeAll(SVColumnId::IsUserHidden);
    struct Case {
        const char* name;
        std::shared_ptr<SVNetwork> network;
    };
    const Case cases[] = {
        {"many samples", heard("Lab", "00:11:22:33:44:01", {-50, -61, -72, -58})},
        {"one sample", heard("Hall", "00:11:22:33:44:02", {-66})},
        {"heard, then not", heard("Annex", "00:11:22:33:44:03", {-50, -55, -120, -120})},
        {"never heard", heard("Far", "00:11:22:33:44:04", {-120, -120})},
        {"no samples", heard("New", "00:11:22:33:44:05", {})},
    };
    for (bool percent : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (percent ? ", percent" : ", dBm"));
            const QString live = c.network->toCSV(ids, percent);
            const auto snapshot = csvExportSnapshot(QString(), {c.network}, ids, percent ? 0 : 1);
            // Entry 0 of csvExportLines is the header, so value(1) is the one record's line. It
            // must equal the record's own toCSV in both units.
            EXPECT_EQ(csvExportLines(snapshot).value(1), live);
        }
    }
    // A merge after the copy: a new sample, a new beacon, a later time.
    const auto& n = cases[0].network;
    const QString live = n->toCSV(ids, false);
    const auto snapshot = csvExportSnapshot(QString(), {n}, ids, 1);
    // The channel, name, a sample and last-seen all change after the copy. The assertion below
    // proves the live line now differs, so the equality after it shows the snapshot kept the old
    // values.
    n->setNetwork(scan(36, ssid("Renamed") + bgRates(), 4, QStringLiteral("00:11:22:33:44:01")));
    n->addDataPoint(SVDataPoint(-40, -95, 3, 20, kStart.addSecs(60)));
    n->setLastSeen(kStart.addSecs(60));
    ASSERT_NE(n->toCSV(ids, false), live);
    EXPECT_EQ(csvExportLines(snapshot).value(1), live);
}

