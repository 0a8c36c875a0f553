/*
 * Tests the SVNetwork record model and SVNetworkCollection, using Beacon.h helpers that build scan
 * dictionaries and element bytes. Records gain samples through addDataPoint, and running
 * statistics, current and last-heard levels, and a sample cap are derived from them. setNetwork
 * replaces beacon data, and a vendor lookup reads a shared property-list database cached until
 * dropDatabase. Further tests cover identity (BSSID normalization, vendor-based ids, band
 * comparison, SSID fallbacks, annotations), channel geometry, row values, CSV lines, estimated
 * MCS, user colors and element splitting.
 */
#include "Beacon.h"

#include "elements/SVInfoElement.h"
#include "model/SVAnnotationsHelper.h"
#include "model/SVNetwork.h"
#include "model/SVNetworkCollection.h"
#include "model/SVVendorDatabaseHelper.h"
#include "platform/KeyedArchiver.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace beacon;

namespace {

// Fixed UTC base time for sample timestamps, so first-seen values and dates can be checked
// exactly.
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// Places the sample the given number of seconds after kStart.
SVDataPoint sample(qint64 rssi, qint64 noise, int second = 0)
{
    return SVDataPoint(rssi, noise, -1, -1, kStart.addSecs(second));
}

// Adds the samples one second apart in the given order, so the last pair is the newest.
std::shared_ptr<SVNetwork> record(const QVariantMap& dictionary,
                                  std::initializer_list<std::pair<int, int>> samples = {})
{
    auto n = SVNetwork::initWithDictionary(dictionary);
    int t = 0;
    for (auto [r, s] : samples)
        n->addDataPoint(sample(r, s, t++));
    return n;
}

// Average, lowest and highest over the samples with data.
struct Levels {
    qint64 avg, min, max;
};

struct StatsCase {
    const char* name;
    std::vector<std::pair<int, int>> samples; // (RSSI, noise) in dBm; -120 and -120 is a sample without data
    Levels rssi, noise, snr;
    qint64 snrPercent, snrPercentMax; // SNR as a signal quality percentage: the newest, the highest
};

TEST(NetworkStatisticsTest, Table)
{
    // Worked numbers: -60 and -70 average to -65, and their SNRs of 30 and 20 average to 25. -61
    // and -62 give -61.5, which truncates to -61. SNR percentages in the table: 20 gives 42, 30
    // gives 58, 33 gives 62, 34 gives 63, 110 gives 100 and -10 gives -22. A noise of -120 with
    // RSSI -10 still counts as a sample with data.
    const StatsCase cases[] = {
        {.name = "no data keeps the initial bounds",
         .samples = {{-120, -120}, {-120, -120}},
         .rssi = {.avg = 0, .min = 120, .max = -120},
         .noise = {.avg = 0, .min = 120, .max = -120},
         .snr = {.avg = 0, .min = 100, .max = 0},
         .snrPercent = 0,
         .snrPercentMax = 0},
        {.name = "one sample",
         .samples = {{-70, -90}},
         .rssi = {.avg = -70, .min = -70, .max = -70},
         .noise = {.avg = -90, .min = -90, .max = -90},
         .snr = {.avg = 20, .min = 20, .max = 20},
         .snrPercent = 42,
         .snrPercentMax = 42},
        {.name = "samples without data do not count",
         .samples = {{-60, -90}, {-120, -120}, {-70, -90}},
         .rssi = {.avg = -65, .min = -70, .max = -60},
         .noise = {.avg = -90, .min = -90, .max = -90},
         .snr = {.avg = 25, .min = 20, .max = 30},
         .snrPercent = 42,
         .snrPercentMax = 58},
        {.name = "averages truncate toward zero",
         .samples = {{-61, -95}, {-62, -95}},
         .rssi = {.avg = -61, .min = -62, .max = -61},
         .noise = {.avg = -95, .min = -95, .max = -95},
         .snr = {.avg = 33, .min = 33, .max = 34},
         .snrPercent = 62,
         .snrPercentMax = 63},
        {.name = "an SNR above 100 never lowers the minimum; noise -120 counts",
         .samples = {{-10, -120}},
         .rssi = {.avg = -10, .min = -10, .max = -10},
         .noise = {.avg = -120, .min = -120, .max = -120},
         .snr = {.avg = 110, .min = 100, .max = 110},
         .snrPercent = 100,
         .snrPercentMax = 100},
        {.name = "negative SNRs leave the maximum at 0",
         .samples = {{-90, -80}},
         .rssi = {.avg = -90, .min = -90, .max = -90},
         .noise = {.avg = -80, .min = -80, .max = -80},
         .snr = {.avg = -10, .min = -10, .max = 0},
         .snrPercent = -22,
         .snrPercentMax = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = SVNetwork::initWithDictionary(scan(6, {}));
        int t = 0;
        for (auto [r, s] : c.samples)
            n->addDataPoint(sample(r, s, t++));
        // Samples without data still count toward dataPointCount, even though the statistics skip
        // them.
        EXPECT_EQ(n->dataPointCount(), c.samples.size());
        EXPECT_EQ(n->rssiAvg(), c.rssi.avg);
        EXPECT_EQ(n->rssiMin(), c.rssi.min);
        EXPECT_EQ(n->rssiMax(), c.rssi.max);
        EXPECT_EQ(n->noiseAvg(), c.noise.avg);
        EXPECT_EQ(n->noiseMin(), c.noise.min);
        EXPECT_EQ(n->noiseMax(), c.noise.max);
        EXPECT_EQ(n->snrAvg(), c.snr.avg);
        EXPECT_EQ(n->snrMin(), c.snr.min);
        EXPECT_EQ(n->snrMax(), c.snr.max);
        EXPECT_EQ(n->snrPerc(), c.snrPercent);
        EXPECT_EQ(n->snrPercMax(), c.snrPercentMax);
    }
}

// Fills to the cap with a strong first sample, then adds one more. The oldest sample is dropped,
// but rssiMax and rssiCount still include it, so the statistics run over every sample ever added.
TEST(NetworkStatisticsTest, SampleCapDropsTheOldestButKeepsItsStatistics)
{
    auto n = SVNetwork::initWithDictionary(scan(6, {}));
    n->addDataPoint(sample(-30, -90, 0));
    for (std::size_t i = 1; i < SVNetwork::MaximumDataPoints; ++i)
        n->addDataPoint(sample(-80, -90, int(i)));
    EXPECT_EQ(n->dataPointCount(), SVNetwork::MaximumDataPoints);
    EXPECT_EQ(n->firstDataPoint()->rssiValue(), -30);
    n->addDataPoint(sample(-80, -90, 99999));
    EXPECT_EQ(n->dataPointCount(), SVNetwork::MaximumDataPoints);
    EXPECT_EQ(n->firstDataPoint()->rssiValue(), -80);
    // After the drop, the first sample is the one added second, one second after kStart.
    EXPECT_EQ(n->firstDataPoint()->timestamp(), kStart.addSecs(1));
    EXPECT_EQ(n->rssiMax(), -30);
    EXPECT_EQ(n->rssiCount(), SVNetwork::MaximumDataPoints + 1);
}

TEST(NetworkStatisticsTest, CurrentAndLastLevels)
{
    // rssi() reads the newest sample, so a newest sample without data gives -120. rssiLast,
    // noiseLast and snrLast read the newest sample that has data.
    auto n = record(scan(6, {}), {{-60, -90}, {-120, -120}});
    EXPECT_EQ(n->rssi(), -120);      // newest sample has no signal
    EXPECT_EQ(n->rssiLast(), -60);   // the last one heard
    EXPECT_EQ(n->noiseLast(), -90);
    EXPECT_EQ(n->snrLast(), 30);
    n->addDataPoint(sample(-55, -90, 5));
    EXPECT_EQ(n->rssi(), -55);
    n->setLastSeenElapsedSeconds(4);  // missed the latest scan
    EXPECT_EQ(n->rssi(), -120);
    EXPECT_EQ(n->rssiLast(), -55);
    // With no samples at all, the last levels fall back to -120 and SNR 0.
    auto empty = SVNetwork::initWithDictionary(scan(6, {}));
    EXPECT_EQ(empty->rssiLast(), -120);
    EXPECT_EQ(empty->snrLast(), 0);
    EXPECT_FALSE(empty->firstDataPoint());
}

// The last heard levels go with their sample: when the cap drops it, or
// when the samples are removed.
TEST(NetworkStatisticsTest, LastLevelsLeaveWithTheirSample)
{
    // One heard sample followed by samples without data up to the cap, so the next addition pushes
    // the heard one out.
    auto n = SVNetwork::initWithDictionary(scan(6, {}));
    n->addDataPoint(sample(-60, -90, 0));
    for (std::size_t i = 1; i < SVNetwork::MaximumDataPoints; ++i)
        n->addDataPoint(sample(-120, -120, int(i)));
    EXPECT_EQ(n->rssiLast(), -60);
    EXPECT_EQ(n->noiseLast(), -90);
    EXPECT_EQ(n->snrLast(), 30);
    n->addDataPoint(sample(-120, -120, 99999));
    EXPECT_EQ(n->rssiLast(), -120);
    EXPECT_EQ(n->noiseLast(), -120);
    EXPECT_EQ(n->snrLast(), 0);

    n->addDataPoint(sample(-50, -95, 100000));
    EXPECT_EQ(n->rssiLast(), -50);
    // Removing all samples resets the last levels to their empty values.
    n->removeAllDataPoints();
    EXPECT_EQ(n->rssiLast(), -120);
    EXPECT_EQ(n->noiseLast(), -120);
    EXPECT_EQ(n->snrLast(), 0);
}

TEST(NetworkStatisticsTest, ExportReadsWhileTheMergeAppends)
{
    auto n = record(scan(6, bgRates()), {{-60, -90}});
    std::atomic<bool> done = false;
    // The exporter thread reads five columns, so each line has four commas even while the main
    // thread appends samples, replaces the beacon data and reads the sample list. The atomic flag
    // stops the loop before join.
    std::thread exporter([&] {
        const QStringList columns = {"BSSID", "RSSI", "RSSI_AVG", "FIRST_SEEN", "PHY_MODE"};
        while (!done)
            EXPECT_EQ(n->toCSV(columns, false).count(','), 4);
    });
    for (int i = 0; i < 20000; ++i) {
        n->addDataPoint(sample(-60 - i % 30, -90, i));
        if (i % 100 == 0)
            n->setNetwork(scan(6, bgRates() + bssLoad(i % 50, i % 255)));
        if (i % 1000 == 0)
            (void)n->dataPoints();
    }
    done = true;
    exporter.join();
    // One sample from record plus the 20000 added.
    EXPECT_EQ(n->dataPointCount(), 20001u);
}

class VendorFixture : public ::testing::Test {
protected:
    // Writes a small vendor table to the shared database path before the suite. dropDatabase makes
    // the next lookup read that file.
    static void SetUpTestSuite()
    {
        auto& db = SVVendorDatabaseHelper::sharedDatabase();
        QDir().mkpath(QFileInfo(db.pathToDatabase()).path());
        const QVariantMap vendors = {
            {"AC:BC:32", "Apple, Inc."}, {"00:24:82", "Ruckus Wireless"},
            {"24:A4:3C", "Ubiquiti Networks Inc."}, {"00:18:4A", "Cisco Meraki"},
            {"00:14:6C", "Netgear"},
        };
        ASSERT_TRUE(sv::PropertyList::writeFile(vendors, db.pathToDatabase()));
        db.dropDatabase();
    }
    // Removes the file and drops the cache again, so later suites do not see this table.
    static void TearDownTestSuite()
    {
        auto& db = SVVendorDatabaseHelper::sharedDatabase();
        QFile::remove(db.pathToDatabase());
        db.dropDatabase();
    }
};

// Each octet of the BSSID is padded to two digits and uppercased. Worked example: "0:14:6c:d:e:f"
// becomes 00:14:6C:0D:0E:0F. deviceid replaces the first three octets with a short vendor label,
// and apid also masks some digits with '#'. Without a vendor, both keep the full normalized BSSID.
TEST_F(VendorFixture, IdentityOfTheRadio)
{
    struct Case { const char* bssid; const char* normal; const char* vendor; const char* deviceid; const char* apid; };
    const Case cases[] = {
        {"ac:bc:32:dd:ee:ff", "AC:BC:32:DD:EE:FF", "Apple, Inc.", "Apple:DD:EE:FF", "Apple:DD:EE:##"},
        {"ae:bc:32:dd:ee:ff", "AE:BC:32:DD:EE:FF", "Apple, Inc.", "Apple:DD:EE:FF", "Apple:DD:32:##"},
        {"0:24:82:dd:ee:ff", "00:24:82:DD:EE:FF", "Ruckus Wireless", "Ruckus:DD:EE:FF", "Ruckus:#D:EE:F#"},
        {"24:a4:3c:dd:ee:ff", "24:A4:3C:DD:EE:FF", "Ubiquiti Networks Inc.", "Ubiquiti:DD:EE:FF", "Ubiquiti:D#:EE:FF"},
        {"02:18:4a:11:22:33", "02:18:4A:11:22:33", "Cisco Meraki", "Meraki:11:22:33", "Meraki:11:22:3#"},
        {"00:18:4a:11:22:33", "00:18:4A:11:22:33", "Cisco Meraki", "Meraki:11:22:33", "Meraki:11:22:33"},
        {"0:14:6c:d:e:f", "00:14:6C:0D:0E:0F", "Netgear", "Netgear:0D:0E:0F", "Netgear:0D:0E:0#"},
        {"12:34:56:78:9a:bc", "12:34:56:78:9A:BC", "", "12:34:56:78:9A:BC", "12:34:56:78:9A:B#"},
        // Short or malformed texts from a document: no vendor, nothing read out of range.
        {"a:b", "0A:0B", "", "0A:0B", "0A:0#"},
        {"ac:bc:32", "AC:BC:32", "", "AC:BC:32", "AC:BC:3#"},
        {"", "", "", "", ""},
        {"zz:zz:zz:zz:zz:zz", "ZZ:ZZ:ZZ:ZZ:ZZ:ZZ", "", "ZZ:ZZ:ZZ:ZZ:ZZ:ZZ", "ZZ:ZZ:ZZ:ZZ:ZZ:Z#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bssid);
        auto n = SVNetwork::initWithDictionary(scan(6, {}, 0, c.bssid));
        EXPECT_EQ(n->bssid(), c.normal);
        EXPECT_EQ(n->vendor(), c.vendor);
        EXPECT_EQ(n->deviceid(), c.deviceid);
        EXPECT_EQ(n->apid(), c.apid);
    }
}

// An unknown vendor is looked up again after the database changes; apid, deviceid and vendor all
// pick up the new entry.
TEST_F(VendorFixture, AnUnknownVendorIsFoundOnceTheDatabaseChanges)
{
    auto n = SVNetwork::initWithDictionary(scan(6, {}, 0, "12:34:56:78:9a:bc"));
    EXPECT_EQ(n->vendor(), "");
    EXPECT_EQ(n->deviceid(), "12:34:56:78:9A:BC");
    EXPECT_EQ(n->apid(), "12:34:56:78:9A:B#");

    auto& db = SVVendorDatabaseHelper::sharedDatabase();
    const QVariant before = sv::PropertyList::readFile(db.pathToDatabase());
    QVariantMap vendors = before.toMap();
    vendors.insert("12:34:56", "Netgear");
    ASSERT_TRUE(sv::PropertyList::writeFile(vendors, db.pathToDatabase()));
    db.dropDatabase();
    EXPECT_EQ(n->apid(), "Netgear:78:9A:B#");
    EXPECT_EQ(n->deviceid(), "Netgear:78:9A:BC");
    EXPECT_EQ(n->vendor(), "Netgear");

    ASSERT_TRUE(sv::PropertyList::writeFile(before, db.pathToDatabase()));
    db.dropDatabase();
    // Once a vendor has been found, it stays on the record after the entry is removed from the
    // file again.
    EXPECT_EQ(n->vendor(), "Netgear"); // a known vendor stays
}

TEST(NetworkDigestTest, ANewBeaconReplacesWhatTheOldOneSaid)
{
    // The first beacon sets an SSID, rates, HT capability and operation, RSN and a country, so
    // every derived field has a value that the next beacon must replace.
    const QByteArray ht40 = ssid("lab") + aRates() + htCapabilities(0x02, {0xFF}) + htOperation(36, 1, 2)
        + rsn({4}, {2}) + country("de");
    // phySet overrides phyMode in the dictionary, and open passes 0 as scan's third argument.
    QVariantMap phySet = scan(36, ht40);
    phySet["phyMode"] = 8;
    QVariantMap open = scan(36, ht40, 0);
    const QVariantMap nextDictionaries[] = {
        scan(36, ht40),
        scan(36, ssid("lab") + aRates() + htOperation(40, 3, 0)),
        scan(40, ht40),
        phySet,
        open,
        scan(6, bgRates() + htOperation(6, 0, 0)),
    };
    for (const QVariantMap& next : nextDictionaries) {
        SCOPED_TRACE(next.value("channelNumber").toInt());
        // A record that heard the first beacon and then the next must match one that heard only
        // the next, so no derived field keeps a value from the first beacon.
        SVNetwork heardTwice(scan(36, ht40));
        heardTwice.setNetwork(next);
        const SVNetwork heardOnce(next);
        EXPECT_EQ(heardTwice.ssid(), heardOnce.ssid());
        EXPECT_EQ(heardTwice.channel(), heardOnce.channel());
        EXPECT_EQ(heardTwice.channelWidth(), heardOnce.channelWidth());
        EXPECT_EQ(heardTwice.secondaryChannelOffset(), heardOnce.secondaryChannelOffset());
        EXPECT_EQ(heardTwice.phyModeFlags(), heardOnce.phyModeFlags());
        EXPECT_EQ(heardTwice.securityModeCode(), heardOnce.securityModeCode());
        EXPECT_EQ(heardTwice.htProtection(), heardOnce.htProtection());
        EXPECT_EQ(heardTwice.countryCode(), heardOnce.countryCode());
        EXPECT_EQ(heardTwice.rates(), heardOnce.rates());
        EXPECT_EQ(heardTwice.amendments(), heardOnce.amendments());
    }

    // Edited values give way to the next beacon, even an unchanged one.
    SVNetwork edited(scan(36, ht40));
    // The rates the record derived from the beacon, kept to check that setNetwork restores them.
    const std::vector<double> rates = edited.rates();
    edited.setRates({1, 2});
    edited.setSecondaryChannelOffset(0);
    // Values set with setRates or setSecondaryChannelOffset are overwritten by setNetwork, even
    // when the dictionary is the same.
    edited.setNetwork(scan(36, ht40));
    EXPECT_EQ(edited.rates(), rates);
    EXPECT_EQ(edited.secondaryChannelOffset(), 1);
}

TEST_F(VendorFixture, GroupRowFromItsMembers)
{
    // Two radios of one vendor, one on 2.4 GHz with a station count and one on 5 GHz at 80 MHz,
    // plus a third record from another vendor.
    auto a = record(scan(1, bgRates() + htOperation(1, 0, 0) + bssLoad(3, 0), 4, "ac:bc:32:dd:ee:f0"),
                    {{-60, -90}});
    auto b = record(scan(36, aRates() + htCapabilities(0x02, {0xFF}) + htOperation(36, 1, 0)
                                 + vhtCapabilities(0, 0xFE) + vhtOperation(1, 42, 0),
                         4, "ac:bc:32:dd:ee:f1"),
                    {{-70, -95}});
    auto other = record(scan(6, bgRates(), 4, "0:14:6c:1:2:3"), {{-50, -90}});

    SVNetworkCollection group("radio");
    group.addObject(a);
    group.addObject(b);
    // Both members share this masked id, so the group shows it. Values that differ are joined with
    // ", ", and PHY modes merge into one list.
    EXPECT_EQ(group.bssidValue(), "Apple:DD:EE:##");
    EXPECT_EQ(group.channelWidthValue(), "20, 80 MHz");
    EXPECT_EQ(group.channelBandValue(), "2.4, 5 GHz");
    EXPECT_EQ(group.channelValue(), "1, 36");
    EXPECT_EQ(group.phyModeValue(), "b/g/n/ac");
    EXPECT_EQ(group.vendorValue(), "Apple, Inc.");
    EXPECT_EQ(group.securityValue(), "WPA2 (PSK)");
    // Only a carries a station count, so the group shows 3.
    EXPECT_EQ(group.stationCountValue(), "3");
    EXPECT_EQ(group.maxRateValue(), "54, 390");
    EXPECT_EQ(group.basicDataRatesValue(), "1, 2, 6, 12, 24");
    EXPECT_EQ(group.rssiMaxValue(), -60);
    EXPECT_EQ(group.rssiMinValue(), -70);
    // The best member has SNR 30 (-60 against -90); b has 25 (-70 against -95).
    EXPECT_EQ(group.bestNetwork(), a); // SNR 30 against 25
    EXPECT_EQ(group.rssiValue(), -60);

    group.addObject(other);
    // Once members differ in id or vendor, the group shows the multiple-values text. other, at SNR
    // 40, becomes the best member.
    EXPECT_EQ(group.bssidValue(), "<Multiple values>");
    EXPECT_EQ(group.vendorValue(), "<Multiple values>");
    EXPECT_EQ(group.bestNetwork(), other);

    // Nobody in range: the best last SNR still picks a member.
    for (const auto& n : {a, b, other})
        n->setLastSeenElapsedSeconds(10);
    EXPECT_EQ(group.bestNetwork(), other);

    // An empty collection has no best member, empty texts, and the extreme qint64 values as its
    // level bounds.
    SVNetworkCollection empty("none");
    EXPECT_EQ(empty.bestNetwork(), nullptr);
    EXPECT_EQ(empty.bssidValue(), "");
    EXPECT_EQ(empty.rssiAvgValue(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(empty.rssiMinValue(), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(empty.lastSeenElapsedSecondsValue());
    EXPECT_EQ(empty.channelBandValue(), "");
}

TEST(NetworkIdentityTest, BssidAndBandCompare)
{
    // Channels 6, 11 and 1 share a band with this record, so the same BSSID in any spelling
    // compares equal. Channel 36 and a different last octet do not.
    auto n = SVNetwork::initWithDictionary(scan(6, {}, 0, "0:1b:2:3c:4:d5"));
    EXPECT_EQ(n->bssid(), "00:1B:02:3C:04:D5");
    EXPECT_TRUE(n->bssidAndBandCompare(scan(11, {}, 0, "00:1B:02:3C:04:D5")));
    EXPECT_TRUE(n->bssidAndBandCompare(scan(1, {}, 0, "0:1B:2:3c:4:d5")));
    EXPECT_FALSE(n->bssidAndBandCompare(scan(36, {}, 0, "00:1B:02:3C:04:D5")));
    EXPECT_FALSE(n->bssidAndBandCompare(scan(6, {}, 0, "00:1B:02:3C:04:D6")));
}

// The SSID from the elements wins over the dictionary's ssid. An SSID element of three zero bytes
// counts as hidden and shows the placeholder text.
TEST(NetworkIdentityTest, SsidFallbacks)
{
    QVariantMap named = scan(6, {});
    named["ssid"] = "from scan";
    EXPECT_EQ(SVNetwork(named).ssid(), "from scan");
    EXPECT_FALSE(SVNetwork(named).isHidden());
    named["informationElementData"] = ssid("from elements");
    EXPECT_EQ(SVNetwork(named).ssid(), "from elements");
    SVNetwork hidden(scan(6, ssid(QByteArray(3, '\0'))));
    EXPECT_EQ(hidden.ssid(), "<Hidden Network>");
    EXPECT_TRUE(hidden.isHidden());
}

TEST(NetworkIdentityTest, Annotations)
{
    // Annotations are stored in the shared helper under the normalized BSSID.
    SVNetwork n(scan(6, {}, 0, "0:aa:bb:cc:dd:ee"));
    EXPECT_EQ(n.annotations(), "");
    n.setAnnotations("by the window");
    EXPECT_EQ(SVAnnotationsHelper::sharedAnnotations().annotationsForNetwork("00:AA:BB:CC:DD:EE"), "by the window");
    EXPECT_EQ(n.annotations(), "by the window");
    SVAnnotationsHelper::sharedAnnotations().setAnnotationsForNetwork("00:AA:BB:CC:DD:EE", "moved");
    // The record keeps its cached text until annotationsDidChange tells it to read the store
    // again.
    EXPECT_EQ(n.annotations(), "by the window"); // cached until told
    n.annotationsDidChange();
    EXPECT_EQ(n.annotationsValue(), "moved");
    // Writes the empty text back, so the shared store ends as it began.
    n.setAnnotations("");
}

TEST(NetworkChannelTest, CentreFrequencyBandAndRange)
{
    struct Case { int channel; QByteArray elements; qint64 center; const char* range; qint64 mhz; const char* band; };
    // Worked frequencies: 2.4 GHz channels give 2407 + 5 × channel (6 gives 2437), with 14 at
    // 2484, and 5 GHz channels give 5000 + 5 × channel (44 gives 5220). For pairs, offset 3 on 44
    // gives 40-44 with centre 42, and offset 1 on 173 gives 173-177 with centre 175.
    const Case cases[] = {
        {6, {}, 6, "6", 2437, "2.4 GHz ISM"},
        {14, {}, 14, "14", 2484, "2.4 GHz ISM"},
        {44, htOperation(44, 3, 0), 42, "40 44", 5220, "5 GHz UNII-1"},
        {52, htOperation(52, 1, 0) + vhtOperation(1, 58, 0), 58, "52 56 60 64", 5260, "5 GHz UNII-2"},
        {116, htOperation(116, 1, 0) + vhtOperation(2, 114, 0), 114, "100 104 108 112 116 120 124 128", 5580,
         "5 GHz UNII-2 Extended"},
        {161, htOperation(161, 3, 0) + vhtOperation(1, 155, 0), 155, "149 153 157 161", 5805, "5 GHz UNII-3"},
        // An element centre that does not hold the primary gives way to the
        // band plan's block: 80 MHz on 165 is 165-177.
        {165, htOperation(165, 0, 0) + vhtOperation(1, 155, 0), 171, "165 169 173 177", 5825, "5 GHz UNII-3"},
        {169, {}, 169, "169", 5845, "5 GHz UNII-3"},
        {173, htOperation(173, 1, 0), 175, "173 177", 5865, "5 GHz UNII-3"},
        {177, htOperation(177, 3, 0) + vhtOperation(1, 171, 0), 171, "165 169 173 177", 5885, "5 GHz UNII-3"},
        {169, htOperation(169, 3, 0) + vhtOperation(1, 0, 0), 171, "165 169 173 177", 5845, "5 GHz UNII-3"},
        // 160 MHz announced whole in segment 0, or in segment 1 beside the
        // primary 80 MHz; and with no centre at all.
        {157, htOperation(157, 1, 0) + vhtOperation(2, 163, 0), 163, "149 153 157 161 165 169 173 177", 5785,
         "5 GHz UNII-3"},
        {173, htOperation(173, 1, 0) + vhtOperation(1, 171, 163), 163, "149 153 157 161 165 169 173 177", 5865,
         "5 GHz UNII-3"},
        {60, htOperation(60, 3, 0) + vhtOperation(2, 0, 0), 50, "36 40 44 48 52 56 60 64", 5300, "5 GHz UNII-2"},
        {144, htOperation(144, 3, 0) + vhtOperation(1, 138, 0), 138, "132 136 140 144", 5720,
         "5 GHz UNII-2 Extended"},
        // No 160 MHz block holds 132-144: the primary stands.
        {140, htOperation(140, 1, 0) + vhtOperation(2, 0, 0), 140, "0", 5700, "5 GHz UNII-2 Extended"},
        {0, {}, 0, "0", 0, "2.4 GHz ISM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        SVNetwork n(scan(c.channel, c.elements));
        EXPECT_EQ(n.channelCenter(), c.center);
        EXPECT_EQ(n.humanReadableChannelRange().text(), c.range);
        EXPECT_EQ(n.centerFrequency(), c.mhz);
        EXPECT_EQ(n.humanReadableChannelBand(), c.band);
        // The band facet and filter follow the same plan as the Band column.
        EXPECT_EQ(n.is5GHz(), c.mhz > 5000);
        EXPECT_EQ(n.is5GHz(), n.shortChannelBand() == "5 GHz");
    }
    SVNetwork wide(scan(52, htOperation(52, 1, 0) + vhtOperation(1, 58, 0)));
    // The HTML form underlines the primary channel within the range.
    EXPECT_EQ(wide.humanReadableChannelRange().html(), "<u>52</u> 56 60 64");
}

TEST(NetworkRowTest, RowValues)
{
    QVariantMap d = scan(6, ssid("home") + bgRates() + dsChannel(6) + htOperation(6, 0, 1) + rsn({4}, {2})
                                + wps(wpsAttribute(0x1044, bytes({1}))) + country("us"));
    // The newest sample has no data, so rssiValue and noiseValue show the last heard -60 and -90,
    // and the average is (-70 - 60) / 2 = -65.
    auto n = record(d, {{-70, -90}, {-60, -90}, {-120, -120}});
    EXPECT_EQ(n->bestNetwork(), n);
    EXPECT_EQ(n->ssidValue(), "home");
    EXPECT_EQ(n->rssiValue(), -60);
    EXPECT_EQ(n->rssiAvgValue(), -65);
    EXPECT_EQ(n->noiseValue(), -90);
    EXPECT_EQ(n->snrValue(), 30);
    EXPECT_EQ(n->channelValue(), "6");
    EXPECT_EQ(n->securityValue(), "WPA2 (PSK)");
    EXPECT_EQ(n->wpsValue(), "Not Configured");
    EXPECT_EQ(n->channelBandValue(), "2.4 GHz");
    EXPECT_EQ(n->channelWidthValue(), "20 MHz");
    EXPECT_EQ(n->channelCenterValue(), "6");
    EXPECT_EQ(n->phyModeValue(), "b/g/n");
    EXPECT_EQ(n->minRateValue(), "1");
    EXPECT_EQ(n->maxRateValue(), "54");
    EXPECT_EQ(n->networkTypeValue(), "Infrastructure");
    EXPECT_EQ(n->firstSeenValue(), kStart);
    EXPECT_EQ(n->countryCodeValue(), "US");
    EXPECT_EQ(n->streamsValue(), "1");
    EXPECT_EQ(n->stationCountValue(), "");
    EXPECT_EQ(n->channelUtilizationValue(), -1);
    EXPECT_EQ(n->htProtectionValue(), "Non Member");
    EXPECT_EQ(n->fastBssTransitionValue(), "");
    EXPECT_EQ(n->centerFrequencyValue(), "2437");
    // 100 time units of 1.024 ms each, shown as 102.4.
    EXPECT_EQ(n->beaconIntervalValue(), "102.4");
    EXPECT_EQ(n->basicDataRatesValue(), "1, 2");
    // The "rssi" key reads the current level, which is -120 here, unlike rssiValue above. An
    // unknown key gives an invalid QVariant.
    EXPECT_EQ(n->valueForKey("rssi").toLongLong(), -120);
    EXPECT_EQ(n->valueForKey("rssiAvg").toLongLong(), -65);
    EXPECT_EQ(n->valueForKey("shortChannelBand").toString(), "2.4 GHz");
    EXPECT_EQ(n->valueForKey("snrMaxValue").toLongLong(), 30);
    EXPECT_FALSE(n->valueForKey("noSuchColumn").isValid());

    EXPECT_EQ(SVNetwork::rateText(5.5), "5.5");
    EXPECT_EQ(SVNetwork::rateText(54), "54");
    // A rate of 0 gives an empty text; whole rates print without decimals.
    EXPECT_EQ(SVNetwork::rateText(0), "");
}

TEST(NetworkRowTest, CsvLine)
{
    // An SSID with a comma and quotes tests CSV quoting. bssLoad(2, 51) gives 2 stations and 51 ×
    // 100 / 255 = 20 % utilisation.
    QVariantMap d = scan(6, ssid("a,\"b\"") + bgRates() + bssLoad(2, 51));
    auto heard = record(d, {{-70, -90}, {-60, -90}, {-120, -120}});
    auto silent = record(scan(6, ssid("plain")), {{-120, -120}});
    struct Case { const char* name; std::shared_ptr<SVNetwork> n; QStringList columns; bool percent; QString line; };
    const QStringList levels = {"RSSI", "RSSI_AVG", "RSSI_MIN", "NOISE", "NOISE_MAX", "SNR", "SNR_MAX"};
    // In percent mode RSSI and noise are converted but SNR stays in dB. A field with a comma or
    // quote is wrapped in quotes with its quotes doubled. Unknown columns still write empty
    // fields, so the comma count stays the same.
    const Case cases[] = {
        {"levels in dBm", heard, levels, false, "-60,-65,-70,-90,-90,30,30"},
        {"levels in percent, SNR stays dB", heard, levels, true, "66,58,50,8,8,30,30"},
        {"no sample with data: empty levels and statistics", silent, levels, false, ",,,,,,"},
        {"quoted texts", heard, {"SSID", "CHANNEL_BAND", "BASIC_RATES", "MIN_RATE", "MAX_RATE"}, false,
         "\"a,\"\"b\"\"\",2.4 GHz,\"1, 2\",1,54"},
        {"bare SSID", silent, {"SSID", "BSSID"}, false, "plain,00:1B:63:AA:BB:CC"},
        {"station count and utilisation", heard, {"STATION_COUNT", "CHANNEL_UTILIZATION"}, false, "2,20"},
        {"unknown after all", silent, {"STATION_COUNT", "CHANNEL_UTILIZATION", "CC", "WPS"}, false, ",,,"},
        {"columns the line does not know", heard, {"SEEN", "IS_USER_HIDDEN", "NOPE"}, false, ",,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.n->toCSV(c.columns, c.percent), c.line);
    }
    const QString dates = heard->toCSV({"FIRST_SEEN", "LAST_SEEN"}, false);
    EXPECT_EQ(dates.count(','), 1);
    // Dates are written in local time, so only the day part is checked, and a comma separates the
    // two fields.
    EXPECT_TRUE(dates.contains(kStart.toLocalTime().toString("yyyy/MM/dd"))) << dates.toStdString();
}

TEST(NetworkRowTest, EstimatedMcs)
{
    auto n = record(scan(36, vhtCapabilities(0, 0xFE) + vhtOperation(1, 42, 0)), {{-60, -90}});
    // At SNR 30 and 80 MHz the estimate is MCS 6. Without VHT elements and at SNR 0 there is no
    // estimate, so the result is -1.
    EXPECT_EQ(n->estimatedMCS(), 6); // SNR 30 at 80 MHz
    auto none = record(scan(36, {}), {{-90, -90}});
    EXPECT_EQ(none->estimatedMCS(), -1);
}

} // namespace

namespace {

TEST(NetworkColorTest, UserDefinedColorsByBssid)
{
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    const QColor chosen = QColor::fromRgbF(0.1f, 0.2f, 0.3f);
    // The map is keyed by normalized BSSID, and one entry is not an archive at all.
    defaults.setObject(QVariantMap{{"00:1B:63:AA:BB:01", sv::KeyedArchiver::archivedValue(chosen)},
                                   {"00:1B:63:AA:BB:02", QByteArray("not an archive")}},
                       "UserDefinedColors");
    // A differently spelled BSSID still finds the archived color after normalization.
    EXPECT_EQ(SVNetwork(scan(6, {}, 0, "0:1b:63:aa:bb:1")).color(), chosen);
    const QColor fallback = SVNetwork(scan(6, {}, 0, "00:1b:63:aa:bb:02")).color();
    // An entry that does not unarchive falls back to a valid color rather than an invalid one.
    EXPECT_TRUE(fallback.isValid());
    // Removes the key, so later tests see no user colors.
    defaults.removeObjectForKey("UserDefinedColors");
}

} // namespace

namespace {

TEST(NetworkElementsTest, SplitOfTheRecordsElements)
{
    // Each case gives the raw element bytes and the element ids expected from splitting them.
    struct Case { const char* hex; std::vector<unsigned> ids; };
    const Case cases[] = {
        {"000341424301028284", {0, 1}},
        {"00054142", {}},
        {"", {}},
        {"0000dd", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        SVNetwork n(scan(6, QByteArray::fromHex(c.hex)));
        std::vector<unsigned> ids;
        for (const auto& e : n.informationElements())
            ids.push_back(e->ieID());
        EXPECT_EQ(ids, c.ids);
        // The reported length is always the full raw byte count, even in the cases where not all
        // bytes form an element.
        EXPECT_EQ(n.informationElementsLength(), qint64(std::strlen(c.hex) / 2));
    }
    SVNetwork n(scan(6, QByteArray::fromHex("000341424301028284")));
    ASSERT_EQ(n.informationElements().size(), 2u);
    // The first element's data is its body without the id and length bytes.
    EXPECT_EQ(n.informationElements()[0]->ieData(), "ABC");
}

} // namespace
