#include "model/SVNetworkFilter.h"

#include "model/CWInterfaceUtil.h"
#include "model/SVNetwork.h"
#include "model/SVNetworkColumns.h"
#include "model/SVRecordPass.h"
#include "model/SVSignalQuality.h"
#include "platform/Bssid.h"
#include "platform/wlan/CWInterface.h"

#include <QCoreApplication>

#include <algorithm>
#include <deque>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AppDelegate", text);
}

// The texts the sidebar shares with the filter string and the side filter,
// each with its hash. The PHY mode is one of a fixed few that every record
// points at: copies of a text that all records share would have every thread
// of a long filtering take and let go of the same count.
struct SidebarTexts {
    SVSideViewText ssid, apid, vendor;
    const SVSideViewText* phyMode = &SVNetwork::phyModeSideViewText(0);

    // Brings the texts up to n's (whose lock is held); a text is hashed
    // again only once it changed.
    void readFrom(const SVNetwork& n)
    {
        // The memo holds the text it hashed, so while it does no other text
        // can sit at the same address: the same characters there are the
        // same text.
        const auto keep = [](SVSideViewText& memo, const QString& now) {
            if (now.constData() != memo.text.constData() || now.size() != memo.text.size())
                memo = SVSideViewText(now);
        };
        n.readSideViewTexts([&](const QString& s, qint64 phyModeFlags, const QString& a, const QString& v) {
            keep(ssid, s);
            phyMode = &SVNetwork::phyModeSideViewText(phyModeFlags);
            keep(apid, a);
            keep(vendor, v);
        });
    }
};

// The sidebar's texts of the records of the last filtering, kept for the
// next: the sidebar asks for them on every tick, and most have not changed.
// Kept in list order with the record each was read from.
class SidebarTextCache {
public:
    // Lines the memos up with list: a record keeps its memo when records
    // before it came or went.
    void alignTo(const SVNetworkList& list)
    {
        const auto same = [&] {
            for (qsizetype i = 0; i < list.size(); ++i)
                if (m_memos[size_t(i)].record != list[i].get())
                    return false;
            return true;
        };
        if (qsizetype(m_memos.size()) == list.size() && same())
            return;
        QHash<const SVNetwork*, size_t> was;
        was.reserve(qsizetype(m_memos.size()));
        for (size_t i = 0; i < m_memos.size(); ++i)
            was.insert(m_memos[i].record, i);
        std::vector<Memo> memos(size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            Memo& m = memos[size_t(i)];
            if (const auto at = was.constFind(list[i].get()); at != was.cend())
                m = std::move(m_memos[*at]);
            m.record = list[i].get();
        }
        m_memos = std::move(memos);
    }
    // The memo of the record at i, brought up to date; each thread its own i.
    const SidebarTexts& textsOf(qsizetype i, const SVNetwork& n)
    {
        SidebarTexts& t = m_memos[size_t(i)].texts;
        t.readFrom(n);
        return t;
    }

private:
    struct Memo {
        const SVNetwork* record = nullptr;
        SidebarTexts texts;
    };
    std::vector<Memo> m_memos;
};

// One record during one filtering. The values that the filter string, the
// side filter and the sidebar all read are read from the record once; the
// filtering reads them in one pass under the record's lock.
class Row {
public:
    // With a cache, the sidebar's texts are its memos of the record at index.
    Row(const SVNetwork& network, qsizetype index, SidebarTextCache* cache = nullptr)
        : m_network(&network), m_index(index), m_cache(cache)
    {
    }

    const SVNetwork& network() const { return *m_network; }
    qsizetype index() const { return m_index; }

    const QString& ssid() { return texts().ssid.text; }
    const QString& phyMode() { return texts().phyMode->text; }
    const QString& vendor() { return texts().vendor.text; }
    const QString& apid() { return texts().apid.text; }
    const QString& deviceid() { return once(ReadDeviceid, m_deviceid, &SVNetwork::deviceid); }
    const SidebarTexts& texts()
    {
        if (!(m_read & ReadTexts)) {
            if (m_cache) {
                m_texts = &m_cache->textsOf(m_index, *m_network);
            } else {
                m_own.readFrom(*m_network);
                m_texts = &m_own;
            }
            m_read |= ReadTexts;
        }
        return *m_texts;
    }
    // Everything the sidebar takes from the record, read while it is at hand.
    void readSidebarTexts()
    {
        texts();
        deviceid();
        securityModeCode();
    }
    const SidebarTexts& sidebarTexts() const { return *m_texts; }
    bool shown = true; // not dropped by the side filter
    // Under a single key of whole numbers, read with the rest; none for a
    // record whose value is no whole number.
    std::optional<qint64> sortValue;

