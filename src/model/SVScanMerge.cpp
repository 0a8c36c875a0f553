#include "model/SVScanMerge.h"

#include "model/SVScanDictionary.h"

#include "platform/Bssid.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include <cmath>

namespace {

// The identity the merge matches on, the one bssidAndBandCompare uses: the
// BSSID in its normal form and the band of the channel heard on. Records are
// filed and looked up by the same key, and found as their place: the list's
// records first, then those the merge creates. Well-formed addresses are
// kept as numbers, so a tick builds no texts for them.
class IdentityIndex {
public:
    static constexpr qsizetype None = -1;

    // A well-formed address as its number with the band, any other as a text.
    struct Identity {
        std::optional<quint64> number;
        QString text;
    };
    static Identity of(const QString& bssid, qint64 channel)
    {
        const qint64 band = SVNetwork::channelBandForChannel(channel);
        if (const auto mac = sv::parsedBssid(bssid))
            return {*mac << 2 | quint64(band), {}};
        return {std::nullopt, textKey(bssid, band)};
    }
    // A listed record's BSSID is in normal form already, its number kept with it.
    static Identity of(const SVNetwork& network)
    {
        const auto hold = network.holdLock();
        const qint64 band = SVNetwork::channelBandForChannel(network.channelNumber());
        if (const auto mac = network.bssidNumber())
            return {*mac << 2 | quint64(band), {}};
        return {std::nullopt, textKey(network.bssid(), band)};
    }

    explicit IdentityIndex(qsizetype size) { m_numbers.reserve(size); }

    qsizetype find(const Identity& identity) const
    {
        if (identity.number)
            return m_numbers.value(*identity.number) - 1;
        return m_texts.value(identity.text) - 1;
    }
    // The first record of an identity stays its record.
    void insertFirst(const Identity& identity, qsizetype place)
    {
        // Places are kept one up: a slot just made holds 0, no place.
        qsizetype& slot = identity.number ? m_numbers[*identity.number] : m_texts[identity.text];
        if (!slot)
            slot = place + 1;
    }

private:
    static QString textKey(const QString& bssid, qint64 band)
    {
        return sv::normalizedBssid(bssid) + QLatin1Char('/') + QString::number(band);
    }
    QHash<quint64, qsizetype> m_numbers;
    QHash<QString, qsizetype> m_texts;
};

// One scan result on its way into the list.
struct Heard {
    enum class Step : char {
        Skip,    // below the sensitivity cut
        First,   // a listed record's first result: merged beside the other records' first results
        InOrder, // a record's second result, or a record not listed yet: merged after, in order
    };
    SVScanFacts facts;
    qsizetype place = IdentityIndex::None; // of the listed record found
    Step step = Step::InOrder;
};

// A result merged into the record of its identity.
void mergeInto(SVNetwork& r, const QVariantMap& d, SVScanFacts&& facts, const QDateTime& scanTime)
{
    qint64 rssi = facts.rssi;
    if (rssi == 0) {
        const auto last = r.lastDataPoint();
        if (last && last->rssiValue() == SVNetwork::NoSignal)
            return; // not revived by a reading without a level
        if (last)
            rssi = last->rssiValue();
    }
    // Heard on a channel of the same band as before: its key stays.
    r.heardInScan(d, std::move(facts), rssi, scanTime);
}

} // namespace

