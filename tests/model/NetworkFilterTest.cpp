/*
 * Tests SVNetworkFilter's single filtering pass, which takes a list of SVNetwork records and an
 * SVFilterState and returns an SVFilterOutcome: the shown records, the records the sidebar is
 * built from, the sidebar items, the matched column identifiers and a footer notice. Small helpers
 * build records from scan-like dictionaries, each with one sample, and join SSIDs so a whole
 * outcome compares as one string. The tables check the order of the steps: show settings, quick
 * filter, signal threshold, filter string, then the side filter. Further tests cover sorting, the
 * associated flag, side-filter selection, quick-filter tags, WPA3 keywords, long lists, and a
 * sidebar that follows changing records.
 */
#include "model/SVNetworkFilter.h"

#include "model/SVDataPoint.h"
#include "model/SVNetwork.h"
#include "model/SVNetworkList.h"

#include "support/QStringPrinter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Security mode used for records whose security is not given; the open security item case shows
// such a record counted as open, and forTag rejects this value as a tag.
constexpr qint64 kUnknown = std::numeric_limits<qint64>::max();

// Builds a record with initWithDictionary from a scan-like map with fixed noise -95 and beacon
// interval 100. It then adds one sample carrying the same RSSI, so the level filters have a
// reading to compare.
std::shared_ptr<SVNetwork> record(const char* bssid, int channel, const char* ssid, qint64 security, qint64 phy,
                                  bool ibss, int rssi)
{
    const QVariantMap d{{"bssid", bssid},       {"channelNumber", channel}, {"ssid", ssid},
                        {"rssiValue", rssi},    {"noiseMeasurement", -95},  {"ibss", ibss},
                        {"beaconInterval", 100}, {"phyMode", phy},          {"securityMode", security}};
    auto n = SVNetwork::initWithDictionary(d);
    // The timestamp is the current UTC time, so the sample is the record's newest one.
    n->addDataPoint(SVDataPoint(rssi, -95, -1, -1, QDateTime::currentDateTimeUtc()));
    return n;
}

// Five records: secure and open, one ad hoc, both bands, levels around the
// 50 % (-70 dBm) line.
SVNetworkList fixture()
{
    using N = SVNetwork;
    // Worked levels against the threshold cases: at 70 dBm, Home (-50), Cafe (-70) and Office
    // (-69) stay, while Mesh (-71) and Legacy (-85) go. At 51 % Cafe also goes, so -70 is exactly
    // the 50 % line. Channels 36 and 149 are the two records on 5 GHz.
    return {
        record("00:11:22:33:44:01", 6, "Home", 4, N::PhyB | N::PhyG | N::PhyN, false, -50),
        record("00:11:22:33:44:02", 1, "Cafe", 0, N::PhyG, false, -70),
        record("00:11:22:33:44:03", 11, "Mesh", kUnknown, N::PhyG, true, -71),
        record("00:11:22:33:44:04", 36, "Office", 9, N::PhyA | N::PhyN | N::PhyAC, false, -69),
        record("00:11:22:33:44:05", 149, "Legacy", 1, N::PhyA, false, -85),
    };
}

// Joins the SSIDs with single spaces in list order, so the order matters and an empty list gives
// an empty string.
QString names(const SVNetworkList& list)
{
    QStringList n;
    for (const auto& r : list)
        n << r->ssid();
    return n.join(' ');
}

