#include "model/SVScanMerge.h"

#include "model/SVDataPoint.h"
#include "model/SVNetworkList.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QVariantMap scan(const QString& bssid, int channel, int rssi, int noise = -92)
{
    return {{QStringLiteral("bssid"), bssid},
            {QStringLiteral("channelNumber"), channel},
            {QStringLiteral("ssid"), QStringLiteral("net-") + bssid.right(2)},
            {QStringLiteral("rssiValue"), rssi},
            {QStringLiteral("noiseMeasurement"), noise}};
}

const QDateTime T0 = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
constexpr double NoLimit = 31536000.0;

std::vector<qint64> rssiHistory(const SVNetwork& n)
{
    std::vector<qint64> out;
    for (const auto& p : n.dataPoints())
        out.push_back(p.rssiValue());
    return out;
}

} // namespace

TEST(ScanMerge, SensitivityCutKeepsTheBoundary)
{
    struct Case { qint64 sensitivity; int rssi; bool kept; };
    const Case cases[] = {
        {100, -100, true}, {100, -101, false}, {85, -110, true}, {70, -70, true}, {70, -71, false},
        // Negating the smallest 64-bit value overflows: the cut lies above every reading.
        {std::numeric_limits<qint64>::min(), -50, false}, {std::numeric_limits<qint64>::max(), -120, true},
    };
    for (const auto& c : cases) {
        const auto merged = mergeNetworks({scan("00:11:22:33:44:55", 6, c.rssi)}, {}, T0,
                                          c.sensitivity, NoLimit);
        EXPECT_EQ(merged.size(), c.kept ? 1u : 0u) << c.sensitivity << " " << c.rssi;
    }
}

TEST(ScanMerge, IdentityIsBssidAndBand)
{
    const auto merged = mergeNetworks(
        {scan("00:11:22:33:44:55", 6, -50), scan("00:11:22:33:44:55", 36, -60),
         scan("00:11:22:33:44:55", 11, -55), scan("0:11:22:33:44:55", 1, -40)},
        {}, T0, 100, NoLimit);
    ASSERT_EQ(merged.size(), 2u);
    // One record per band; the 2.4 GHz one got three samples at the same time.
    EXPECT_EQ(rssiHistory(*merged[0]), (std::vector<qint64>{-50, -55, -40}));
    EXPECT_EQ(rssiHistory(*merged[1]), (std::vector<qint64>{-60}));
    EXPECT_EQ(merged[0]->lastDataPoint()->timestamp(), T0);
}

TEST(ScanMerge, ReadingsWithoutLevel)
{
    // A new BSS without a level is never listed.
    EXPECT_TRUE(mergeNetworks({scan("00:00:00:00:00:01", 6, 0)}, {}, T0, 100, NoLimit).empty());

    auto list = mergeNetworks({scan("00:00:00:00:00:01", 6, -61)}, {}, T0, 100, NoLimit);
    // A level of 0 repeats the last level heard.
    list = mergeNetworks({scan("00:00:00:00:00:01", 6, 0)}, list, T0.addSecs(2), 100, NoLimit);
    EXPECT_EQ(rssiHistory(*list[0]), (std::vector<qint64>{-61, -61}));
    // Missed once: a no-signal sample; then a reading without level does not revive it.
    list = mergeNetworks({}, list, T0.addSecs(4), 100, NoLimit);
    list = mergeNetworks({scan("00:00:00:00:00:01", 6, 0)}, list, T0.addSecs(6), 100, NoLimit);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(rssiHistory(*list[0]), (std::vector<qint64>{-61, -61, -120, -120}));
    EXPECT_DOUBLE_EQ(list[0]->lastSeenElapsedSeconds(), 4.0);
    // A real reading brings it back with its history kept.
    list = mergeNetworks({scan("00:00:00:00:00:01", 6, -70)}, list, T0.addSecs(8), 100, NoLimit);
    EXPECT_EQ(rssiHistory(*list[0]), (std::vector<qint64>{-61, -61, -120, -120, -70}));
    EXPECT_DOUBLE_EQ(list[0]->lastSeenElapsedSeconds(), 0.0);
    EXPECT_EQ(list[0]->lastSeen(), T0.addSecs(8));
}

