/*
 * Supplies the fixed theme colours, each built once on its first call and returned by reference,
 * some taken from the application's active palette at that moment. It also gives sRGB contrast
 * helpers: a luminance-based contrast ratio, a lightness search that keeps a colour's hue while
 * making it readable on a background, and a blend of one colour over another.
 */
#include "views/SVThemeHelper.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

QColor grey(float g, float alpha = 1.0f) { return QColor::fromRgbF(g, g, g, alpha); }
QColor rgb(float r, float g, float b, float alpha = 1.0f) { return QColor::fromRgbF(r, g, b, alpha); }

// The platform's named colours.
QColor orange(float alpha = 1.0f) { return rgb(1.0f, 0.5f, 0.0f, alpha); }
QColor red() { return rgb(1.0f, 0.0f, 0.0f); }
QColor blue(float alpha = 1.0f) { return rgb(0.0f, 0.0f, 1.0f, alpha); }
QColor purple() { return rgb(0.5f, 0.0f, 0.5f); }
QColor darkGrey(float alpha = 1.0f) { return grey(1.0f / 3.0f, alpha); }

QColor systemColor(QPalette::ColorRole role)
{
    // The palette is read when each colour is first built; later palette changes do not reach
    // colours already built.
    return QGuiApplication::palette().color(QPalette::Active, role);
}

} // namespace

// Each accessor keeps its colour in a function-local static, so the colour is built once and the
// returned reference stays valid for the whole program.
#define SV_THEME_COLOR(name, expr)                                                                 \
    const QColor& SVThemeHelper::name()                                                            \
    {                                                                                              \
        static const QColor color = (expr);                                                        \
        return color;                                                                              \
    }

SV_THEME_COLOR(textColorForTableHeader, grey(0.298f))
SV_THEME_COLOR(textColorForNetwork, systemColor(QPalette::Text))
SV_THEME_COLOR(textColorForNetworkAssociated, systemColor(QPalette::Text))
SV_THEME_COLOR(textColorForNetworkNotFound, grey(0.418f))
SV_THEME_COLOR(textColorForNetworkCollection, rgb(0.096f, 0.136f, 0.335f))
SV_THEME_COLOR(textColorForNetworkCollectionNotFound, grey(0.418f))
SV_THEME_COLOR(textColorForMultipleValuesPlaceholder, darkGrey(0.5f))
SV_THEME_COLOR(textColorForCategory, grey(0.3f))
SV_THEME_COLOR(textColorForItem, grey(0.28f))
SV_THEME_COLOR(textColorForLabel, grey(0.3f))
SV_THEME_COLOR(textColorForValueLabel, systemColor(QPalette::ButtonText))
SV_THEME_COLOR(textColorForInfoElementName, rgb(0.096f, 0.136f, 0.335f))
SV_THEME_COLOR(textColorForInfoElementFieldName, rgb(0.546f, 0.0f, 0.009f))
SV_THEME_COLOR(textColorForInfoElementFieldValue, systemColor(QPalette::Text))
SV_THEME_COLOR(textColorForInfoElementFieldValueNotes, rgb(0.096f, 0.136f, 0.335f))
SV_THEME_COLOR(textColorForInfoElementSummary, darkGrey())
SV_THEME_COLOR(textColorForInfoElementSubfieldName, rgb(0.362f, 0.362f, 0.121f))
SV_THEME_COLOR(barColorForRSSI, orange())
SV_THEME_COLOR(barColorForNoise, red())
SV_THEME_COLOR(barColorForSNR, blue())
SV_THEME_COLOR(barColorForChUtilization, purple())
SV_THEME_COLOR(backgroundColorForChart, blue(0.15f))
SV_THEME_COLOR(backgroundColorForChartView, grey(0.047f))
SV_THEME_COLOR(backgroundColorForFilteredCell, orange(0.15f))
SV_THEME_COLOR(colorFor2Dot4GHzBand, orange(0.7f))
SV_THEME_COLOR(colorFor5GHzBand, rgb(0.129f, 0.565f, 0.827f))

#undef SV_THEME_COLOR

namespace {

double relativeLuminance(const QColor& c)
{
    // Each sRGB channel is linearised, then weighted. Black gives 0 and white gives 1.
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The ratio runs from 1 for equal luminance up to 21 for black against white, and does not
    // depend on argument order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& c, const QColor& background, double ratio)
{
    // Invalid colours, and colours that already meet the ratio, are returned unchanged.
    if (!c.isValid() || contrastRatio(c, background) >= ratio)
        return c;
    // Towards white on a dark background, towards black on a light one:
    // lightness is searched, the hue stays.
    const QColor hsl = c.toHsl();
    // Backgrounds with luminance under 0.18 count as dark, so the colour is lightened toward
    // white; on any other background it is darkened toward black.
    const bool lighten = relativeLuminance(background) < 0.18;
    auto at = [&](double lightness) {
        QColor t = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), c.alphaF());
        return t.toRgb();
    };
    double low = hsl.lightnessF(), high = lighten ? 1.0 : 0.0; // low fails, high passes
    // If even full white or full black fails the ratio, that extreme is returned as the best on
    // offer.
    if (contrastRatio(at(high), background) < ratio)
        return at(high);
    // Bisection keeps low failing and high passing. After 24 halvings the gap is under a
    // millionth, and the passing end is returned.
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        (contrastRatio(at(mid), background) >= ratio ? high : low) = mid;
    }
    return at(high);
}

QColor blended(const QColor& over, const QColor& under)
{
    // The result is always opaque: over's alpha mixes the two colours, and under's alpha is not
    // used.
    const double a = over.alphaF();
    const QColor o = over.toRgb(), u = under.toRgb();
    return QColor::fromRgbF(float(o.redF() * a + u.redF() * (1 - a)), float(o.greenF() * a + u.greenF() * (1 - a)),
                            float(o.blueF() * a + u.blueF() * (1 - a)));
}