// Each case starts from a default state and changes only what its lambda sets. It then checks the
// shown list, the list the sidebar counts and the name titles in the sidebar.
TEST(NetworkFilter, PipelineStepsInOrder)
{
    struct Case {
        const char* what;
        std::function<void(SVFilterState&)> set;
        const char* shown;
        const char* counted; // what the sidebar is built from; nullptr: all when a side filter is set, else shown
    };
    // Worked case: showSecure false leaves Cafe and Mesh, so adding the secure-only quick filter
    // leaves nothing, because the show setting acts first. The comma separates alternatives:
    // "wpa2,wep" keeps Home, Office and Legacy.
    const Case cases[] = {
        {"nothing set", [](SVFilterState&) {}, "Home Cafe Mesh Office Legacy", nullptr},
        {"secure hidden", [](SVFilterState& s) { s.showSecure = false; }, "Cafe Mesh", nullptr},
        {"secure hidden beats the quick filter",
         [](SVFilterState& s) { s.showSecure = false; s.quickFilter = *SVQuickFilter::forTag(2); }, "", nullptr},
        {"ad hoc hidden", [](SVFilterState& s) { s.showAdHoc = false; }, "Home Cafe Office Legacy", nullptr},
        {"ad hoc hidden and only ad hoc",
         [](SVFilterState& s) { s.showAdHoc = false; s.quickFilter = *SVQuickFilter::forTag(3); }, "", nullptr},
        {"open only", [](SVFilterState& s) { s.quickFilter = *SVQuickFilter::forTag(1); }, "Cafe Mesh", nullptr},
        {"secure only", [](SVFilterState& s) { s.quickFilter = *SVQuickFilter::forTag(2); }, "Home Office Legacy",
         nullptr},
        {"threshold 70 dBm", [](SVFilterState& s) { s.signalStrengthThreshold = 70; s.units = 1; },
         "Home Cafe Office", nullptr},
        {"threshold 50 %", [](SVFilterState& s) { s.signalStrengthThreshold = 50; s.units = 0; },
         "Home Cafe Office", nullptr},
        {"threshold 51 %", [](SVFilterState& s) { s.signalStrengthThreshold = 51; s.units = 2; }, "Home Office",
         nullptr},
        {"filter string", [](SVFilterState& s) { s.filterString = "wpa2,wep"; }, "Home Office Legacy", nullptr},
        {"threshold before the filter string",
         [](SVFilterState& s) { s.filterString = "wep,cafe"; s.signalStrengthThreshold = 70; s.units = 1; }, "Cafe",
         nullptr},
        {"band item",
         [](SVFilterState& s) { s.sourceItemFilterIdentifier = "item-frequencyband"; s.sourceItemFilterString = "5 GHz"; },
         "Office Legacy", nullptr},
        {"side filter after the filter string",
         [](SVFilterState& s) {
             // "n" keeps Home and Office, the two records with PhyN. The sidebar is built from
             // those two, and the 2.4 GHz band item then keeps only Home.
             s.filterString = "n";
             s.sourceItemFilterIdentifier = "item-frequencyband";
             s.sourceItemFilterString = "2.4 GHz";
         },
         "Home", "Home Office"},
        {"name item", [](SVFilterState& s) { s.sourceItemFilterIdentifier = "item-networkname"; s.sourceItemFilterString = "Mesh"; },
         "Mesh", nullptr},
        {"name items compare case",
         [](SVFilterState& s) { s.sourceItemFilterIdentifier = "item-networkname"; s.sourceItemFilterString = "mesh"; },
         "", nullptr},
        {"PHY item", [](SVFilterState& s) { s.sourceItemFilterIdentifier = "item-phymode"; s.sourceItemFilterString = "g"; },
         "Cafe Mesh", nullptr},
        // unknown security counts as open
        {"open security item",
         [](SVFilterState& s) { s.sourceItemFilterIdentifier = "item-securitymode"; s.sourceItemFilterString = "Open"; },
         "Cafe Mesh", nullptr},
        {"security item",
         [](SVFilterState& s) {
             // An exact security title picks only the record whose mode shows under it, here
             // security code 9.
             s.sourceItemFilterIdentifier = "item-securitymode";
             s.sourceItemFilterString = "WPA2 (802.1X)";
         },
         "Office", nullptr},
        {"unknown vendor item",
         [](SVFilterState& s) { s.sourceItemFilterIdentifier = "item-vendor"; s.sourceItemFilterString = "Unknown"; },
         "Home Cafe Mesh Office Legacy", nullptr},
        {"access point item",
         [](SVFilterState& s) { s.sourceItemFilterIdentifier = "item-accesspoint"; s.sourceItemFilterString = "nobody"; },
         "", nullptr},
        {"signal level item",
         [](SVFilterState& s) { s.sourceItemFilterIdentifier = "item-signallevel"; s.sourceItemFilterString = "rssi-yellow"; },
         "Mesh", nullptr},
        {"side filter string without identifier", [](SVFilterState& s) { s.sourceItemFilterString = "Mesh"; },
         "Home Cafe Mesh Office Legacy", nullptr},
    };
    // fixture() is rebuilt for each case, so associated flags or other state on the records never
    // leak from one case into the next.
    for (const auto& c : cases) {
        SVFilterState state;
        c.set(state);
        const SVFilterOutcome out = SVNetworkFilter::filterAndSetNetworks(fixture(), state);
        EXPECT_EQ(names(out.filteredNetworks), QString(c.shown)) << c.what;
        // When a case gives no explicit counted list and sets a side identifier, the sidebar list
        // is the whole fixture, because those cases set no other filter. Otherwise the sidebar
        // list equals the shown list.
        const QString counted = c.counted                          ? QString(c.counted)
                                : state.sourceItemFilterIdentifier ? QString("Home Cafe Mesh Office Legacy")
                                                                   : QString(c.shown);
        EXPECT_EQ(names(out.textFilteredNetworks), counted) << c.what;
        // The sidebar counts the list before the side filter.
        QStringList sideNames;
        // Index 2 of sideViewItems holds one child per network name, titled by its SSID.
        for (const auto& item : out.sideViewItems[2].children)
            sideNames << item.title;
        // SkipEmptyParts turns an empty expectation into an empty list rather than one empty name.
        // The sort matches the order of the sidebar children, which are listed by title.
        QStringList expected = counted.split(' ', Qt::SkipEmptyParts);
        expected.sort();
        EXPECT_EQ(sideNames, expected) << c.what;
    }
}