    qint64 securityModeCode()
    {
        if (!(m_read & ReadSecurity)) {
            m_securityModeCode = m_network->securityModeCode();
            m_read |= ReadSecurity;
        }
        return m_securityModeCode;
    }

private:
    enum Read : unsigned {
        ReadTexts = 1, ReadDeviceid = 2, ReadSecurity = 4,
    };
    QString& once(Read read, QString& slot, QString (SVNetwork::*get)() const)
    {
        if (!(m_read & read)) {
            slot = (m_network->*get)();
            m_read |= read;
        }
        return slot;
    }

    const SVNetwork* m_network;
    qsizetype m_index;
    SidebarTextCache* m_cache;
    unsigned m_read = 0; // the values below that hold the record's
    qint64 m_securityModeCode = 0;
    QString m_deviceid;
    const SidebarTexts* m_texts = nullptr;
    SidebarTexts m_own; // without a cache
};

std::vector<Row> rowsOf(const SVNetworkList& list)
{
    std::vector<Row> rows;
    rows.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        rows.emplace_back(*list[i], i);
    return rows;
}

SVFilterFacts factsOf(Row& row, unsigned needed)
{
    using F = SVFilterFacts;
    const SVNetwork& n = row.network();
    SVFilterFacts f;
    if (needed & F::Rssi)
        f.rssiLast = n.rssiLast();
    if (needed & F::Security) {
        f.isWPA = n.isWPA();
        f.isWPA2 = n.isWPA2();
        f.isWPA3 = n.isWPA3();
        f.isWEP = n.isWEP();
        f.isPSK = n.isPSK();
        f.is80211X = n.is80211X();
    }
    if (needed & F::Phy)
        f.phyModeValue = row.phyMode(); // the row value is the PHY text
    if (needed & F::Bssid)
        f.bssid = n.bssid();
    if (needed & F::Band) {
        f.is2Dot4GHz = n.is2Dot4GHz();
        f.is5GHz = n.is5GHz();
    }
    if (needed & F::Width)
        f.channelWidth = n.channelWidth();
    if (needed & F::Channel)
        f.channel = n.channel();
    if (needed & F::Ssid)
        f.ssid = row.ssid();
    if (needed & F::DeviceName)
        f.deviceName = n.deviceName();
    if (needed & F::Annotations)
        f.annotations = n.annotations();
    if (needed & F::Vendor)
        f.vendor = row.vendor();
    if (needed & F::CountryCode)
        f.countryCode = n.countryCode();
    return f;
}

std::vector<SVFilterFacts> factsOf(std::vector<Row>& rows, unsigned needed)
{
    std::vector<SVFilterFacts> facts;
    facts.reserve(rows.size());
    for (Row& r : rows) {
        const auto hold = r.network().holdLock();
        facts.push_back(factsOf(r, needed));
    }
    return facts;
}

// Keeps the rows whose flag is set, in order, in place.
template <typename T>
void keep(std::vector<T>& rows, const std::vector<char>& flags)
{
    size_t out = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!flags[i])
            continue;
        if (out != i)
            rows[out] = std::move(rows[i]);
        ++out;
    }
    rows.erase(rows.begin() + qsizetype(out), rows.end());
}

SVNetworkList networksOf(const SVNetworkList& list, const std::vector<Row>& rows)
{
    SVNetworkList out;
    out.reserve(qsizetype(rows.size()));
    for (const Row& r : rows)
        out.append(list[r.index()]);
    return out;
}

std::vector<Row> filterRows(std::vector<Row>&& rows, const QString& filter, QSet<QString>* identifiers)
{
    const SVFilterExpression e = SVFilterExpression::parse(filter);
    unsigned marks = 0;
    const auto flags = e.evaluate(factsOf(rows, e.neededFacts()), &marks);
    if (identifiers)
        identifiers->unite(SVFilterExpression::columnIdentifiers(marks));
    keep(rows, flags);
    return std::move(rows);
}

