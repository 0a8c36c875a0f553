#include "model/SVScanMerge.h"

#include "model/SVScanDictionary.h"

#include "model/SVRecordPass.h"
#include "platform/Bssid.h"

#include <QHash>

#include <algorithm>
#include <limits>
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

// The first record per identity, in list order.
IdentityIndex indexListed(const SVNetworkList& networks, qsizetype expectedNew)
{
    // The records are read side by side, the index filled in list order.
    std::vector<IdentityIndex::Identity> listed(std::size_t(networks.size()));
    forEachRecord(networks, [&](qsizetype i) { listed[std::size_t(i)] = IdentityIndex::of(*networks[i]); });
    IdentityIndex index(networks.size() + expectedNew);
    for (qsizetype i = 0; i < networks.size(); ++i)
        index.insertFirst(listed[std::size_t(i)], i);
    return index;
}

// Unless sensitivity is the no-cut value, a result below -sensitivity dBm is dropped.
bool belowCut(qint64 rssi, qint64 sensitivity)
{
    if (sensitivity == SVSensitivityNoCut)
        return false;
    // -S exactly, without negating the smallest 64-bit value (2^63 is above every reading).
    return sensitivity == std::numeric_limits<qint64>::min() || rssi < -sensitivity;
}

// Each result's values, whether it passes the cut, and the listed record it
// belongs to. A listed record's first result is merged beside the others'; a
// second one waits for the in-order pass, so each record takes its results in
// their order.
std::vector<Heard> classify(const QVector<QVariantMap>& results, const IdentityIndex& index,
                            qsizetype listedCount, qint64 sensitivity)
{
    std::vector<Heard> heard(std::size_t(results.size()));
    forRecordRanges(results.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k) {
            Heard& h = heard[std::size_t(k)];
            h.facts = SVScanFacts::of(results[k]);
            if (belowCut(h.facts.rssi, sensitivity))
                h.step = Heard::Step::Skip;
            else
                h.place = index.find(IdentityIndex::of(h.facts.bssid, h.facts.inputs.channelNumber));
        }
    });
    std::vector<char> claimed(std::size_t(listedCount), 0);
    for (Heard& h : heard)
        if (h.step == Heard::Step::InOrder && h.place != IdentityIndex::None && !claimed[std::size_t(h.place)]) {
            claimed[std::size_t(h.place)] = 1;
            h.step = Heard::Step::First;
        }
    return heard;
}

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

// A record for a BSS heard for the first time; none when it came without a
// level, as such a BSS is never listed.
std::shared_ptr<SVNetwork> created(const QVariantMap& d, const SVScanFacts& facts, const QDateTime& scanTime)
{
    auto record = SVNetwork::initWithDictionary(d);
    record->setLastSeen(scanTime);
    record->setLastSeenElapsedSeconds(0);
    record->setUserHidden(false);
    if (facts.rssi == 0)
        return nullptr;
    record->addDataPoint(SVDataPoint(facts.rssi, facts.noise, record->stationCount(),
                                     record->channelUtilization(), scanTime));
    return record;
}

