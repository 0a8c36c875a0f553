/*
 * Turns one scan dictionary and its raw information elements into the facts of an SVNetworkDigest.
 * digestNetwork gathers the element facts and settles the channel width and secondary offset. It
 * then builds a rate list from the HT/VHT capabilities with the legacy rate sets laid over it. It
 * fills in the PHY mode and the security mode only where the dictionary gives 0, or unknown/WEP.
 * SVScanFacts::of reads a dictionary's fields in a single pass, and mcsRateTenths works out one
 * HT/VHT rate from the per-MCS tables. The digest is updated in place, so channelUtilizationMax
 * keeps the highest value across calls on the same digest.
 */
#include "model/SVNetworkDigest.h"

#include "elements/ElementTablesBasic.h"
#include "elements/ElementTablesSecurity.h"
#include "model/SVElementDigest.h"
#include "platform/wlan/CWChannel.h"
#include "model/SVScanDictionary.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {


// Bits per subcarrier and coding rate of VHT/HT MCS 0-9.
constexpr int kBits[10] = {1, 2, 2, 4, 4, 6, 6, 6, 8, 8};
// Coding rate of each MCS as kRateNum/kRateDen, indexed like kBits; MCS 7 is 5/6, so it carries 6
// bits at a 5/6 rate.
constexpr int kRateNum[10] = {1, 1, 3, 1, 3, 2, 3, 5, 3, 5};
constexpr int kRateDen[10] = {2, 2, 4, 2, 4, 3, 4, 6, 4, 6};

bool is2Dot4GHzChannel(qint64 c) { return c >= 1 && c <= 14; }

// HT and VHT rates in tenths of Mb/s, each once: collected, then sorted and
// made unique in one go rather than searched for on every addition.
struct RateSet {
    // Stays unsorted until ascending() is called; entries that are 0 or negative are never stored.
    std::vector<int> tenths;
    void add(int rate)
    {
        if (rate > 0)
            tenths.push_back(rate);
    }
    std::vector<double> ascending()
    {
        std::sort(tenths.begin(), tenths.end());
        tenths.erase(std::unique(tenths.begin(), tenths.end()), tenths.end());
        std::vector<double> out;
        // Leaves spare room because addLegacyRates later appends legacy rates to the returned
        // vector.
        out.reserve(tenths.size() + 16);
        for (int t : tenths)
            out.push_back(t / 10.0);
        return out;
    }
};

// Security mode of a network with an RSN element and no WPA element, from
// the RSN AKMs: SAE (and its FT and longer-key forms) is WPA3 Personal, or
// the WPA2/WPA3 transition beside a PSK suite; 192-bit 802.1X with
// management frame protection required is WPA3 Enterprise; OWE alone is
// OWE. Anything else reads as WPA2 as it always did.
qint64 rsnSecurityMode(const SVSuiteInfo& rsn, bool enterprise)
{
    using namespace sv::elements::security;
    // Any of the four SAE variants counts as SAE, and any of the five PSK variants counts as PSK.
    const bool sae = rsn.has(AKMSAE) || rsn.has(AKMFTSAE) || rsn.has(AKMSAEExtKey) || rsn.has(AKMFTSAEExtKey);
    const bool psk = rsn.has(AKMPSK) || rsn.has(AKMFTPSK) || rsn.has(AKMPSKSHA256) || rsn.has(AKMFTPSKSHA384)
                     || rsn.has(AKMPSKSHA384);
    // Checked before SAE, so a network offering both Suite B and SAE with MFP required reads as
    // WPA3 Enterprise.
    if ((rsn.has(AKMSuiteB192) || rsn.has(AKMFT8021XSHA384)) && rsn.mfpRequired)
        return SecurityWPA3Enterprise;
    if (sae)
        return psk ? SecurityWPA2WPA3Personal : SecurityWPA3Personal;
    // OWE is reported only when no PSK suite is present and the network is not enterprise;
    // otherwise it falls through to WPA2.
    if (rsn.has(AKMOWE) && !psk && !enterprise)
        return SecurityOWE;
    return enterprise ? SecurityWPA2Enterprise : SecurityWPA2Personal;
}

} // namespace