// The security texts of the modes met in one filtering, translated once per
// mode rather than twice per record.
class SecurityTexts {
public:
    struct Texts {
        qint64 code;
        bool hasLong; // the long text is not empty
        SVSideViewText shortText;
    };
    const Texts& of(qint64 code)
    {
        for (const Texts& t : m_seen)
            if (t.code == code)
                return t;
        return m_seen.emplace_back(Texts{code, !SVNetwork::securityModeText(code).isEmpty(),
                                         SVNetwork::shortSecurityModeText(code)});
    }

private:
    std::deque<Texts> m_seen; // references stay valid as it grows
};

bool sideFilterDrops(const QString& id, const QString& s, Row& row)
{
    const SVNetwork& n = row.network();
    if (id == SVSideViewItem::FrequencyBandIdentifier) {
        if (s == QLatin1String("2.4 GHz"))
            return !n.is2Dot4GHz();
        if (s == QLatin1String("5 GHz"))
            return !n.is5GHz();
        return false;
    }
    if (id == SVSideViewItem::NetworkNameIdentifier)
        return row.ssid() != s;
    if (id == SVSideViewItem::PhyModeIdentifier)
        return row.phyMode() != s;
    if (id == SVSideViewItem::SecurityModeIdentifier) {
        if (s == SVSideViewItem::openTitle())
            return !n.shortSecurityMode().isEmpty();
        return s != n.shortSecurityMode();
    }
    if (id == SVSideViewItem::AccessPointIdentifier)
        return row.apid() != s;
    if (id == SVSideViewItem::VendorIdentifier) {
        if (s == SVSideViewItem::UnknownVendorTitle)
            return !row.vendor().isEmpty();
        return s != row.vendor();
    }
    if (id == SVSideViewItem::SignalLevelIdentifier) {
        const qint64 rssi = n.rssi();
        if (s == QLatin1String("rssi-green"))
            return rssi < -70;
        if (s == QLatin1String("rssi-yellow"))
            return rssi < -80 || rssi > -71;
        if (s == QLatin1String("rssi-orange"))
            return rssi < -90 || rssi > -81;
        if (s == QLatin1String("rssi-red"))
            return rssi > -91;
    }
    return false;
}

bool passesFirstPass(const SVNetwork& n, const SVFilterState& s)
{
    const bool open = n.isOpen();
    const bool adHoc = n.isAdHoc();
    if (!open && !s.showSecure)
        return false;
    if (adHoc && !s.showAdHoc)
        return false;
    if (s.quickFilter.openOnly && !open)
        return false;
    if (s.quickFilter.secureOnly && open)
        return false;
    if (s.quickFilter.adHocOnly && !adHoc)
        return false;
    const qint64 t = s.signalStrengthThreshold;
    if (t == 0)
        return true;
    if (s.units == 1)
        return n.rssi() >= -t;
    return sv::signalQualityPercent(n.rssi()) >= t;
}

bool isAssociatedWith(Row& row, const SVFilterState& s)
{
    const SVAssociation& a = s.association;
    if (!s.isScanning || a.bssid.isEmpty())
        return false;
    const SVNetwork& n = row.network();
    return a.bssid.compare(n.bssid(), Qt::CaseInsensitive) == 0
        && a.channelBand == SVNetwork::channelBandForChannel(n.channel()) && a.ssid == row.ssid();
}

SVColumnComparison comparisonOf(SVSortDescriptor::Comparison c)
{
    switch (c) {
    case SVSortDescriptor::Comparison::LocalizedStandard: return SVColumnComparison::LocalizedStandard;
    case SVSortDescriptor::Comparison::CaseInsensitive: return SVColumnComparison::CaseInsensitive;
    case SVSortDescriptor::Comparison::Compare: break;
    }
    return SVColumnComparison::Compare;
}

} // namespace

std::optional<SVQuickFilter> SVQuickFilter::forTag(qint64 tag)
{
    switch (tag) {
    case AllNetworks:
        return SVQuickFilter{};
    case OpenNetworks:
        return SVQuickFilter{true, false, false};
    case SecureNetworks:
        return SVQuickFilter{false, true, false};
    case AdHocNetworks:
        return SVQuickFilter{false, false, true};
    default:
        return std::nullopt;
    }
}

QStringList SVQuickFilter::titles()
{
    return {tr("All Networks"), tr("Open Networks"), tr("Secure Networks"), tr("Ad Hoc Networks")};
}

SVAssociation SVAssociation::of(const CWInterface* wifi)
{
    SVAssociation a;
    if (!wifi)
        return a;
    const QString bssid = wifi->bssid();
    if (bssid.isEmpty())
        return a;
    a.bssid = sv::normalizedBssid(bssid);
    a.ssid = wifi->ssid();
    a.channelBand = CWInterfaceUtil::channelBand(*wifi);
    return a;
}

