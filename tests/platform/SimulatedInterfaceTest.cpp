/*
 * Tests a simulated Wi-Fi radio that is loaded from a JSON scenario and the CWInterface wrapped
 * around it. Each test builds a SimulatedRadio from JSON text or a file, with a ManualClock that
 * moves only when a test advances it. It then checks what the interface reports: the link, scan
 * results, scripted scan errors, power changes and the notifications they post. Scenario faults
 * must name the file and the key path of the bad value. Lookup by interface name reads a scenario
 * path that is set process-wide, so the test that sets it puts back an empty path before its final
 * lookup.
 */
#include <gtest/gtest.h>

#include "elements/ElementDecoders.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/wlan/CWInterface.h"
#include "platform/wlan/SimulatedRadio.h"
#include "platform/wlan/ElementWalk.h"
#include "platform/wlan/WlanElements.h"

#include <QTemporaryDir>
#include <QTest>

#include <set>

using sv::wlan::SimulatedRadio;

namespace {

// Scans are numbered from 0, and failed and directed scans count too. An rssi list gives one value
// per scan, and null drops the network from that scan, so "Open" is missing from scan 5. The ies
// hex becomes the raw bytes checked in the first test, and width 3 on channel 44 reads back as an
// 80 MHz, 5 GHz channel.
const char* kScenario = R"({
  "associated": {"bssid": "02:00:00:00:00:02", "transmitRate": 433.3},
  "scanScript": [{"scan": 1, "error": -3905}, {"scan": 2, "empty": true},
                 {"scan": 3, "error": -3931, "description": "Radio busy."}],
  "networks": [
    {"bssid": "02:00:00:00:00:01", "ssid": "Open", "channel": 6, "rssi": [-40, -41, -42, -43, -44, null], "noise": -91},
    {"bssid": "02:00:00:00:00:02", "ssid": "Joined", "channel": 44, "width": 3, "rssi": -55,
     "privacy": true, "ies": "0006 4a6f696e6564", "beaconInterval": 200},
    {"bssid": "02:00:00:00:00:03", "ssid": "Quiet", "hidden": true, "channel": 11, "ibss": true}
  ]})";

// The default ManualClock keeps time still, so a power schedule changes only when a caller passes
// and advances its own clock. "case.json" is the source name that opens every error message.
std::shared_ptr<SimulatedRadio> load(const QByteArray& json, std::shared_ptr<sv::Clock> clock = nullptr,
                                     QString* error = nullptr)
{
    QString e;
    // The error is collected into a local string and copied out only when the caller asks for it.
    auto radio = SimulatedRadio::fromJson(QStringLiteral("sim0"), json, QStringLiteral("case.json"),
                                          clock ? clock : std::make_shared<sv::ManualClock>(), &e);
    if (error)
        *error = e;
    return radio;
}

// A hidden network has a null ssid, so it shows as "-" to keep the comparisons of name lists
// exact.
QStringList names(const QList<CWNetwork>& networks)
{
    QStringList out;
    for (const CWNetwork& n : networks)
        out << (n.ssid().isNull() ? QStringLiteral("-") : n.ssid());
    return out;
}

} // namespace

