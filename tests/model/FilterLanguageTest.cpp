/*
 * Exercises a filter language over wireless network records. SVFilterExpression::parse turns text
 * into an expression whose evaluate returns one flag per record and can OR column marks into a
 * bitmask, and whose neededFacts reports which record fields it reads. Most cases go through
 * shown, which evaluates a filter on the six-record fixture and then again on copies stripped to
 * the needed fields, so every case also checks that bitmask. The tests cover ',' and '&' grouping
 * with '!', keyword and text tests, signal comparisons, sv::integerValue, column marks and
 * sv::isValidFilterChannel.
 */
#include "model/SVFilterLanguage.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>

namespace {

// Six records that tell the keyword tests apart.
std::vector<SVFilterFacts> fixture()
{
    // Fields not set below keep their defaults, and some cases rely on that: Lab15 has an empty
    // PHY text, so "802.11", which reduces to nothing, finds only it.
    std::vector<SVFilterFacts> v(6);
    auto& home = v[0]; // WPA2 Personal
    home.ssid = "HomeNet";
    home.isWPA2 = home.isPSK = true;
    home.phyModeValue = "b/g/n";
    home.channel = 6;
    home.channelWidth = 1;
    home.is2Dot4GHz = true;
    home.rssiLast = -50;
    home.bssid = "00:11:22:33:44:55";
    home.vendor = "Apple";
    home.countryCode = "US";
    home.deviceName = "Tower";

    auto& cafe = v[1]; // open
    cafe.ssid = "CafeOpen";
    cafe.phyModeValue = "g";
    cafe.channel = 1;
    cafe.channelWidth = 1;
    cafe.is2Dot4GHz = true;
    cafe.rssiLast = -70;
    cafe.bssid = "AA:BB:CC:00:00:01";
    cafe.annotations = "near the window";

    auto& wep = v[2];
    wep.ssid = "OldWep";
    wep.isWEP = true;
    wep.phyModeValue = "b";
    wep.channel = 11;
    wep.channelWidth = 1;
    wep.is2Dot4GHz = true;
    wep.rssiLast = -96;
    wep.bssid = "AA:BB:CC:00:00:02";
    wep.vendor = "Netgear";
    wep.deviceName = "Garage";

    auto& office = v[3]; // WPA/WPA2 Enterprise
    office.ssid = "Office5";
    office.isWPA = office.isWPA2 = office.is80211X = true;
    office.phyModeValue = "a/n/ac";
    office.channel = 36;
    office.channelWidth = 3;
    office.is5GHz = true;
    office.rssiLast = -65;
    office.bssid = "00:11:22:AA:BB:CC";
    office.vendor = "Cisco";
    office.countryCode = "DE";

    auto& lab = v[4]; // WPA Personal, no PHY text
    lab.ssid = "Lab15";
    lab.isWPA = lab.isPSK = true;
    lab.channel = 149;
    lab.channelWidth = 2;
    lab.is5GHz = true;
    lab.rssiLast = -94;
    lab.bssid = "DE:AD:BE:EF:00:15";
    lab.annotations = "Saeco coffee";

    auto& quiet = v[5]; // open, no signal value
    quiet.ssid = "Quiet";
    quiet.phyModeValue = "n";
    quiet.channel = 44;
    quiet.channelWidth = 4;
    quiet.is5GHz = true;
    quiet.rssiLast = -120;
    quiet.bssid = "02:00:00:00:00:99";
    return v;
}

// The record with only the fields the expression says it reads.
SVFilterFacts masked(const SVFilterFacts& r, unsigned needed)
{
    using F = SVFilterFacts;
    // Starts from a default record and copies a field only when its bit is set in needed. An
    // expression that reads a field it does not report sees the default value there, which can
    // change its flags and fail the check in shown.
    SVFilterFacts m;
    if (needed & F::Rssi)
        m.rssiLast = r.rssiLast;
    if (needed & F::Security) {
        m.isWPA = r.isWPA;
        m.isWPA2 = r.isWPA2;
        m.isWEP = r.isWEP;
        m.isPSK = r.isPSK;
        m.is80211X = r.is80211X;
    }
    if (needed & F::Phy)
        m.phyModeValue = r.phyModeValue;
    if (needed & F::Bssid)
        m.bssid = r.bssid;
    if (needed & F::Band) {
        m.is2Dot4GHz = r.is2Dot4GHz;
        m.is5GHz = r.is5GHz;
    }
    if (needed & F::Width)
        m.channelWidth = r.channelWidth;
    if (needed & F::Channel)
        m.channel = r.channel;
    if (needed & F::Ssid)
        m.ssid = r.ssid;
    if (needed & F::DeviceName)
        m.deviceName = r.deviceName;
    if (needed & F::Annotations)
        m.annotations = r.annotations;
    if (needed & F::Vendor)
        m.vendor = r.vendor;
    if (needed & F::CountryCode)
        m.countryCode = r.countryCode;
    return m;
}

// Names of the records the filter shows. Each record is also filtered with
// only the fields the expression asks for, as the pipeline reads them; both
// must agree.
QString shown(const QString& filter, unsigned* marks = nullptr)
{
    // A fresh fixture per call keeps the cases independent of each other.
    const auto records = fixture();
    const SVFilterExpression e = SVFilterExpression::parse(filter);
    // Marks are collected only on this first pass, so the second evaluation cannot add to them.
    const auto flags = e.evaluate(records, marks);
    std::vector<SVFilterFacts> partial;
    for (const auto& r : records)
        partial.push_back(masked(r, e.neededFacts()));
    EXPECT_EQ(e.evaluate(partial, nullptr), flags) << "reads a field it does not ask for: " << filter.toStdString();
    // Names come out in fixture order, separated by spaces; no match gives an empty string, which
    // is what the empty expectations compare against.
    QStringList names;
    for (size_t i = 0; i < records.size(); ++i) {
        if (flags[i])
            names << records[i].ssid;
    }
    return names.join(' ');
}

QString sortedMarks(unsigned marks)
{
    // Sorted so the expected strings do not depend on the order in which the identifiers are
    // returned.
    QStringList ids = SVFilterExpression::columnIdentifiers(marks).values();
    ids.sort();
    return ids.join(' ');
}

struct Case {
    const char* filter;
    const char* expected;
};

// The fixture's SSIDs in order, which is the result when a filter shows every record.
constexpr char kAll[] = "HomeNet CafeOpen OldWep Office5 Lab15 Quiet";

TEST(FilterLanguage, GroupsAlternativesAndNegation)
{
    // Whitespace around operators and terms is ignored, and empty alternatives such as those in ",
    // ,wep," are skipped. An empty operand of '&' instead fails its group. In "wep,5ghz & !36",
    // Office5 is the only 5GHz record dropped, being the one on channel 36.
    const Case cases[] = {
        {"wep,wpa", "OldWep Office5 Lab15"},
        {"wpa2&6", "HomeNet"},
        {" wpa2 & 6 ", "HomeNet"},
        {"!wep", "HomeNet CafeOpen Office5 Lab15 Quiet"},
        {"! wep", "HomeNet CafeOpen Office5 Lab15 Quiet"},
        {"wep & 5GHz", ""},
        {"wep,5ghz & !36", "OldWep Lab15 Quiet"},
        {", ,wep,", "OldWep"},
        {"wpa&", ""},   // an empty group matches nothing
        {"   ", ""},
        {"\t", ""},
        {"!", kAll}, // nothing left after "!": everything, not negated
        {"wep,!", kAll},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.filter), QString(c.expected)) << c.filter;
}