namespace SVNetworkFilter {

namespace {

void reorder(SVNetworkList& list, const std::vector<qsizetype>& order)
{
    SVNetworkList sorted;
    sorted.reserve(list.size());
    for (qsizetype i : order)
        sorted.append(std::move(list[i]));
    list = std::move(sorted);
}

SVFooterNotice footerNotice(const SVFilterState& state)
{
    SVFooterNotice footer;
    if (state.signalStrengthThreshold != 0) {
        footer.action = SVFooterNotice::Action::Show;
        footer.text = thresholdNoticeText(state.signalStrengthThreshold, state.units);
        footer.color = QColor::fromRgbF(0.728f, 0.078f, 0.12f, 1.0f);
    } else if (state.footerNoticeShown) {
        footer.action = SVFooterNotice::Action::Clear;
    }
    return footer;
}

// What one filtering asks of every record, worked out once.
struct Pipeline {
    const SVFilterState& state;
    std::optional<SVFilterExpression> expression; // none for an empty filter string
    unsigned needed = 0;                          // the facts the expression reads
    // One key of whole numbers (the table's usual order, by signal): each
    // shown record's value is read while its lock is held, rather than in a
    // pass of its own that fetches every record again.
    std::optional<SVIntegerSortKey> numberKey;

    explicit Pipeline(const SVFilterState& s) : state(s)
    {
        if (!s.filterString.isEmpty()) {
            expression = SVFilterExpression::parse(s.filterString);
            needed = expression->neededFacts();
        }
        if (s.sortDescriptors.size() == 1) {
            const SVSortDescriptor& d = s.sortDescriptors.front();
            numberKey = SVIntegerSortKey::of({d.key, comparisonOf(d.comparison), d.ascending});
        }
    }