TEST(SimulatedInterface, ReportsTheLinkAndTheNetworks)
{
    auto radio = load(kScenario);
    ASSERT_TRUE(radio);
    CWInterface wifi(radio);
    EXPECT_EQ(wifi.interfaceName(), QStringLiteral("sim0"));
    EXPECT_TRUE(wifi.powerOn());
    EXPECT_EQ(wifi.bssid(), QStringLiteral("02:00:00:00:00:02"));
    EXPECT_EQ(wifi.ssid(), QStringLiteral("Joined"));
    EXPECT_EQ(wifi.ssidData(), QByteArray("Joined"));
    EXPECT_EQ(wifi.wlanChannel(), CWChannel(44, kCWChannelBand5GHz, kCWChannelWidth80MHz));
    EXPECT_DOUBLE_EQ(wifi.transmitRate(), 433.3);

    // Results keep the scenario's order, with no scan needed first.
    const QList<CWNetwork> cached = wifi.cachedScanResults();
    ASSERT_EQ(cached.size(), 3);
    EXPECT_EQ(names(cached), QStringList({"Open", "Joined", "-"})); // the hidden one without a name
    const CWNetwork& joined = cached[1];
    EXPECT_EQ(joined.informationElementData(), QByteArray("\x00\x06Joined", 8));
    EXPECT_EQ(joined.beaconInterval(), 200);
    // The scenario's privacy flag is what makes a network report WEP, and a network without it
    // reports only no security.
    EXPECT_TRUE(joined.supportsSecurity(kCWSecurityWEP));
    EXPECT_FALSE(cached[0].supportsSecurity(kCWSecurityWEP));
    EXPECT_TRUE(cached[0].supportsSecurity(kCWSecurityNone));
    EXPECT_EQ(cached[0].noiseMeasurement(), -91);
    EXPECT_TRUE(cached[2].ibss());
}

TEST(SimulatedInterface, PlaysScansAndScriptedOutcomesInOrder)
{
    auto radio = load(kScenario);
    ASSERT_TRUE(radio);
    CWInterface wifi(radio);
    // Each step is one scan: an ssid only for a directed scan, the names expected back and the
    // error code expected.
    struct Step {
        std::optional<QByteArray> ssid;
        QStringList found;
        int code;
    } steps[] = {
        {std::nullopt, {"Open", "Joined", "-"}, kCWNoErr},
        {std::nullopt, {}, kCWTimeoutErr},
        {std::nullopt, {}, kCWNoErr},    // scripted empty
        {QByteArray("Quiet"), {}, -3931},
        {QByteArray("Quiet"), {"Quiet"}, kCWNoErr}, // a directed scan names the hidden network
        {std::nullopt, {"Joined", "-"}, kCWNoErr},  // "Open" is absent from scan 5
    };
    // Tracing scan numbers: 0 finds all three, 1 plays the scripted -3905, 2 is scripted empty
    // without an error, 3 is -3931 with its own description, 4 is directed at "Quiet", and 5 finds
    // "Open" absent.
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        CWError error;
        const QList<CWNetwork> found = wifi.scanForNetworksWithSSID(steps[i].ssid, &error);
        EXPECT_EQ(names(found), steps[i].found);
        EXPECT_EQ(error.code, steps[i].code);
        // A description must be present exactly when the error is set, including the scripted one.
        EXPECT_EQ(error.localizedDescription.isEmpty(), !error);
    }
    EXPECT_EQ(wifi.cachedScanResults().size(), 2); // the last broadcast scan
}

TEST(SimulatedInterface, PowerSwitchesScansAndLinkAndIsNotified)
{
    auto radio = load(kScenario);
    ASSERT_TRUE(radio);
    CWInterface wifi(radio);
    QStringList seen;
    // An empty name observes every notification, so the filter on interfaceName keeps out posts
    // from other interfaces.
    auto obs = sv::NotificationCenter::defaultCenter().addObserver(
        QString(), [&](const sv::Notification& n) {
            if (n.userInfo.value("interfaceName") == QStringLiteral("sim0"))
                seen << n.name;
        });
    wifi.startMonitoringEvents(5);

    CWError error;
    EXPECT_TRUE(wifi.setPower(false, &error));
    EXPECT_FALSE(wifi.powerOn());
    // Power off drops the association, so the BSSID becomes null and the BSSID notification is
    // posted along with the power one.
    EXPECT_TRUE(wifi.bssid().isNull());
    // Scanning with power off returns nothing and sets the error.
    EXPECT_TRUE(wifi.scanForNetworksWithSSID(std::nullopt, &error).isEmpty());
    EXPECT_TRUE(error);
    // Notifications may arrive on another thread, so the check waits up to five seconds instead of
    // looking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains(CWInterface::PowerDidChangeNotification); }, 5000));
    EXPECT_TRUE(seen.contains(CWInterface::BSSIDDidChangeNotification));

    seen.clear();
    EXPECT_TRUE(wifi.setPower(true, &error));
    EXPECT_TRUE(wifi.powerOn());
    // Power on brings back the association from the scenario.
    EXPECT_EQ(wifi.bssid(), QStringLiteral("02:00:00:00:00:02"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains(CWInterface::PowerDidChangeNotification); }, 5000));
    wifi.stopMonitoringEvents();
}