// Checks the column identifiers the filter string matched and the footer notice action for each
// combination of settings.
TEST(NetworkFilter, MatchedColumnsAndFooterNotice)
{
    SVFilterState state;
    auto out = SVNetworkFilter::filterAndSetNetworks(fixture(), state);
    // With no filter string, no column set is reported at all, which differs from the empty set at
    // the "zzz" step below.
    EXPECT_FALSE(out.filteredColumnIdentifiers.has_value());
    EXPECT_EQ(out.footer.action, SVFooterNotice::Action::Keep);

    state.footerNoticeShown = true;
    // With no threshold set, a notice already shown is cleared, while one never shown is kept as
    // it is.
    EXPECT_EQ(SVNetworkFilter::filterAndSetNetworks(fixture(), state).footer.action, SVFooterNotice::Action::Clear);

    // A filter string that matches nothing still reports a set of columns, and that set is empty.
    state.filterString = "zzz";
    out = SVNetworkFilter::filterAndSetNetworks(fixture(), state);
    ASSERT_TRUE(out.filteredColumnIdentifiers.has_value());
    EXPECT_TRUE(out.filteredColumnIdentifiers->isEmpty());

    // Cafe comes from "!wep & cafe" and Home from "6" matching its channel. The result keeps the
    // fixture's order, not the order of the terms, and each term's column is reported.
    state.filterString = "!wep & cafe,6";
    out = SVNetworkFilter::filterAndSetNetworks(fixture(), state);
    EXPECT_EQ(names(out.filteredNetworks), QString("Home Cafe"));
    EXPECT_EQ(*out.filteredColumnIdentifiers, (QSet<QString>{"SECURITY_MODE", "SSID", "CHANNEL"}));

    // A threshold turns the notice on. In units 1 the threshold is shown as negative dBm, and in
    // units 0 as a plain percentage.
    state.signalStrengthThreshold = 70;
    state.units = 1;
    out = SVNetworkFilter::filterAndSetNetworks(fixture(), state);
    EXPECT_EQ(out.footer.action, SVFooterNotice::Action::Show);
    EXPECT_EQ(out.footer.text, QString("Showing only networks with signal strength >= -70 dBm"));
    EXPECT_EQ(out.footer.color, QColor::fromRgbF(0.728f, 0.078f, 0.12f, 1.0f));
    state.units = 0;
    state.signalStrengthThreshold = 50;
    EXPECT_EQ(SVNetworkFilter::filterAndSetNetworks(fixture(), state).footer.text,
              QString("Showing only networks with signal strength >= 50%"));
}