    // One record through the steps in their order, under its lock once:
    // the show settings, quick filter and threshold; the filter string; the
    // side filter, then the associated flag and the sort value of a record
    // that stays. Fills row unless the record is dropped before the side
    // filter; adds the columns the filter string matched through to marks.
    void run(SVNetwork& n, qsizetype i, SidebarTextCache& cache, std::optional<Row>& row,
             unsigned& marks) const
    {
        const auto hold = n.holdLock();
        if (!passesFirstPass(n, state))
            return;
        Row& r = row.emplace(n, i, &cache);
        // A negated term marks the columns of the records it drops too.
        if (expression && !expression->matches(factsOf(r, needed), &marks)) {
            row.reset();
            return;
        }
        r.readSidebarTexts();
        r.shown = !(state.sourceItemFilterIdentifier
                    && sideFilterDrops(*state.sourceItemFilterIdentifier, state.sourceItemFilterString, r));
        if (!r.shown)
            return;
        n.setAssociated(isAssociatedWith(r, state));
        if (numberKey)
            r.sortValue = numberKey->valueOf(n);
    }
};

} // namespace

SVNetworkList filterNetworks(const SVNetworkList& list, const QString& filter, QSet<QString>* identifiers)
{
    return networksOf(list, filterRows(rowsOf(list), filter, identifiers));
}

SVNetworkList filterNetworksUsing(const QString& term, const SVNetworkList& list, QSet<QString>* identifiers)
{
    const SVFilterTerm t = SVFilterExpression::parseTerm(term);
    unsigned marks = 0;
    std::vector<Row> rows = rowsOf(list);
    const auto flags = SVFilterExpression::evaluateTerm(t, factsOf(rows, SVFilterExpression::neededFacts(t)), &marks);
    if (identifiers)
        identifiers->unite(SVFilterExpression::columnIdentifiers(marks));
    keep(rows, flags);
    return networksOf(list, rows);
}

void sortNetworks(SVNetworkList& list, const QList<SVSortDescriptor>& descriptors)
{
    if (descriptors.isEmpty() || list.size() < 2)
        return;
    std::vector<SVColumnSortKey> keys;
    keys.reserve(size_t(descriptors.size()));
    for (const SVSortDescriptor& d : descriptors)
        keys.push_back({d.key, comparisonOf(d.comparison), d.ascending});
    std::vector<const SVNetworkDelegate*> rows;
    rows.reserve(size_t(list.size()));
    for (const auto& n : list)
        rows.push_back(n.get());
    reorder(list, sortedRowOrder(rows, keys));
}

QString thresholdNoticeText(qint64 threshold, qint64 units)
{
    const QString prefix = tr("Showing only networks with signal strength");
    if (units == 1)
        return QStringLiteral("%1 >= %2 dBm").arg(prefix).arg(-threshold);
    return QStringLiteral("%1 >= %2%").arg(prefix).arg(threshold);
}

SVFilterOutcome filterAndSetNetworks(const SVNetworkList& list, const SVFilterState& state)
{
    SVFilterOutcome out;
    out.footer = footerNotice(state);
    const Pipeline pipeline(state);

    // A row for each record that reaches the side filter, in the record's
    // place. The rows of the last filtering on this thread lend their room:
    // tens of thousands of records then ask for no fresh memory every tick;
    // its sidebar texts are hashed again only where they changed.
    static thread_local std::vector<std::optional<Row>> spareRows;
    static thread_local SidebarTextCache thisThreadsTexts;
    SidebarTextCache& sidebarTexts = thisThreadsTexts; // the pool's threads share this thread's
    std::vector<std::optional<Row>> read = std::move(spareRows);
    read.clear();
    read.resize(size_t(list.size()));
    sidebarTexts.alignTo(list);
    std::vector<unsigned> marksOf(pipeline.expression ? size_t(list.size()) : 0, 0);
    forEachRecord(list, [&](qsizetype i) {
        unsigned none = 0;
        pipeline.run(*list[i], i, sidebarTexts, read[size_t(i)], pipeline.expression ? marksOf[size_t(i)] : none);
    });
    if (pipeline.expression) {
        unsigned marks = 0;
        for (unsigned m : marksOf)
            marks |= m;
        out.filteredColumnIdentifiers = SVFilterExpression::columnIdentifiers(marks);
    }

    // Then, in list order, from the rows alone: the text-filtered list and
    // its sidebar, and the shown list. The rows stay where they stand: they
    // are written on the threads that read them, and moving them would
    // fetch every one back here.
    std::vector<Row*> rows;
    rows.reserve(read.size());
    for (auto& r : read)
        if (r)
            rows.push_back(&*r);
    // Sized for the records that reach it: all of them without a filter
    // string, those it keeps with one.
    SVSideViewBuilder sidebar(qsizetype(rows.size()));
    SecurityTexts security;
    out.textFilteredNetworks.reserve(qsizetype(rows.size()));
    out.filteredNetworks.reserve(qsizetype(rows.size()));
    std::vector<std::pair<qint64, qsizetype>> sortValues; // each shown record's, with its place
    bool wholeNumbers = pipeline.numberKey.has_value();
    if (wholeNumbers)
        sortValues.reserve(rows.size());
    for (Row* row : rows) {
        Row& r = *row;
        const SecurityTexts::Texts& s = security.of(r.securityModeCode());
        const SidebarTexts& t = r.sidebarTexts();
        sidebar.add(t.ssid, *t.phyMode, s.hasLong, s.shortText, t.apid, r.deviceid(), t.vendor);
        const std::shared_ptr<SVNetwork>& network = list[r.index()];
        out.textFilteredNetworks.append(network);
        if (!r.shown)
            continue;
        if (wholeNumbers && r.sortValue)
            sortValues.emplace_back(*r.sortValue, out.filteredNetworks.size());
        else
            wholeNumbers = false;
        out.filteredNetworks.append(network);
    }
    // The sidebar holds the rows' texts by address: made before they go.
    out.sideViewItems = sidebar.items();
    read.clear();
    spareRows = std::move(read);

    if (wholeNumbers)
        reorder(out.filteredNetworks, integerSortOrder(std::move(sortValues), state.sortDescriptors.front().ascending));
    else
        sortNetworks(out.filteredNetworks, state.sortDescriptors);
    return out;
}

} // namespace SVNetworkFilter

bool SVSideFilter::selectionDidChange(const SVSideViewItem* item)
{
    const std::optional<QString> before = m_identifier;
    m_identifier.reset();
    if (item) {
        if (item->isFilterItem())
            m_identifier = item->identifier;
        if (item->filterString != m_filterString) {
            m_filterString = item->filterString;
            return true;
        }
    }
    return m_identifier != before;
}

bool SVSideFilter::clear()
{
    const bool wasSet = m_identifier.has_value();
    m_identifier.reset();
    return wasSet;
}