TEST(SimulatedInterface, PowerScheduleFollowsTheClock)
{
    auto clock = std::make_shared<sv::ManualClock>();
    auto radio = load(R"({"power": [{"at": 0, "on": false}, {"at": 2.5, "on": true}, {"at": 4, "on": false}]})",
                      clock);
    ASSERT_TRUE(radio);
    // Steps add up: clock times 0, 2.5, 3.5 and 4 give off, on (2.5 takes effect exactly at its
    // time), still on, then off again at 4.
    const std::pair<double, bool> times[] = {{0, false}, {2.5, true}, {1.0, true}, {0.5, false}};
    for (auto [step, on] : times) {
        clock->advance(step);
        EXPECT_EQ(radio->powerOn(), on) << clock->monotonicSeconds();
    }
}

TEST(SimulatedInterface, ByNameFromAScenarioFile)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.json");
    const QString bad = dir.filePath("bad.json");
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kScenario);
    f.close();
    QFile g(bad);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // The doubled comma sits on the third line, which the error must name after the file path.
    g.write("{\n  \"networks\": [\n    {\"bssid\": \"02:00:00:00:00:01\",,}\n  ]\n}\n");
    g.close();

    QString error;
    CWInterface::setScenarioPath(good);
    auto wifi = CWInterface::interfaceWithName(QStringLiteral("sim1"), &error);
    ASSERT_TRUE(wifi) << error.toStdString();
    EXPECT_EQ(wifi->interfaceName(), QStringLiteral("sim1"));
    EXPECT_EQ(wifi->cachedScanResults().size(), 3);

    CWInterface::setScenarioPath(bad);
    EXPECT_FALSE(CWInterface::interfaceWithName(QStringLiteral("sim0"), &error));
    EXPECT_TRUE(error.startsWith(bad)) << error.toStdString();
    EXPECT_TRUE(error.contains("line 3")) << error.toStdString();

    // A missing file fails too, and the error names it.
    CWInterface::setScenarioPath(dir.filePath("missing.json"));
    EXPECT_FALSE(CWInterface::interfaceWithName(QStringLiteral("sim0"), &error));
    EXPECT_TRUE(error.contains("missing.json"));
    // The path is emptied before the last lookup, which then sees no scenario.
    CWInterface::setScenarioPath(QString());

    // An interface name that the empty scenario path does not provide is refused, and the error
    // names it.
    EXPECT_FALSE(CWInterface::interfaceWithName(QStringLiteral("nowifi7"), &error));
    EXPECT_TRUE(error.contains("nowifi7"));
}