// Only records that survive the filter have their associated flag set or cleared. A record the
// filter drops keeps whatever flag it had.
TEST(NetworkFilter, AssociatedFlagOnlyForRecordsThatStay)
{
    const SVNetworkList list = fixture();
    SVFilterState state;
    state.isScanning = true;
    // The association matches Home by BSSID, SSID and its third field; the other band case changes
    // only that third field.
    state.association = {"00:11:22:33:44:01", "Home", 1};
    list[2]->setAssociated(true); // set earlier, dropped below: keeps its flag
    state.filterString = "!mesh";

    SVNetworkFilter::filterAndSetNetworks(list, state);
    EXPECT_TRUE(list[0]->associated());
    // Cafe stays but does not match, so its flag is false.
    EXPECT_FALSE(list[1]->associated());
    EXPECT_TRUE(list[2]->associated());

    struct Case {
        const char* what;
        SVAssociation association;
        bool scanning;
    };
    // Each case changes one condition from the match above: scanning, the band field, the SSID
    // case, or the BSSID. Each must clear the flag Home was given before.
    const Case notAssociated[] = {
        {"not scanning", {"00:11:22:33:44:01", "Home", 1}, false},
        {"other band", {"00:11:22:33:44:01", "Home", 2}, true},
        {"other name", {"00:11:22:33:44:01", "home", 1}, true},
        {"no BSSID", {"", "Home", 1}, true},
    };
    for (const auto& c : notAssociated) {
        state.association = c.association;
        state.isScanning = c.scanning;
        SVNetworkFilter::filterAndSetNetworks(list, state);
        EXPECT_FALSE(list[0]->associated()) << c.what;
    }
    state.isScanning = true;
    state.association = {"00:11:22:33:44:01", "Home", 1};
    // A lowercased BSSID still matches the record's uppercase BSSID, so this comparison ignores
    // case.
    state.association.bssid = state.association.bssid.toLower();
    SVNetworkFilter::filterAndSetNetworks(list, state);
    EXPECT_TRUE(list[0]->associated());

    // With no network, SVAssociation::of gives an empty BSSID, which matches no record, as the no
    // BSSID case shows.
    EXPECT_TRUE(SVAssociation::of(nullptr).bssid.isEmpty());
}

// Checks that sortNetworks and the filter pass order records alike under each set of sort
// descriptors, and that the sort is stable.
TEST(NetworkFilter, StableSortByDescriptors)
{
    using C = SVSortDescriptor::Comparison;
    // Net10 and net2 share -60 dBm so that ties show stability. The names mix case and digits, so
    // the localized and case-insensitive comparisons give different orders.
    SVNetworkList list = {
        record("00:00:00:00:00:01", 6, "Net10", 4, 0, false, -60),
        record("00:00:00:00:00:02", 6, "net2", 0, 0, false, -60),
        record("00:00:00:00:00:03", 6, "Net1", 4, 0, false, -40),
        record("00:00:00:00:00:04", 6, "Alpha", 0, 0, false, -80),
    };
    struct Case {
        QList<SVSortDescriptor> by;
        const char* order;
    };
    // LocalizedStandard orders Net1, net2, Net10 by number and without case, while CaseInsensitive
    // compares character by character and puts Net10 before net2. The two-key case groups the open
    // records (Alpha, net2) apart from the secure ones, and orders each group by rising RSSI. An
    // empty list or an unknown key keeps the input order.
    const Case cases[] = {
        {{}, "Net10 net2 Net1 Alpha"},
        {{{"rssiValue", false, C::Compare}}, "Net1 Net10 net2 Alpha"}, // ties keep their order
        {{{"rssiValue", true, C::Compare}}, "Alpha Net10 net2 Net1"},
        {{{"ssidValue", true, C::LocalizedStandard}}, "Alpha Net1 net2 Net10"},
        {{{"ssidValue", false, C::LocalizedStandard}}, "Net10 net2 Net1 Alpha"},
        {{{"ssidValue", true, C::CaseInsensitive}}, "Alpha Net1 Net10 net2"},
        {{{"securityValue", true, C::CaseInsensitive}, {"rssiValue", true, C::Compare}},
         "Alpha net2 Net10 Net1"},
        {{{"noSuchKey", true, C::Compare}}, "Net10 net2 Net1 Alpha"},
    };
    // The filter reads a key of whole numbers with the rest of each record
    // and sorts it apart: it must order as the sort itself does, ties and
    // all, and leave the records the side filter hides out of it.
    for (const auto& c : cases) {
        // sortNetworks sorts in place, so each case sorts its own copy and the source list keeps
        // its order for the filter call.
        SVNetworkList sorted = list;
        SVNetworkFilter::sortNetworks(sorted, c.by);
        EXPECT_EQ(names(sorted), QString(c.order));
        SVFilterState state;
        state.sortDescriptors = c.by;
        EXPECT_EQ(names(SVNetworkFilter::filterAndSetNetworks(list, state).filteredNetworks), QString(c.order));
        // The side filter narrows the result to net2 whatever the sort, so the sorted result only
        // holds what passed.
        state.sourceItemFilterIdentifier = SVSideViewItem::NetworkNameIdentifier;
        state.sourceItemFilterString = "net2";
        EXPECT_EQ(names(SVNetworkFilter::filterAndSetNetworks(list, state).filteredNetworks), QString("net2"));
    }
}