TEST(ScanMerge, MissedRecordsAgeAndGoPastTheLimit)
{
    struct Case { qint64 msecsLater; bool kept; };
    const Case cases[] = {{30000, true}, {60000, true}, {60999, true}, {61000, false}};
    for (const auto& c : cases) {
        auto list = mergeNetworks({scan("00:00:00:00:00:02", 40, -50)}, {}, T0, 100,
                                  double(maxLastSeenElapsedSecondsFor(1, true)));
        list = mergeNetworks({}, list, T0.addMSecs(c.msecsLater), 100,
                             double(maxLastSeenElapsedSecondsFor(1, true)));
        EXPECT_EQ(list.size(), c.kept ? 1u : 0u) << c.msecsLater;
        if (!list.empty()) {
            EXPECT_DOUBLE_EQ(list[0]->lastSeenElapsedSeconds(), c.msecsLater / 1000.0);
            EXPECT_EQ(list[0]->lastDataPoint()->noiseValue(), -120);
        }
    }
}

TEST(ScanMerge, KeepsRecordsAndOrder)
{
    auto list = mergeNetworks({scan("00:00:00:00:00:0a", 1, -50), scan("00:00:00:00:00:0b", 6, -60)},
                              {}, T0, 100, NoLimit);
    const auto first = list[0];
    list = mergeNetworks({scan("00:00:00:00:00:0c", 11, -70), scan("00:00:00:00:00:0A", 1, -52)},
                         list, T0.addSecs(2), 100, NoLimit);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], first); // the same record object, updated in place
    EXPECT_EQ(list[0]->bssid(), QStringLiteral("00:00:00:00:00:0A"));
    EXPECT_EQ(list[1]->bssid(), QStringLiteral("00:00:00:00:00:0B"));
    EXPECT_EQ(list[2]->bssid(), QStringLiteral("00:00:00:00:00:0C"));
    EXPECT_EQ(rssiHistory(*list[1]), (std::vector<qint64>{-60, -120}));
    EXPECT_FALSE(list[2]->userHidden());
    // A tick that drops none and finds none new keeps the list as it was.
    const auto again = mergeNetworks({scan("00:00:00:00:00:0b", 6, -61)}, list, T0.addSecs(4), 100, NoLimit);
    ASSERT_EQ(again.size(), 3u);
    for (qsizetype i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i], list[i]) << i;
    EXPECT_EQ(rssiHistory(*again[1]), (std::vector<qint64>{-60, -120, -61}));
}

TEST(ScanMerge, MalformedAddressesStillMatchThemselves)
{
    auto list = mergeNetworks({scan("not-a-bssid", 6, -50), scan("00:11:22:33:44", 6, -51)}, {}, T0, 100, NoLimit);
    list = mergeNetworks({scan("NOT-A-BSSID", 11, -52), scan("00:11:22:33:44", 1, -53),
                          scan("00:11:22:33:44:5", 1, -54), scan("00:11:22:33:44:05", 1, -55)},
                         list, T0.addSecs(2), 100, NoLimit);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(rssiHistory(*list[0]), (std::vector<qint64>{-50, -52}));
    EXPECT_EQ(rssiHistory(*list[1]), (std::vector<qint64>{-51, -53}));
    EXPECT_EQ(rssiHistory(*list[2]), (std::vector<qint64>{-54, -55})); // one digit reads as "05"
}

TEST(ScanMerge, BeaconNamingTheOtherBandKeepsItsRecord)
{
    // Heard on channel 6, its DS element says 36: every scan is the same BSS.
    QVariantMap beacon = scan("00:11:22:33:44:66", 6, -50);
    beacon.insert(QStringLiteral("informationElementData"), QByteArray("\x03\x01\x24", 3));
    auto list = mergeNetworks({beacon}, {}, T0, 100, NoLimit);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0]->channel(), 36);
    const auto first = list[0];
    for (int tick = 1; tick < 20; ++tick)
        list = mergeNetworks({beacon}, list, T0.addSecs(2 * tick), 100, NoLimit);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[0]->dataPointCount(), 20u);
    EXPECT_TRUE(first->bssidAndBandCompare(beacon));
    // The same BSSID heard in the other band is another BSS.
    list = mergeNetworks({scan("00:11:22:33:44:66", 36, -60)}, list, T0.addSecs(40), 100, NoLimit);
    EXPECT_EQ(list.size(), 2u);
}