int mcsRateTenths(int dataSubcarriers, int mcs, int streams, bool shortGuardInterval)
{
    // Out-of-range MCS or stream counts give 0, which RateSet::add drops.
    if (mcs < 0 || mcs > 9 || streams < 1)
        return 0;
    // rate (Mb/s) = subcarriers x bits x coding rate x streams / symbol time (us);
    // symbol time 4.0 us, or 3.6 us with the short guard interval.
    const qint64 symbolTenthsUs = shortGuardInterval ? 36 : 40;
    const qint64 num = qint64(dataSubcarriers) * kBits[mcs] * kRateNum[mcs] * streams * 100;
    const qint64 den = qint64(kRateDen[mcs]) * symbolTenthsUs;
    // Rounds to the nearest tenth. MCS 7, 1 stream, 52 subcarriers, long GI: num = 52*6*5*1*100 =
    // 156000 and den = 6*40 = 240, so (312000+240)/480 = 650, which is 65.0 Mb/s; with short GI
    // den = 216, giving 722, which is 72.2 Mb/s.
    return static_cast<int>((2 * num + den) / (2 * den));
}

namespace {

const QString& kPhyMode = SVScanKey::PhyMode;
const QString& kSecurityMode = SVScanKey::SecurityMode;
const QString& kChannelNumber = SVScanKey::ChannelNumber;
const QString& kElements = SVScanKey::InformationElementData;

} // namespace

SVScanFacts SVScanFacts::of(const QVariantMap& dictionary)
{
    SVScanFacts f;
    SVDigestInputs& in = f.inputs;
    // A single walk over the map; keys not listed here are ignored, and fields whose key is absent
    // keep their defaults.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QString& key = it.key();
        if (key == kPhyMode) {
            in.phyMode = it->toLongLong();
        } else if (key == kSecurityMode) {
            in.securityMode = it->toLongLong();
        } else if (key == kChannelNumber) {
            in.channelNumber = it->toLongLong();
        } else if (key == kElements) {
            in.hasElements = true;
            in.elements = it->toByteArray();
        } else if (key == SVScanKey::RssiValue) {
            f.rssi = it->toLongLong();
        } else if (key == SVScanKey::NoiseMeasurement) {
            f.noise = it->toLongLong();
        } else if (key == SVScanKey::Bssid) {
            f.bssid = it->toString();
        } else if (key == SVScanKey::Ssid) {
            // Set whenever the key is present, even if the SSID string is empty.
            f.hasSsid = true;
            f.ssid = it->toString();
        } else if (key == SVScanKey::Ibss) {
            f.ibss = it->toBool();
        }
    }
    return f;
}