// filterNetworksUsing applies a single term and may take a null set for columns; an empty term
// keeps every record. filterNetworks parses a whole string: "5ghz" keeps Office and Legacy, and
// ">=-70" then keeps only Office at -69.
TEST(NetworkFilter, OneTermAndOneStringOverTheRecords)
{
    QSet<QString> ids;
    EXPECT_EQ(names(SVNetworkFilter::filterNetworksUsing("!wep", fixture(), &ids)),
              QString("Home Cafe Mesh Office"));
    EXPECT_EQ(ids, QSet<QString>{"SECURITY_MODE"});
    EXPECT_EQ(names(SVNetworkFilter::filterNetworksUsing("", fixture(), nullptr)),
              QString("Home Cafe Mesh Office Legacy"));
    ids.clear();
    EXPECT_EQ(names(SVNetworkFilter::filterNetworks(fixture(), "5ghz & >=-70", &ids)), QString("Office"));
    EXPECT_EQ(ids, (QSet<QString>{"CHANNEL_BAND", "RSSI"}));
}

// SVSideFilter keeps the last selection. selectionDidChange reports whether the list must be
// filtered again: only when the identifier or the text changed.
TEST(NetworkFilter, SideFilterFollowsTheSelection)
{
    const auto item = [](const char* id, const char* title) { return SVSideViewItem::itemWithTitle(title, id); };
    const SVSideViewItem ciscoName = item("item-networkname", "Cisco");
    const SVSideViewItem ciscoVendor = item("item-vendor", "Cisco");
    // Its identifier is the plain "category", so selecting it sets a text but no side identifier.
    const SVSideViewItem vendors = item("category", "Vendor");
    const SVSideViewItem vendorItem = item("item-vendor", "Vendor");

    struct Step {
        const SVSideViewItem* select;
        bool refilter;
        const char* identifier; // nullptr: none
        const char* filterString;
    };
    // Selecting the same item again reports false. The same text under another identifier reports
    // true. Clearing the selection drops the identifier but keeps the last text, so a second empty
    // selection changes nothing and reports false.
    const Step steps[] = {
        {&ciscoName, true, "item-networkname", "Cisco"},
        {&ciscoName, false, "item-networkname", "Cisco"},
        {&ciscoVendor, true, "item-vendor", "Cisco"}, // same text, another category
        {&vendors, true, nullptr, "Vendor"},          // a category sets no side filter
        {&vendorItem, true, "item-vendor", "Vendor"}, // same text, now an item
        {nullptr, true, nullptr, "Vendor"},           // nothing selected: no side filter
        {nullptr, false, nullptr, "Vendor"},
    };
    SVSideFilter filter;
    int i = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(filter.selectionDidChange(s.select), s.refilter) << "step " << i;
        EXPECT_EQ(filter.identifier().has_value(), s.identifier != nullptr) << "step " << i;
        if (s.identifier && filter.identifier()) {
            EXPECT_EQ(*filter.identifier(), QString(s.identifier)) << "step " << i;
        }
        EXPECT_EQ(filter.filterString(), QString(s.filterString)) << "step " << i;
        ++i;
    }
    // clear reports true only while a side identifier is set; once it is cleared, a second call
    // reports false.
    filter.selectionDidChange(&ciscoVendor);
    EXPECT_TRUE(filter.clear());
    EXPECT_FALSE(filter.identifier().has_value());
    EXPECT_FALSE(filter.clear());
}

// Tags 0 to 3 map to the four titles in order, and any tag outside them gives no filter.
TEST(NetworkFilter, QuickFilterTags)
{
    EXPECT_EQ(SVQuickFilter::titles(),
              (QStringList{"All Networks", "Open Networks", "Secure Networks", "Ad Hoc Networks"}));
    EXPECT_FALSE(SVQuickFilter::forTag(4).has_value());
    EXPECT_FALSE(SVQuickFilter::forTag(kUnknown).has_value());
    const auto adHoc = SVQuickFilter::forTag(3);
    ASSERT_TRUE(adHoc.has_value());
    EXPECT_TRUE(adHoc->adHocOnly && !adHoc->openOnly && !adHoc->secureOnly);
}

} // namespace