namespace {

// A list and a scan result long enough that the merge shares its work among
// threads, or one record and one result shorter, which it merges on one
// thread. The extra record ages past the limit and the extra result is
// below the cut, so both merges must come out the same.
struct LongMerge {
    SVNetworkList list;
    QVector<QVariantMap> results;
};

QString bssidOf(int i)
{
    return QStringLiteral("02:00:00:00:%1:%2").arg(i / 256, 2, 16, QLatin1Char('0')).arg(i % 256, 2, 16, QLatin1Char('0'));
}

LongMerge longMerge(bool shared)
{
    const int listed = int(kSharedPassFrom) - 1;
    LongMerge m;
    for (int i = 0; i < listed; ++i) {
        auto n = SVNetwork::initWithDictionary(scan(bssidOf(i), i % 2 ? 6 : 36, -60));
        n->addDataPoint(SVDataPoint(-60, -92, -1, -1, T0.addSecs(-2)));
        n->setLastSeen(T0.addSecs(-2));
        m.list.push_back(n);
    }
    // In turn: heard, heard again later in the result, missed, below the
    // cut, without a level; then new BSSs, one of them twice.
    for (int i = 0; m.results.size() < listed - 3; ++i) {
        const int channel = i % 2 ? 6 : 36;
        switch (i % 5) {
        case 0: m.results.push_back(scan(bssidOf(i), channel, -50 - i % 7)); break;
        case 1: {
            m.results.push_back(scan(bssidOf(i), channel, -51));
            // A record a thousand places away, heard twice: its own result
            // comes before or after this one, on another range of the list.
            const int twice = (i - 1 + 1000) % 2000;
            m.results.push_back(scan(bssidOf(twice), twice % 2 ? 6 : 36, -52));
            break;
        }
        case 2: break;
        case 3: m.results.push_back(scan(bssidOf(i), channel, -95)); break;
        case 4: m.results.push_back(scan(bssidOf(i), channel, 0)); break;
        }
    }
    m.results.push_back(scan("0a:00:00:00:00:01", 11, -40));
    m.results.push_back(scan("0a:00:00:00:00:02", 44, 0));
    m.results.push_back(scan("0A:00:00:00:00:01", 1, -41));
    if (shared) {
        auto gone = SVNetwork::initWithDictionary(scan("0c:00:00:00:00:01", 1, -70));
        gone->addDataPoint(SVDataPoint(-70, -92, -1, -1, T0.addSecs(-3600)));
        gone->setLastSeen(T0.addSecs(-3600));
        m.list.push_back(gone);
        m.results.push_back(scan("0c:00:00:00:00:02", 1, -99));
    }
    return m;
}

} // namespace

TEST(ScanMerge, LongListsMergeAsShortOnes)
{
    LongMerge one = longMerge(false), shared = longMerge(true);
    ASSERT_LT(one.list.size(), kSharedPassFrom);
    ASSERT_EQ(shared.list.size(), kSharedPassFrom);
    ASSERT_EQ(shared.results.size(), kSharedPassFrom);
    const auto a = mergeNetworks(one.results, one.list, T0, 90, 60);
    const auto b = mergeNetworks(shared.results, shared.list, T0, 90, 60);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->bssid(), b[i]->bssid()) << i;
        EXPECT_EQ(rssiHistory(*a[i]), rssiHistory(*b[i])) << a[i]->bssid().toStdString();
        EXPECT_EQ(a[i]->lastSeenElapsedSeconds(), b[i]->lastSeenElapsedSeconds()) << i;
    }
    // What the merge must have done, whichever way: the listed records kept
    // in place, two results for one record in their order, the new records
    // at the end.
    EXPECT_EQ(b[0], shared.list[0]);
    EXPECT_EQ(rssiHistory(*b[0]), (std::vector<qint64>{-60, -50, -52}));
    EXPECT_EQ(rssiHistory(*b[1000]), (std::vector<qint64>{-60, -52, -56, -52}));
    EXPECT_EQ(rssiHistory(*b[2]), (std::vector<qint64>{-60, -120}));
    EXPECT_EQ(rssiHistory(*b[3]), (std::vector<qint64>{-60, -120}));
    EXPECT_EQ(rssiHistory(*b[4]), (std::vector<qint64>{-60, -60}));
    EXPECT_EQ(b.back()->bssid(), QStringLiteral("0A:00:00:00:00:01"));
    EXPECT_EQ(rssiHistory(*b.back()), (std::vector<qint64>{-40, -41}));
    EXPECT_EQ(b.size(), one.list.size() + 1);
}