SVNetworkList mergeNetworks(const QVector<QVariantMap>& results, const SVNetworkList& networks,
                            const QDateTime& scanTime, qint64 sensitivity,
                            double maxElapsed)
{
    // First record per identity, in list order; records created in this
    // merge join it so a BSS listed twice in one result updates one record.
    // The records are read side by side, the index filled in list order.
    std::vector<IdentityIndex::Identity> listed(std::size_t(networks.size()));
    forRecordRanges(networks.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            prefetchAhead(networks, i, end);
            listed[std::size_t(i)] = IdentityIndex::of(*networks[i]);
        }
    });
    IdentityIndex firstMatch(qsizetype(networks.size()) + results.size());
    for (qsizetype i = 0; i < networks.size(); ++i)
        firstMatch.insertFirst(listed[std::size_t(i)], i);

    // Each result's values and listed record; the index is only read here.
    std::vector<Heard> heard(std::size_t(results.size()));
    forRecordRanges(results.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k) {
            Heard& h = heard[std::size_t(k)];
            h.facts = SVScanFacts::of(results[k]);
            const qint64 rssi = h.facts.rssi;
            // -S exactly, without negating the smallest 64-bit value (2^63 is above every reading).
            const bool belowCut = sensitivity == std::numeric_limits<qint64>::min() || rssi < -sensitivity;
            if (sensitivity != SVSensitivityNoCut && belowCut)
                h.step = Heard::Step::Skip;
            else
                h.place = firstMatch.find(IdentityIndex::of(h.facts.bssid, h.facts.inputs.channelNumber));
        }
    });
    // A listed record's first result goes in beside the others'; a second
    // one waits for the in-order pass, so each record takes its results in
    // their order.
    std::vector<char> claimed(std::size_t(networks.size()), 0);
    for (Heard& h : heard)
        if (h.step == Heard::Step::InOrder && h.place != IdentityIndex::None && !claimed[std::size_t(h.place)]) {
            claimed[std::size_t(h.place)] = 1;
            h.step = Heard::Step::First;
        }
    forRecordRanges(results.size(), [&](qsizetype begin, qsizetype end) {
        // The records are asked for a few results ahead of their turn.
        constexpr qsizetype kAhead = 4;
        const auto ask = [&](qsizetype k) {
            if (k < end && heard[std::size_t(k)].step == Heard::Step::First) {
                const SVNetwork& r = *networks[heard[std::size_t(k)].place];
                r.prefetch();
                prefetchBytes(heard[std::size_t(k)].facts.inputs.elements);
            }
        };
        for (qsizetype k = begin; k < std::min(end, begin + kAhead); ++k)
            ask(k);
        for (qsizetype k = begin; k < end; ++k) {
            ask(k + kAhead);
            if (k + kAhead / 2 < end && heard[std::size_t(k + kAhead / 2)].step == Heard::Step::First)
                networks[heard[std::size_t(k + kAhead / 2)].place]->prefetchForMerge();
            Heard& h = heard[std::size_t(k)];
            if (h.step != Heard::Step::First)
                continue;
            mergeInto(*networks[h.place], results[k], std::move(h.facts), scanTime);
            // What the record let go of (its last texts and elements, swapped
            // into the moved-from facts) is freed here, beside the others,
            // not one result at a time once the merge is done.
            h.facts = {};
        }
    });

    // Then the rest, in order: new records join the index as they come.
    SVNetworkList created;
    const auto recordAt = [&](qsizetype place) {
        return place < networks.size() ? networks[place].get() : created[place - networks.size()].get();
    };
    for (qsizetype k = 0; k < results.size(); ++k) {
        Heard& h = heard[std::size_t(k)];
        if (h.step != Heard::Step::InOrder)
            continue;
        const QVariantMap& d = results[k];
        const qint64 rssiValue = h.facts.rssi;
        const QString bssid = h.facts.bssid;
        const qint64 channel = h.facts.inputs.channelNumber;
        const IdentityIndex::Identity identity = IdentityIndex::of(bssid, channel);
        const qsizetype place = h.place != IdentityIndex::None ? h.place : firstMatch.find(identity);
        if (place != IdentityIndex::None) {
            mergeInto(*recordAt(place), d, std::move(h.facts), scanTime);
            continue;
        }
        auto record = SVNetwork::initWithDictionary(d);
        record->setLastSeen(scanTime);
        record->setLastSeenElapsedSeconds(0);
        record->setUserHidden(false);
        if (rssiValue == 0)
            continue; // a new BSS without a level is never listed
        record->addDataPoint(SVDataPoint(rssiValue, h.facts.noise, record->stationCount(),
                                         record->channelUtilization(), scanTime));
        firstMatch.insertFirst(identity, networks.size() + created.size());
        created.push_back(std::move(record));
    }

    // The list's records, then the new ones, less those past the limit.
    const auto seen = [&](SVNetwork& network) {
        const std::optional<double> elapsed = network.afterScan(scanTime);
        return elapsed && std::trunc(*elapsed) <= maxElapsed;
    };
    std::vector<char> keep(std::size_t(networks.size()), 0);
    std::atomic<bool> dropped{false};
    forRecordRanges(networks.size(), [&](qsizetype begin, qsizetype end) {
        bool any = false;
        for (qsizetype i = begin; i < end; ++i) {
            prefetchAhead(networks, i, end);
            keep[std::size_t(i)] = seen(*networks[i]);
            any |= !keep[std::size_t(i)];
        }
        if (any)
            dropped.store(true, std::memory_order_relaxed);
    });
    // Most ticks keep every record and find none new: the list itself is
    // the result, rather than a copy that takes (and later lets go of)
    // every record once more.
    SVNetworkList createdKept;
    for (const auto& network : created)
        if (seen(*network))
            createdKept.push_back(network);
    if (!dropped.load() && createdKept.isEmpty())
        return networks;
    // Each range of the list gathers its own (taking a record writes to
    // it), and the ranges are joined in order.
    std::vector<std::pair<qsizetype, SVNetworkList>> keptRanges;
    std::mutex keptLock;
    forRecordRanges(networks.size(), [&](qsizetype begin, qsizetype end) {
        SVNetworkList range;
        range.reserve(end - begin);
        for (qsizetype i = begin; i < end; ++i)
            if (keep[std::size_t(i)])
                range.push_back(networks[i]);
        const std::lock_guard g(keptLock);
        keptRanges.emplace_back(begin, std::move(range));
    });
    std::sort(keptRanges.begin(), keptRanges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    SVNetworkList kept;
    kept.reserve(networks.size() + createdKept.size());
    for (auto& [begin, range] : keptRanges)
        for (auto& network : range)
            kept.push_back(std::move(network));
    kept.append(std::move(createdKept));
    return kept;
}

qint64 maxLastSeenElapsedSecondsFor(qint64 index, bool deleteIfNotSeen)
{
    static constexpr std::array<qint64, 6> limits = {60, 120, 300, 1800, 3600, 7200};
    if (!deleteIfNotSeen || index < 1 || index > qint64(limits.size()))
        return kOneYearSeconds;
    return limits[size_t(index - 1)];
}