namespace {

// A record whose security comes from its RSN element alone: AKM suite types
// and the capability byte (0x80 MFP capable, 0x40 MFP required).
std::shared_ptr<SVNetwork> rsnRecord(const char* bssid, const char* ssid, std::initializer_list<int> akms, int caps)
{
    // Builds the RSN element body: fixed leading bytes, then the AKM count as one byte followed by
    // a zero byte, then each AKM as the three-byte prefix plus its type, then the capability byte
    // followed by a zero byte.
    QByteArray rsn = QByteArray::fromHex("0100000fac040100000fac04");
    rsn += char(akms.size());
    rsn += '\0';
    for (int a : akms)
        rsn += QByteArray::fromHex("000fac") + char(a);
    rsn += char(caps);
    rsn += '\0';
    // Each element is an id byte, a length byte and its body: element 0 carries the SSID and
    // element 48 the RSN body. The security mode is kUnknown, so the security text can come only
    // from these elements.
    const QByteArray elements = QByteArray(1, 0) + char(qstrlen(ssid)) + ssid + QByteArray(1, 48) + char(rsn.size()) + rsn;
    const QVariantMap d{{"bssid", bssid},       {"channelNumber", 36},          {"rssiValue", -60},
                        {"noiseMeasurement", -95}, {"beaconInterval", 100},     {"phyMode", 0},
                        {"securityMode", kUnknown}, {"informationElementData", elements}};
    auto n = SVNetwork::initWithDictionary(d);
    n->addDataPoint(SVDataPoint(-60, -95, -1, -1, QDateTime::currentDateTimeUtc()));
    return n;
}

// Five records on channel 36 at -60 dBm that differ only in their AKM lists and capability bytes.
SVNetworkList securityFixture()
{
    return {
        rsnRecord("00:11:22:33:55:01", "Plain", {2}, 0x00),
        rsnRecord("00:11:22:33:55:02", "Annex", {8}, 0xC0),
        rsnRecord("00:11:22:33:55:03", "Loft", {2, 8}, 0x80),
        rsnRecord("00:11:22:33:55:04", "Vault", {12}, 0xC0),
        rsnRecord("00:11:22:33:55:05", "Cafe", {18}, 0xC0),
    };
}

} // namespace

// Checks that the WPA2 and WPA3 keywords follow the security read from the RSN element. "WPA 3"
// with a space and in capitals matches like "wpa3", and "!wpa3" keeps the records outside it.
TEST(NetworkFilter, WpaThreeKeywordAndSidebar)
{
    struct Case {
        const char* filter;
        const char* shown;
    } cases[] = {
        {"wpa3", "Annex Loft Vault"}, {"WPA 3", "Annex Loft Vault"}, {"wpa2", "Plain Loft"},
        {"psk", "Plain Loft"},        {"8021x", "Vault"},            {"wpa", ""},
        {"!wpa3", "Plain Cafe"},
        // Words, not keywords: they search the names, and none here holds them.
        {"sae", ""},                  {"owe", ""},
    };
    for (const Case& c : cases) {
        QSet<QString> ids;
        EXPECT_EQ(names(SVNetworkFilter::filterNetworksUsing(c.filter, securityFixture(), &ids)), QString(c.shown))
            << c.filter;
    }

    SVFilterState state;
    const SVFilterOutcome all = SVNetworkFilter::filterAndSetNetworks(securityFixture(), state);
    QStringList titles;
    // Index 4 of sideViewItems holds the security titles, one per distinct mode and listed by
    // title; here each record has its own mode.
    for (const auto& item : all.sideViewItems[4].children)
        titles << item.title;
    EXPECT_EQ(titles.join('|'), QString("OWE|WPA2 (PSK)|WPA2/WPA3 (PSK/SAE)|WPA3 (802.1X)|WPA3 (SAE)"));

    // The side filter on one security title keeps only the record shown under that title.
    state.sourceItemFilterIdentifier = "item-securitymode";
    state.sourceItemFilterString = "WPA3 (SAE)";
    EXPECT_EQ(names(SVNetworkFilter::filterAndSetNetworks(securityFixture(), state).filteredNetworks),
              QString("Annex"));
}