TEST(SimulatedInterface, ScenarioErrorsNameTheKeyAndTheFault)
{
    // Each case pairs bad JSON with the key path that must follow "case.json: " in the error.
    // Cases include power times that go backwards, channel 200, a positive rssi, an empty rssi
    // list, a fractional noise, an odd count of hex digits, a script entry with neither error nor
    // empty, a positive error code and a repeated scan number (refused at the second).
    struct Case {
        const char* json;
        const char* where;
    } cases[] = {
        {"[1, 2]", "top level"},
        {R"({"power": "yes"})", "power"},
        {R"({"power": [{"at": 5, "on": true}, {"at": 1, "on": false}]})", "power[1].at"},
        {R"({"networks": {}})", "networks"},
        {R"({"networks": [{"bssid": "01:02:03:04:05", "channel": 1}]})", "networks[0].bssid"},
        {R"({"networks": [{"bssid": "01:02:03:04:05:06"}]})", "networks[0].channel"},
        {R"({"networks": [{"channel": 1}, {"channel": 200}]})", "networks[1].channel"},
        {R"({"networks": [{"channel": 1, "band": 3}]})", "networks[0].band"},
        {R"({"networks": [{"channel": 1, "rssi": [-50, 7]}]})", "networks[0].rssi[1]"},
        {R"({"networks": [{"channel": 1, "rssi": []}]})", "networks[0].rssi"},
        {R"({"networks": [{"channel": 1, "noise": -90.5}]})", "networks[0].noise"},
        {R"({"networks": [{"channel": 1, "ies": "0001a"}]})", "networks[0].ies"},
        {R"({"networks": [{"channel": 1, "ssid": 5}]})", "networks[0].ssid"},
        {R"({"networks": [{"channel": 1, "ibss": "no"}]})", "networks[0].ibss"},
        {R"({"associated": [1]})", "associated"},
        {R"({"associated": {"bssid": "zz"}})", "associated.bssid"},
        {R"({"associated": {"transmitRate": -1}})", "associated.transmitRate"},
        {R"({"scanScript": [{"error": -3905}]})", "scanScript[0].scan"},
        {R"({"scanScript": [{"scan": 0}]})", "scanScript[0]"},
        {R"({"scanScript": [{"scan": 0, "error": 3}]})", "scanScript[0].error"},
        {R"({"scanScript": [{"scan": 0, "empty": true}, {"scan": 0, "empty": true}]})", "scanScript[1].scan"},
        // Numbers far outside every range, which must be refused before any
        // conversion to an integer.
        {R"({"networks": [{"channel": 1e30}]})", "networks[0].channel"},
        {R"({"networks": [{"channel": -1e30}]})", "networks[0].channel"},
        {R"({"networks": [{"channel": 1, "band": 9.3e18}]})", "networks[0].band"},
        {R"({"networks": [{"channel": 1, "width": -1e19}]})", "networks[0].width"},
        {R"({"networks": [{"channel": 1, "beaconInterval": 1e40}]})", "networks[0].beaconInterval"},
        {R"({"networks": [{"channel": 1, "rssi": [-50, 1e300]}]})", "networks[0].rssi[1]"},
        {R"({"networks": [{"channel": 1, "noise": -9.3e18}]})", "networks[0].noise"},
        {R"({"associated": {"channel": 1e30}})", "associated.channel"},
        {R"({"associated": {"transmitRate": 1e308}})", "associated.transmitRate"},
        {R"({"power": [{"at": 1e308, "on": true}]})", "power[0].at"},
        {R"({"scanScript": [{"scan": 1e300, "empty": true}]})", "scanScript[0].scan"},
        {R"({"scanScript": [{"scan": 0, "error": -1e19}]})", "scanScript[0].error"},
    };
    // Every case must fail to load, and none may yield a radio.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        QString error;
        EXPECT_FALSE(load(c.json, nullptr, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("case.json: %1: ").arg(QLatin1String(c.where))))
            << error.toStdString();
    }
}

TEST(SimulatedInterface, LongElementListsLoadWhole)
{
    // Far beyond what a regular expression walks before it gives up.
    QByteArray elements;
    // Two hundred elements of id 221, each holding 255 bytes, give 51,400 bytes, written as
    // space-separated hex pairs.
    for (int i = 0; i < 200; ++i)
        elements += QByteArray(1, char(221)) + QByteArray(1, char(255)) + QByteArray(255, char(i));
    const QByteArray hex = elements.toHex(' ');
    const QByteArray json = R"({"networks": [{"bssid": "02:00:00:00:00:01", "channel": 6, "ies": ")" + hex + R"("}]})";
    QString error;
    const auto radio = load(json, nullptr, &error);
    ASSERT_TRUE(radio) << error.toStdString();
    // A direct scan on the radio, without an interface, must give back the element bytes whole.
    const QList<CWNetwork> found = radio->scan(std::nullopt, nullptr);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().informationElementData(), elements);

    // A fault at the very end of such a list is still found and named.
    for (const QByteArray& tail : {QByteArray("zz"), QByteArray("a")}) {
        // "zz" is not hex and "a" leaves an odd digit, and both are reported with the same
        // message.
        const QByteArray bad = R"({"networks": [{"channel": 6, "ies": ")" + hex + tail + R"("}]})";
        EXPECT_FALSE(load(bad, nullptr, &error));
        EXPECT_EQ(error, QStringLiteral("case.json: networks[0].ies: expected hexadecimal bytes (pairs of digits)"));
    }
}