TEST(FilterLanguage, KeywordTests)
{
    // A number that is a valid channel decides the term on its own: "5" finds nothing although
    // Office5 contains it. 15 is not in the band plan, so "15" goes on to the text tests and finds
    // Lab15. Quotes make a text test exact but not case-sensitive: "\"home\"" finds nothing,
    // "\"HOMENET\"" finds HomeNet, and a quoted partial BSSID finds nothing.
    const Case cases[] = {
        // security, ignoring case, spaces, quotes and full stops
        {"wpa", "Office5 Lab15"},
        {"W.P.A", "Office5 Lab15"},
        {"\"wpa2\"", "HomeNet Office5"},
        {"wep", "OldWep"},
        {"psk", "HomeNet Lab15"},
        {"802.1X", "Office5"},
        {"8021x", "Office5"},
        // words inside names are no keywords: they find the names
        {"owe", "HomeNet"},
        {"SAE", "Lab15"},
        {"wpa3", ""},
        // PHY: "n" never falls through to the SSID test ("CafeOpen" has an n)
        {"n", "HomeNet Office5 Quiet"},
        {"N", "HomeNet Office5 Quiet"},
        {"802.11n", "HomeNet Office5 Quiet"},
        {"11n", "HomeNet Office5 Quiet"},
        {"ac", "Office5"},
        {"802.11", "Lab15"}, // reduces to nothing: the empty PHY text
        // BSSID fragment in any case, and nothing else
        {"cc:00", "CafeOpen OldWep"},
        {"Cc:00", "CafeOpen OldWep"},
        {"\"00:11:22:33:44:55\"", "HomeNet"},
        {"\"00:11:22:33:44\"", ""},
        // band
        {"2.4 GHz", "HomeNet CafeOpen OldWep"},
        {"24ghz", "HomeNet CafeOpen OldWep"},
        {"5 GHz", "Office5 Lab15 Quiet"},
        // width
        {"20MHz", "HomeNet CafeOpen OldWep"},
        {"80 mhz", "Office5"},
        {"40MHz", "Lab15"},
        {"160MHz", "Quiet"},
        // channel: a valid number decides; others go on to the text tests
        {"6", "HomeNet"},
        {"06", "HomeNet"},
        {"\"149\"", "Lab15"},
        {"15", "Lab15"},
        {"5", ""},        // channel 5 only, never the SSID "Office5"
        {"0", ""},
        // texts
        {"home", "HomeNet"},
        {"\"home\"", ""},
        {"\"HOMENET\"", "HomeNet"},
        {"garage", "OldWep"},
        {"window", "CafeOpen"},
        {"\"near the window\"", "CafeOpen"},
        {"cisco", "Office5"},
        {"us", "HomeNet"},      // country code, exact
        {"\"de\"", "Office5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.filter), QString(c.expected)) << c.filter;
}

TEST(FilterLanguage, SignalComparisonsAtBoundaries)
{
    struct Cmp {
        const char* term;
        qint64 rssi;
        bool match;
    };
    // Operands follow the rules of sv::integerValue. "--5" reads as 0, so -3 passes "<=--5" and 3
    // fails it. An empty operand also reads as 0, so "<=" holds at -50 while ">" and ">=" do not.
    // The huge values saturate to the qint64 limits. A "dBm" suffix makes a term no record here
    // matches, so its negation holds at -70.
    const Cmp cases[] = {
        {">=-70", -70, true},  {">=-70", -71, false}, {"<=-70", -70, true},  {"<=-70", -69, false},
        {">-70", -70, false},  {">-70", -69, true},   {"<-70", -70, false},  {"<-70", -71, true},
        {">= -70", -70, true}, {">=-70dBm", -20, false},
        // percent on the unbounded curve: -70 is 50, -69 is 51, -96/-95/-94 are -6/-3/-1
        {">50%", -70, false},  {">50%", -69, true},   {">=50%", -70, true},  {"> 50 %", -69, true},
        {"<0%", -96, true},    {"<0%", -94, true},    {"<0%", -93, false},   {"<0%", -97, false},
        {">=-3%", -95, true},  {">=-3%", -96, false}, {"<=0%", -120, true},  {">=100%", -20, true},
        {">=100%", -21, false}, {">=100%", 5, true},
        // degenerate operators and operands
        {">", -50, false},     {"<", -50, false},     {">=", -50, false},    {"<=", -50, true},
        {">=-", -50, false},   {"<=-", -50, true},    {"<=--5", -3, true},   {"<=--5", 3, false},
        {">=5-", 5, true},     {">=5-", 4, false},    {">=-5-3", -5, true},  {">=-5-3", -6, false},
        {">=99999999999999999999999", -20, false},    {"<=99999999999999999999999", -120, true},
        {">=-99999999999999999999999", -120, true},
        // negated
        {"!>=-70", -71, true}, {"!>=-70", -70, false}, {"!>=-70dBm", -70, true},
    };
    for (const auto& c : cases) {
        SVFilterFacts r;
        r.rssiLast = c.rssi;
        // A single default record with only rssiLast set; no marks are collected.
        const auto flags = SVFilterExpression::parse(c.term).evaluate({r}, nullptr);
        EXPECT_EQ(bool(flags[0]), c.match) << c.term << " at " << c.rssi;
    }
}

TEST(FilterLanguage, IntegerReadingOfOperands)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // Reading takes an optional sign after leading spaces, then digits up to the first other
    // character: "5-" gives 5, "-5-3" gives -5, and "x1" gives 0. Values beyond qint64 clamp to
    // max or min instead of wrapping.
    const std::pair<const char*, qint64> cases[] = {
        {"", 0},          {"-", 0},       {"--5", 0},        {"5-", 5},
        {"-5-3", -5},     {"007", 7},     {" +12", 12},      {"x1", 0},
        {"9223372036854775807", max},     {"9223372036854775808", max},
        {"-9223372036854775808", min},    {"-9223372036854775809", min},
        {"1234567890123456789012345", max}, {"-1234567890123456789012345", min},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(sv::integerValue(QString(text)), value) << text;
}

TEST(FilterLanguage, MarksTheColumnsMatchedThrough)
{
    // "n" is a PHY keyword that never reaches the SSID test, so only PHY_MODE is marked. "ar"
    // marks both ANNOTATIONS and DEVICE_NAME because CafeOpen matches through "near the window"
    // and OldWep through "Garage". Unmatched and degenerate terms mark nothing.
    const Case cases[] = {
        {"wep", "SECURITY_MODE"},
        {"!wep", "SECURITY_MODE"}, // the excluded record still marks
        {"home,cisco", "SSID VENDOR"},
        {"wpa2 & 6", "CHANNEL SECURITY_MODE"},
        {"wep & 5GHz", "CHANNEL_BAND SECURITY_MODE"}, // marks even when nothing is shown
        {"n", "PHY_MODE"},         // the first test that matches ends the record's testing
        {"ar", "ANNOTATIONS DEVICE_NAME"},
        {"us", "CC"},
        {"cc:00", "BSSID"},
        {"\"00:11:22:33:44:55\"", "BSSID"},
        {">=-70", "RSSI"},
        {">=-70dBm", ""},
        {"20MHz", "CHANNEL_WIDTH"},
        {"zzz", ""},
        {"!", ""},
    };
    for (const auto& c : cases) {
        unsigned marks = 0;
        shown(c.filter, &marks);
        EXPECT_EQ(sortedMarks(marks), QString(c.expected)) << c.filter;
    }

    // A negated term marks nothing when no record matches it.
    auto records = fixture();
    // Index 2 is OldWep, the fixture's only WEP record, so all five remaining records pass "!wep".
    records.erase(records.begin() + 2); // the WEP record
    unsigned marks = 0;
    const auto flags = SVFilterExpression::parse("!wep").evaluate(records, &marks);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), 5);
    EXPECT_EQ(marks, 0u);
}

TEST(FilterLanguage, KeywordTermsReadOnlyTheirField)
{
    using F = SVFilterFacts;
    // A bare "!" after '&' adds no field bit, so "wpa&!" needs only the security fields.
    EXPECT_EQ(SVFilterExpression::parse(">=-70").neededFacts(), unsigned(F::Rssi));
    EXPECT_EQ(SVFilterExpression::parse("wpa&!").neededFacts(), unsigned(F::Security));
    EXPECT_EQ(SVFilterExpression::parse("11n").neededFacts(), unsigned(F::Phy));
}

} // namespace

TEST(FilterLanguage, ChannelNumbersOfTheBandPlan)
{
    // The accepted numbers include the edges 1, 14, 36 and 177. The rejected ones sit just outside
    // or between accepted numbers, such as 15, 35, 38, 151 and 178.
    for (const qint64 c : {1, 14, 36, 64, 100, 140, 149, 165, 169, 173, 177})
        EXPECT_TRUE(sv::isValidFilterChannel(c)) << c;
    for (const qint64 c : {0, 15, 35, 38, 151, 178, 181, 184})
        EXPECT_FALSE(sv::isValidFilterChannel(c)) << c;
}