namespace {

// Records of every kind in turn, one fewer than a list the filtering shares
// among threads; with shared, one more that the show settings hide, so both
// lists must filter alike. Radios of three BSSIDs each, names shared by many.
SVNetworkList longList(bool shared)
{
    using N = SVNetwork;
    // Fixed tables that the index cycles through: four OUIs, five security modes and three PHY
    // sets, so neighbouring records differ in vendor, security and band.
    static const char* ouis[] = {"00:03:93", "00:0B:86", "F0:9F:C2", "02:00:00"};
    static const qint64 security[] = {0, 1, 4, 9, kUnknown};
    static const qint64 phy[] = {N::PhyB | N::PhyG | N::PhyN, N::PhyA | N::PhyN | N::PhyAC, N::PhyG};
    SVNetworkList list;
    // The plain list holds one record fewer than kSharedPassFrom. The shared list adds one and
    // reaches it exactly, as the test asserts.
    const int count = int(kSharedPassFrom) - 1;
    for (int i = 0; i < count; ++i) {
        // Worked value for i = 7: OUI 02:00:00, then 7/192 = 0 gives "00", 7/12 % 16 = 0 gives
        // "00", and 7 % 4 * 16 + 7/4 % 3 = 49 gives "31". The result is 02:00:00:00:00:31 with
        // SSID net-7, the association used below.
        const QByteArray bssid = QStringLiteral("%1:%2:%3:%4")
                                     .arg(ouis[i % 4])
                                     .arg(i / 192, 2, 16, QLatin1Char('0'))
                                     .arg(i / 12 % 16, 2, 16, QLatin1Char('0'))
                                     .arg(i % 4 * 16 + i / 4 % 3, 2, 16, QLatin1Char('0'))
                                     .toLatin1();
        const QByteArray ssid = QStringLiteral("net-%1").arg(i % 37).toLatin1();
        // Every third record (i % 3 == 0) is on channel 36, every 41st is ad hoc, and RSSI falls
        // from -40 through -92 in a cycle of 53.
        list.push_back(record(bssid.constData(), i % 3 ? 6 : 36, ssid.constData(), security[i % 5], phy[i % 3],
                              i % 41 == 0, -40 - i % 53));
    }
    // The extra record is ad hoc, so the tests' showAdHoc = false hides it. The shared list must
    // then give the same outcome as the plain one.
    if (shared)
        list.push_back(record("00:11:22:33:44:99", 1, "hidden away", 0, N::PhyG, true, -30));
    return list;
}

QStringList bssids(const SVNetworkList& list)
{
    QStringList out;
    for (const auto& n : list)
        out << n->bssid() + (n->associated() ? "*" : "");
    return out;
}

// Flattens the sidebar tree depth-first, indenting each level by two spaces, so two trees compare
// line by line with identifier, title and filter string.
QStringList sidebarLines(const QVector<SVSideViewItem>& items, const QString& indent = {})
{
    QStringList out;
    for (const SVSideViewItem& item : items) {
        out << indent + item.identifier + " " + item.title + " | " + item.filterString;
        out << sidebarLines(item.children, indent + "  ");
    }
    return out;
}

} // namespace

TEST(NetworkFilter, LongListsFilterAsShortOnes)
{
    using C = SVSortDescriptor::Comparison;
    const SVNetworkList one = longList(false), shared = longList(true);
    ASSERT_EQ(shared.size(), kSharedPassFrom);
    struct Case {
        const char* what;
        std::function<void(SVFilterState&)> set;
    };
    const Case cases[] = {
        {"nothing set", [](SVFilterState&) {}},
        {"filter string", [](SVFilterState& s) { s.filterString = "wpa2, net-3 & !5 GHz"; }},
        {"side filter", [](SVFilterState& s) {
             s.sourceItemFilterIdentifier = SVSideViewItem::NetworkNameIdentifier;
             s.sourceItemFilterString = "net-5";
         }},
        {"filter string and side filter", [](SVFilterState& s) {
             s.filterString = "n";
             s.sourceItemFilterIdentifier = SVSideViewItem::VendorIdentifier;
             s.sourceItemFilterString = "Unknown";
         }},
        {"sorted, associated", [](SVFilterState& s) {
             s.sortDescriptors = {{"rssiValue", false, C::Compare}, {"ssidValue", true, C::CaseInsensitive}};
             s.isScanning = true;
             s.association = {"02:00:00:00:00:31", "net-7", 1}; // the eighth record
         }},
    };
    for (const auto& c : cases) {
        SVFilterState state;
        c.set(state);
        // Set for every case, so the extra record and the list's own ad hoc records are hidden in
        // both runs.
        state.showAdHoc = false;
        const SVFilterOutcome a = SVNetworkFilter::filterAndSetNetworks(one, state);
        const QStringList aShown = bssids(a.filteredNetworks), aCounted = bssids(a.textFilteredNetworks);
        const SVFilterOutcome b = SVNetworkFilter::filterAndSetNetworks(shared, state);
        // A non-empty shown list makes sure each case compares real output, not two empty results.
        EXPECT_FALSE(aShown.isEmpty()) << c.what;
        EXPECT_EQ(bssids(b.filteredNetworks), aShown) << c.what;
        EXPECT_EQ(bssids(b.textFilteredNetworks), aCounted) << c.what;
        EXPECT_EQ(sidebarLines(b.sideViewItems), sidebarLines(a.sideViewItems)) << c.what;
        EXPECT_EQ(b.filteredColumnIdentifiers, a.filteredColumnIdentifiers) << c.what;
    }
}

