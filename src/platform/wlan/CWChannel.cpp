#include "platform/wlan/CWChannel.h"

CWChannel CWChannel::fromFrequency(int mhz, int width)
{
    if (mhz == 2484)
        return CWChannel(14, kCWChannelBand2GHz, width);
    if (mhz >= 2412 && mhz < 2484 && (mhz - 2407) % 5 == 0)
        return CWChannel((mhz - 2407) / 5, kCWChannelBand2GHz, width);
    // 5 GHz channels 32..177 (5160..5885 MHz), and the Japanese 182..196
    // (4910..4980 MHz) that radios list in the same band. 6 GHz channels reuse
    // the low numbers and must not pass for 5 GHz.
    if (mhz >= 5160 && mhz <= 5885 && (mhz - 5000) % 5 == 0)
        return CWChannel((mhz - 5000) / 5, kCWChannelBand5GHz, width);
    if (mhz >= 4910 && mhz <= 4980 && (mhz - 4000) % 5 == 0)
        return CWChannel((mhz - 4000) / 5, kCWChannelBand5GHz, width);
    // 6 GHz: channel 2 at 5935 MHz, then 1..233 from 5955 MHz.
    if (mhz == 5935)
        return CWChannel(2, kCWChannelBand6GHz, width);
    if (mhz >= 5955 && mhz <= 7115 && (mhz - 5950) % 5 == 0)
        return CWChannel((mhz - 5950) / 5, kCWChannelBand6GHz, width);
    return CWChannel(0, kCWChannelBandUnknown, width);
}

int CWChannel::bandForChannelNumber(int number)
{
    if (number <= 0)
        return kCWChannelBandUnknown;
    return isChannelIn5GHzBand(number) ? kCWChannelBand5GHz : kCWChannelBand2GHz;
}

namespace {

// Width of a block in channel numbers (5 MHz each), first to last primary.
int blockSpan(qint64 widthCode)
{
    switch (widthCode) {
    case kCWChannelWidth40MHz: return 4;
    case kCWChannelWidth80MHz: return 12;
    case kCWChannelWidth160MHz: return 28;
    default: return 0;
    }
}

// The runs of 20 MHz channels the 5 GHz plan lays its wider blocks on,
// each from its first channel: UNII-1 and -2, UNII-2 Extended, UNII-3 and -4.
struct Run { int first, last; };
constexpr Run k5GHzRuns[] = {{36, 64}, {100, 144}, {149, 177}};

} // namespace

std::optional<CWChannelBlock> blockIn5GHzPlan(qint64 primary, qint64 widthCode)
{
    const int span = blockSpan(widthCode);
    if (span == 0)
        return std::nullopt;
    for (const Run& run : k5GHzRuns) {
        if (primary < run.first || primary > run.last || (primary - run.first) % 4 != 0)
            continue;
        const int first = run.first + int(primary - run.first) / (span + 4) * (span + 4);
        if (first + span > run.last)
            return std::nullopt;
        return CWChannelBlock{first, first + span, first + span / 2};
    }
    return std::nullopt;
}

std::optional<CWChannelBlock> blockAroundCenter(qint64 primary, qint64 center, qint64 widthCode)
{
    const int span = blockSpan(widthCode);
    if (span == 0 || center <= 0)
        return std::nullopt;
    const qint64 first = center - span / 2;
    if (first < 1 || primary < first || primary > first + span || (primary - first) % 4 != 0)
        return std::nullopt;
    return CWChannelBlock{int(first), int(first + span), int(center)};
}