// The listed records' first results, side by side; then the rest in order,
// where a BSS not listed yet becomes a record and joins the index, so one
// listed twice in a result updates one record. Returns the records created.
SVNetworkList mergeHeard(const QVector<QVariantMap>& results, std::vector<Heard>& heard,
                         const SVNetworkList& networks, IdentityIndex& index, const QDateTime& scanTime)
{
    const auto first = [&](qsizetype k) { return heard[std::size_t(k)].step == Heard::Step::First; };
    forEachAhead(
        results.size(),
        [&](qsizetype k) {
            if (first(k)) {
                networks[heard[std::size_t(k)].place]->prefetch();
                prefetchBytes(heard[std::size_t(k)].facts.inputs.elements);
            }
        },
        [&](qsizetype k) {
            if (first(k))
                networks[heard[std::size_t(k)].place]->prefetchForMerge();
        },
        [&](qsizetype k) {
            if (!first(k))
                return;
            Heard& h = heard[std::size_t(k)];
            mergeInto(*networks[h.place], results[k], std::move(h.facts), scanTime);
            // What the record let go of (its last texts and elements, swapped
            // into the moved-from facts) is freed here, beside the others,
            // not one result at a time once the merge is done.
            h.facts = {};
        });

    SVNetworkList made;
    const auto recordAt = [&](qsizetype place) {
        return place < networks.size() ? networks[place].get() : made[place - networks.size()].get();
    };
    for (qsizetype k = 0; k < results.size(); ++k) {
        Heard& h = heard[std::size_t(k)];
        if (h.step != Heard::Step::InOrder)
            continue;
        const IdentityIndex::Identity identity = IdentityIndex::of(h.facts.bssid, h.facts.inputs.channelNumber);
        const qsizetype place = h.place != IdentityIndex::None ? h.place : index.find(identity);
        if (place != IdentityIndex::None) {
            mergeInto(*recordAt(place), results[k], std::move(h.facts), scanTime);
        } else if (auto record = created(results[k], h.facts, scanTime)) {
            index.insertFirst(identity, networks.size() + made.size());
            made.push_back(std::move(record));
        }
    }
    return made;
}

// The records not heard age; the list's records, then the new ones, less
// those past the limit.
SVNetworkList keepSeen(const SVNetworkList& networks, const SVNetworkList& made, const QDateTime& scanTime,
                       double maxElapsed)
{
    const auto seen = [&](SVNetwork& network) {
        const std::optional<double> elapsed = network.afterScan(scanTime);
        return elapsed && std::trunc(*elapsed) <= maxElapsed;
    };
    std::vector<char> keep(std::size_t(networks.size()), 0);
    forEachRecord(networks, [&](qsizetype i) { keep[std::size_t(i)] = seen(*networks[i]); });
    SVNetworkList madeKept;
    for (const auto& network : made)
        if (seen(*network))
            madeKept.push_back(network);
    // Most ticks keep every record and find none new: the list itself is
    // the result, rather than a copy that takes (and later lets go of)
    // every record once more.
    const qsizetype listedKept = std::count(keep.begin(), keep.end(), 1);
    if (listedKept == networks.size() && madeKept.isEmpty())
        return networks;
    // Each kept record's place in the new list, so that the ranges can take
    // theirs side by side (taking a record writes to it).
    std::vector<qsizetype> placeOf(keep.size());
    for (qsizetype i = 0, at = 0; i < networks.size(); at += keep[std::size_t(i)], ++i)
        placeOf[std::size_t(i)] = at;
    SVNetworkList kept(listedKept + madeKept.size());
    std::shared_ptr<SVNetwork>* out = kept.data();
    forRecordRanges(networks.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            if (keep[std::size_t(i)])
                out[placeOf[std::size_t(i)]] = networks[i];
    });
    std::move(madeKept.begin(), madeKept.end(), out + listedKept);
    return kept;
}

} // namespace

SVNetworkList mergeNetworks(const QVector<QVariantMap>& results, const SVNetworkList& networks,
                            const QDateTime& scanTime, qint64 sensitivity, double maxElapsed)
{
    IdentityIndex index = indexListed(networks, results.size());
    std::vector<Heard> heard = classify(results, index, networks.size(), sensitivity);
    const SVNetworkList made = mergeHeard(results, heard, networks, index, scanTime);
    return keepSeen(networks, made, scanTime, maxElapsed);
}

qint64 maxLastSeenElapsedSecondsFor(qint64 index, bool deleteIfNotSeen)
{
    static constexpr std::array<qint64, 6> limits = {60, 120, 300, 1800, 3600, 7200};
    if (!deleteIfNotSeen || index < 1 || index > qint64(limits.size()))
        return kOneYearSeconds;
    return limits[size_t(index - 1)];
}