// The sidebar keeps each record's texts between ticks: a name that changes
// (to another of the same length) must be counted under the new one.
TEST(NetworkFilter, TheSidebarFollowsARecordWhoseTextsChange)
{
    using N = SVNetwork;
    // Two records with different names and PHY modes, so both the name category and the PHY
    // category start with two children.
    const SVNetworkList list{record("00:11:22:33:44:01", 6, "Home", 4, N::PhyG, false, -50),
                             record("00:11:22:33:44:02", 1, "Cafe", 0, N::PhyN, false, -70)};
    auto titles = [](const SVFilterOutcome& out, int category) {
        QStringList t;
        for (const auto& item : out.sideViewItems[category].children)
            t << item.title;
        return t;
    };
    const SVFilterOutcome before = SVNetworkFilter::filterAndSetNetworks(list, SVFilterState{});
    EXPECT_EQ(titles(before, 2), QStringList({"Cafe", "Home"}));
    const int phyCategory = 3;
    EXPECT_EQ(titles(before, phyCategory).size(), 2);

    QVariantMap renamed{{"bssid", "00:11:22:33:44:02"}, {"channelNumber", 1},     {"ssid", "Home"},
                        {"rssiValue", -70},              {"noiseMeasurement", -95}, {"ibss", false},
                        {"beaconInterval", 100},         {"phyMode", N::PhyG},     {"securityMode", 0}};
    // Renames Cafe to Home, which has the same length, and gives it Home's PHY mode. Both
    // categories must then collapse to one child, not keep the earlier text.
    list[1]->setNetwork(renamed);
    const SVFilterOutcome after = SVNetworkFilter::filterAndSetNetworks(list, SVFilterState{});
    EXPECT_EQ(titles(after, 2), QStringList({"Home"}));
    EXPECT_EQ(titles(after, phyCategory).size(), 1);
}

// Each call gets a different list; the names in the sidebar must match exactly that list, whether
// records were dropped, added back, reordered or all gone.
TEST(NetworkFilter, TheSidebarFollowsTheListAsRecordsComeAndGo)
{
    using N = SVNetwork;
    const auto a = record("00:11:22:33:44:01", 6, "Home", 4, N::PhyG, false, -50);
    const auto b = record("00:11:22:33:44:02", 1, "Cafe", 0, N::PhyN, false, -70);
    const auto c = record("00:11:22:33:44:03", 11, "Office", 4, N::PhyN, false, -60);
    const auto d = record("00:11:22:33:44:04", 36, "Garden", 0, N::PhyA, false, -80);
    const struct {
        SVNetworkList list;
        QStringList ssids;
    } steps[] = {
        {{a, b, c}, {"Cafe", "Home", "Office"}},
        {{b, c}, {"Cafe", "Office"}},           // one dropped before the others
        {{c, d, a}, {"Garden", "Home", "Office"}}, // one new, one back, in another order
        {{}, {}},
        {{d}, {"Garden"}},
    };
    for (const auto& step : steps) {
        const SVFilterOutcome out = SVNetworkFilter::filterAndSetNetworks(step.list, SVFilterState{});
        QStringList titles;
        for (const auto& item : out.sideViewItems[2].children)
            titles << item.title;
        EXPECT_EQ(titles, step.ssids);
    }
}