namespace {

// HT and VHT rates of the gathered capabilities at the network's width.
std::vector<double> mcsRates(const SVElementFacts& f, qint64 width, bool twentyMHz)
{
    RateSet rates;
    int subcarriers = 0;
    bool shortGI = false;
    if (twentyMHz) {
        subcarriers = 52;
        shortGI = f.shortGI20;
    } else if (width == kCWChannelWidth40MHz) {
        subcarriers = 108;
        shortGI = f.shortGI40;
    } else if (width == kCWChannelWidth80MHz) {
        subcarriers = 234;
        shortGI = f.shortGI80;
    } else if (width == kCWChannelWidth160MHz || width == kCWChannelWidth80Plus80MHz) {
        // 80+80 MHz carries the same rates as 160 MHz.
        subcarriers = 468;
        shortGI = f.shortGI160;
    }
    // A width other than the four listed leaves subcarriers at 0, so the VHT loop is skipped
    // entirely.
    for (int n = 1; n <= 4 && subcarriers != 0; ++n) {
        const int code = f.vhtMapCode[n - 1];
        // A negative map code means the stream count is unsupported; code 0, 1 or 2 allows MCS
        // 0-7, 0-8 or 0-9.
        for (int mcs = 0; code >= 0 && mcs <= 7 + code; ++mcs) {
            // Combinations the standard leaves out.
            if (subcarriers == 52 && mcs == 9 && (n == 1 || n == 2 || n == 4))
                continue;
            if (subcarriers == 234 && mcs == 6 && n == 3)
                continue;
            if (subcarriers == 468 && mcs == 9 && n == 3)
                continue;
            if (shortGI)
                rates.add(mcsRateTenths(subcarriers, mcs, n, true));
            rates.add(mcsRateTenths(subcarriers, mcs, n, false));
        }
    }
    const bool forty = width == kCWChannelWidth40MHz;
    const int htSubcarriers = forty ? 108 : 52;
    const bool htShortGI = forty ? f.shortGI40 : f.shortGI20;
    // Bit m of the HT MCS mask is MCS m%8 at m/8+1 streams; bit 15, for example, is MCS 7 with 2
    // streams. HT rates use 40 MHz subcarriers only at 40 MHz, and 20 MHz subcarriers otherwise.
    for (int m = 0; m < 32; ++m) {
        if (!(f.htMcs & (1u << m)))
            continue;
        const int n = m / 8 + 1;
        const int mcs = m % 8;
        if (htShortGI)
            rates.add(mcsRateTenths(htSubcarriers, mcs, n, true));
        rates.add(mcsRateTenths(htSubcarriers, mcs, n, false));
    }
    return rates.ascending();
}

// The legacy rate sets laid over the HT and VHT rates: a rate named again
// replaces its entry, negated when it is basic.
void addLegacyRates(std::vector<double>& rates, const QByteArray& rateBytes)
{
    for (const char c : rateBytes) {
        const auto b = quint8(c);
        // A membership selector names no rate.
        if (sv::elements::basic::isMembershipSelector(b))
            continue;
        // The low seven bits count 0.5 Mb/s units and the high bit marks a basic rate, so byte
        // 0x8C gives 6 Mb/s and is stored as -6.
        const double r = (b & 0x7F) * 0.5;
        const auto same = std::find(rates.begin(), rates.end(), r);
        if (same != rates.end())
            rates.erase(same);
        rates.push_back((b & 0x80) ? -r : r);
    }
    // Sorting by magnitude keeps basic (negative) rates in place among the others, which lets
    // digestNetwork read the first and last negatives as the basic minimum and maximum.
    std::stable_sort(rates.begin(), rates.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
}

} // namespace

void digestNetwork(const QVariantMap& dictionary, SVNetworkDigest& d)
{
    d.phyMode = dictionary.value(kPhyMode).toLongLong();
    d.securityMode = dictionary.value(kSecurityMode).toLongLong();
    const qint64 dictionarySecurity = d.securityMode;
    const qint64 dictionaryChannel = dictionary.value(kChannelNumber).toLongLong();

    qint64 phyFlags = 0;
    SVElementFacts f;

    const auto ieIt = dictionary.constFind(kElements);
    // Without elements, the element-derived fields are reset to "none" values (-1 for counts and
    // flags that take it); the rates, amendments and offsets are not touched here.
    if (ieIt == dictionary.constEnd()) {
        d.streams = 0;
        d.channelWidth = 0;
        d.stationCount = d.channelUtilization = d.htProtection = d.fastBssTransition = -1;
        d.ssid.clear();
        d.deviceName.clear();
        d.countryCode.clear();
        d.channel = 0;
        d.wpsEnabled = d.wpsConfigured = d.wpsLocked = false;
    } else {
        f = gatherElementFacts(ieIt->toByteArray());
        // The channel this very digest finds, so a new record's first digest
        // agrees with every later one.
        const qint64 channelNow = f.channel != 0 ? f.channel : dictionaryChannel;
        // The 'h' amendment is added only for a 5 GHz channel, judged by the channel the elements
        // name, or else by the dictionary's channel.
        if (f.spectrumElementSeen && isChannelIn5GHzPlan(channelNow))
            f.amendments.add('h');
        // The element-based PHY flags apply only when the dictionary reported no PHY mode; VHT
        // counts as AC only on a 5 GHz channel, and HT adds N only if AC was not set.
        if (f.vhtSeen && d.phyMode == 0 && isChannelIn5GHzPlan(channelNow))
            phyFlags = PhyAC;
        if (f.htOperationSeen && d.phyMode == 0 && phyFlags != PhyAC)
            phyFlags |= PhyN;
        if (f.utilizationMax >= 0)
            d.channelUtilizationMax = std::max(d.channelUtilizationMax, f.utilizationMax);
        if (f.ccxClientMFP)
            d.ccxClientMFP = *f.ccxClientMFP ? QCoreApplication::translate("SVNetwork", "Enabled")
                                             : QCoreApplication::translate("SVNetwork", "Disabled");
        if (f.ccxDTPC)
            d.ccxDTPC = *f.ccxDTPC;

        // A VHT width wins; otherwise 20 MHz-only forces 20 MHz, and 0 leaves the choice to the
        // secondary channel offset below.
        qint64 width = f.vhtWidth != 0 ? f.vhtWidth : f.twentyMHzOnly ? kCWChannelWidth20MHz : 0;
        qint64 secondaryOffset = f.secondaryOffset;
        bool twentyMHz = false;
        if (width == kCWChannelWidth20MHz) {
            secondaryOffset = 0;
            twentyMHz = true;
        } else if (width == 0) {
            // Offset 1 or 3 reads as 40 MHz; any other offset is cleared to 0 and the width
            // becomes 20 MHz.
            if (secondaryOffset == 1 || secondaryOffset == 3) {
                width = kCWChannelWidth40MHz;
            } else {
                secondaryOffset = 0;
                width = kCWChannelWidth20MHz;
                twentyMHz = true;
            }
        }

        std::vector<double> rates = mcsRates(f, width, twentyMHz);
        addLegacyRates(rates, f.legacyRates);
        d.minBasicRate = d.maxBasicRate = 0;
        // The rates are ordered by magnitude, so the first negative entry is the smallest basic
        // rate and the last one is the largest.
        for (double r : rates) {
            if (r < 0) {
                if (d.minBasicRate == 0)
                    d.minBasicRate = static_cast<float>(-r);
                d.maxBasicRate = static_cast<float>(-r);
            }
        }
        d.rates = std::move(rates);
        d.amendments = f.amendments.list();
        d.secondaryChannelOffset = secondaryOffset;
        d.centerChannel = f.vhtCenter;
        d.cipherType = f.cipherType;

        d.streams = f.streams;
        d.channelWidth = width;
        d.stationCount = f.stationCount;
        d.channelUtilization = f.utilization;
        d.htProtection = f.htProtection;
        d.fastBssTransition = f.fastBssTransition;
        d.ssid = f.ssid;
        d.deviceName = f.deviceName;
        d.countryCode = f.countryCode.toUpper();
        d.channel = f.channel;
        d.wpsEnabled = f.wpsEnabled;
        d.wpsConfigured = f.wpsConfigured;
        d.wpsLocked = f.wpsLocked;
    }

    // Values 0 or 1 become 2 or 3; -1 (no elements or no value) is left unchanged.
    if (f.adaptive && (d.fastBssTransition == 0 || d.fastBssTransition == 1))
        d.fastBssTransition += 2;

    if (d.phyMode == 0) {
        const qint64 channel = d.channel != 0 ? d.channel : dictionaryChannel;
        auto hasRate = [&](std::initializer_list<double> wanted) {
            for (double r : d.rates)
                for (double w : wanted)
                    if (std::fabs(r) == w)
                        return true;
            return false;
        };
        const std::initializer_list<double> ofdm = {6, 12, 18, 24, 36, 48, 54};
        qint64 modes = phyFlags;
        // The channel decides the band: 5 GHz adds A when any OFDM rate is present and AC is not
        // set, while channels 1-14 add B for any of 1/2/5.5/11 and G for any OFDM rate.
        if (isChannelIn5GHzPlan(channel)) {
            if (phyFlags != PhyAC && hasRate(ofdm))
                modes |= PhyA;
        } else if (is2Dot4GHzChannel(channel)) {
            if (hasRate({1, 2, 5.5, 11}))
                modes |= PhyB;
            if (hasRate(ofdm))
                modes |= PhyG;
        }
        d.phyMode = modes;
    }

    // The dictionary's own security mode is kept unless it is unknown or WEP; the order WPA+RSN,
    // then WPA, then RSN, then OWE transition decides which applies.
    if (dictionarySecurity == SecurityUnknown || dictionarySecurity == SecurityWEP) {
        if (f.rsnSeen && f.wpaSeen)
            d.securityMode = f.enterprise ? SecurityWPAWPA2Enterprise : SecurityWPAWPA2Personal;
        else if (f.wpaSeen)
            d.securityMode = f.enterprise ? SecurityWPAEnterprise : SecurityWPAPersonal;
        else if (f.rsnSeen)
            d.securityMode = rsnSecurityMode(f.rsn, f.enterprise);
        // The open network of an OWE transition pair names its OWE twin in
        // a Wi-Fi Alliance element; it has no privacy of its own.
        else if (f.oweTransitionSeen && dictionarySecurity == SecurityUnknown)
            d.securityMode = SecurityOWETransition;
    }

    // A network with any PHY mode is given at least one spatial stream.
    if (d.phyMode != 0 && d.streams == 0)
        d.streams = 1;
}
