#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Band values as the wireless framework numbers them.
enum CWChannelBand : int {
    kCWChannelBandUnknown = 0,
    kCWChannelBand2GHz = 1,
    kCWChannelBand5GHz = 2,
    kCWChannelBand6GHz = 3,
};

// The bands the survey keeps; networks on any other band are left out.
inline constexpr bool isSurveyedBand(int band)
{
    return band == kCWChannelBand2GHz || band == kCWChannelBand5GHz;
}

// Width codes as the wireless framework numbers them (5 is 80+80 MHz).
enum CWChannelWidth : int {
    kCWChannelWidthUnknown = 0,
    kCWChannelWidth20MHz = 1,
    kCWChannelWidth40MHz = 2,
    kCWChannelWidth80MHz = 3,
    kCWChannelWidth160MHz = 4,
    kCWChannelWidth80Plus80MHz = 5,
};

// A width code's width in MHz; 0 for unknown and for 80+80, which has no
// single width.
inline constexpr qint64 channelWidthInMHz(qint64 code)
{
    switch (code) {
    case kCWChannelWidth20MHz: return 20;
    case kCWChannelWidth40MHz: return 40;
    case kCWChannelWidth80MHz: return 80;
    case kCWChannelWidth160MHz: return 160;
    default: return 0;
    }
}

// The one rule for the band of a bare channel number: 36 and up is 5 GHz,
// anything lower (0, a missing channel, included) counts as 2.4 GHz.
inline constexpr bool isChannelIn5GHzBand(qint64 number)
{
    return number >= 36;
}

// The one rule for a 5 GHz channel of the band plan, UNII-1 to UNII-4:
// 36 to 177. The band facet, the filter, the spectrum, the centre frequency
// and the PHY modes all ask it.
inline constexpr bool isChannelIn5GHzPlan(qint64 number)
{
    return number >= 36 && number <= 177;
}

// The 20 MHz channels a wider channel spans, first to last, and its centre
// channel number.
struct CWChannelBlock {
    int first = 0;
    int last = 0;
    int center = 0;
    bool operator==(const CWChannelBlock&) const = default;
};

// The 40, 80 or 160 MHz block (width code) of the 5 GHz band plan that holds
// this primary channel; nothing for other widths and for channels the plan
// does not hold at that width.
std::optional<CWChannelBlock> blockIn5GHzPlan(qint64 primary, qint64 widthCode);
// The block of this width around an announced centre channel, when the
// primary lies inside it on the 20 MHz raster (an element's own centre is
// trusted only then); nothing otherwise.
std::optional<CWChannelBlock> blockAroundCenter(qint64 primary, qint64 center, qint64 widthCode);

// One radio channel: number, band and width code. A plain value.
class CWChannel {
public:
    CWChannel() = default;
    CWChannel(int number, int band, int width) : m_number(number), m_band(band), m_width(width) {}

    int channelNumber() const { return m_number; }
    int channelBand() const { return m_band; }
    int channelWidth() const { return m_width; }

    bool operator==(const CWChannel&) const = default;

    // The channel a centre frequency in MHz falls on, in the 2.4, 5 or 6 GHz
    // band; other frequencies give band kCWChannelBandUnknown.
    static CWChannel fromFrequency(int mhz, int width = kCWChannelWidthUnknown);
    // The band a bare channel number belongs to; unknown for none (0 or less).
    static int bandForChannelNumber(int number);

private:
    int m_number = 0;
    int m_band = kCWChannelBandUnknown;
    int m_width = kCWChannelWidthUnknown;
};