TEST(ShippedScenario, IsRealisticAndItsElementsAreWellFormed)
{
    // The default path must be the bundled office scenario found through the resource lookup.
    const QString path = CWInterface::defaultScenarioPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path, sv::resourcePath(QStringLiteral("scenarios/office.json")));
    QString error;
    auto radio = SimulatedRadio::fromFile(QStringLiteral("sim0"), path, std::make_shared<sv::ManualClock>(), &error);
    ASSERT_TRUE(radio) << error.toStdString();

    // Over a run of scans: both bands, every width, hidden and ad-hoc
    // networks, WEP, and networks that come and go.
    std::map<QString, int> seenCount;
    std::set<int> bands, widths;
    std::set<unsigned> ids;
    bool hidden = false, ibss = false, wep = false;
    // Sixteen scans let networks that appear in only some scans show up in the counts.
    const int scans = 16;
    for (int i = 0; i < scans; ++i) {
        CWError e;
        for (const CWNetwork& n : radio->scan(std::nullopt, &e)) {
            // The key joins BSSID and band, so one BSSID seen on both bands counts twice.
            ++seenCount[n.bssid() + QString::number(n.wlanChannel().channelBand())];
            bands.insert(n.wlanChannel().channelBand());
            widths.insert(n.wlanChannel().channelWidth());
            hidden |= n.ssid().isNull();
            ibss |= n.ibss();
            wep |= n.supportsSecurity(kCWSecurityWEP);
            const QByteArray ies = n.informationElementData();
            const sv::wlan::ElementWalk walk(ies);
            for (const sv::wlan::Element& e : walk) {
                ids.insert(e.id);
                // An empty name is how hidden networks send it.
                const qsizetype needed = e.id == 0 ? 0 : sv::elements::elementKind(e.id).minLength;
                EXPECT_GE(e.body.size(), needed) << n.bssid().toStdString() << " " << e.id;
            }
            // Walking the element bytes must end with the walk reporting complete.
            EXPECT_TRUE(walk.complete()) << n.bssid().toStdString();
            // The name element agrees with the name; hidden networks send it empty.
            EXPECT_EQ(sv::wlan::findElement(ies, 0).value_or(QByteArray("?")), n.ssidData());
        }
    }
    // At least thirty distinct BSSID and band pairs must appear over the run.
    EXPECT_GE(seenCount.size(), 30u);
    // A pair seen in fewer than fifteen of the sixteen scans shows that networks come and go.
    EXPECT_TRUE(std::any_of(seenCount.begin(), seenCount.end(), [&](auto& kv) { return kv.second < scans - 1; }))
        << "some networks come and go";
    EXPECT_EQ(bands, std::set<int>({kCWChannelBand2GHz, kCWChannelBand5GHz}));
    EXPECT_EQ(widths, std::set<int>({kCWChannelWidth20MHz, kCWChannelWidth40MHz, kCWChannelWidth80MHz,
                                     kCWChannelWidth160MHz}));
    EXPECT_TRUE(hidden && ibss && wep);
    // Every one of these element ids must turn up somewhere in the shipped scenario.
    for (unsigned id : {0u, 1u, 3u, 5u, 7u, 11u, 42u, 45u, 48u, 50u, 61u, 127u, 191u, 192u, 221u})
        EXPECT_TRUE(ids.count(id)) << id;
}
