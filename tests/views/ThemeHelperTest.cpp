/*
 * Tests for the theme helper's colours. The first test checks that each colour accessor returns
 * one cached, valid colour, that two roles are translucent at fixed alphas, that two roles have
 * exact values, and that only the light palette is used. The second test checks that readableOn
 * brings a colour up to kReadableContrast against its background while keeping its hue and alpha.
 * It also checks that readableOn leaves colours that already read unchanged and moves lightness
 * only as far as needed.
 */
#include "views/SVThemeHelper.h"

#include <gtest/gtest.h>

namespace {

TEST(ThemeHelperTest, OneCachedColourPerRole)
{
    using T = SVThemeHelper;
    // Each accessor takes no arguments and returns a const reference, so the addresses of two
    // calls can be compared.
    const QColor& (*roles[])() = {
        T::textColorForTableHeader, T::textColorForNetwork, T::textColorForNetworkNotFound,
        T::textColorForNetworkCollection, T::textColorForMultipleValuesPlaceholder, T::textColorForInfoElementName,
        T::textColorForInfoElementFieldName, T::textColorForInfoElementSubfieldName, T::barColorForRSSI,
        T::barColorForNoise, T::barColorForSNR, T::barColorForChUtilization, T::backgroundColorForChart,
        T::backgroundColorForChartView, T::backgroundColorForFilteredCell, T::colorFor2Dot4GHzBand,
        T::colorFor5GHzBand,
    };
    for (auto role : roles) {
        // Equal addresses mean the colour is stored once, not rebuilt on each call.
        EXPECT_EQ(&role(), &role());
        EXPECT_TRUE(role().isValid());
    }

    // Colours drawn over others keep them visible: the graph's plotting area
    // over the grid, the 2.4 GHz marks where channels overlap.
    struct Translucent {
        const char* role;
        // Holding a reference relies on the same caching that the loop above checks.
        const QColor& colour;
        double alpha;
    } translucent[] = {
        {"backgroundColorForChart", T::backgroundColorForChart(), 0.15},
        {"colorFor2Dot4GHzBand", T::colorFor2Dot4GHzBand(), 0.7},
    };
    for (const Translucent& t : translucent)
        EXPECT_NEAR(t.colour.alphaF(), t.alpha, 1e-4) << t.role;

    // The header text is a plain mid grey, the 5 GHz marks an opaque light
    // blue told apart from the orange 2.4 GHz marks.
    const QColor headerGrey = QColor::fromRgbF(0.298f, 0.298f, 0.298f);
    EXPECT_EQ(T::textColorForTableHeader(), headerGrey);
    const QColor lightBlue = QColor::fromRgbF(0.129f, 0.565f, 0.827f);
    EXPECT_EQ(T::colorFor5GHzBand(), lightBlue);
    // Only hue is compared, so a shift in lightness or saturation alone would not fail this.
    EXPECT_NE(T::colorFor5GHzBand().hue(), T::colorFor2Dot4GHzBand().hue());

    // One palette, the light one.
    EXPECT_FALSE(T::isDarkTheme());
}

} // namespace

TEST(ThemeHelperTest, ReadableColoursKeepTheirHue)
{
    // Black on white is the top of the ratio's scale, 21.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-6);
    // A legend sits on the chart's translucent background laid over the chart view, so both are
    // blended.
    const QColor panel = blended(SVThemeHelper::backgroundColorForChart(), SVThemeHelper::backgroundColorForChartView());
    struct Case {
        const char* what;
        QColor color, background;
        bool changed;
    } cases[] = {
        {"navy on the legend panel", QColor(0, 0, 128), panel, true},
        {"dark red on the label box", QColor(110, 10, 20), QColor(0, 0, 0), true},
        {"black has no hue: grey", QColor(0, 0, 0), panel, true},
        {"yellow already reads", QColor(255, 230, 0), panel, false},
        {"light grey on white darkens", QColor(200, 210, 230), Qt::white, true},
    };
    for (const Case& c : cases) {
        const QColor r = readableOn(c.color, c.background);
        EXPECT_GE(contrastRatio(r, c.background), kReadableContrast) << c.what;
        EXPECT_EQ(r != c.color, c.changed) << c.what;
        // Black has no saturation and so no meaningful hue, so its hue is not checked.
        if (c.color.hslSaturation() > 0) {
            EXPECT_NEAR(r.hslHueF(), c.color.hslHueF(), 0.02) << c.what;
        }
        // Just far enough: a little less light would not do.
        if (c.changed && c.color.hslSaturation() > 0 && c.background != QColor(Qt::white)) {
            const QColor less = QColor::fromHslF(r.hslHueF(), r.hslSaturationF(), r.lightnessF() - 0.03f);
            EXPECT_LT(contrastRatio(less, c.background), kReadableContrast) << c.what;
        }
    }
    QColor translucent(0, 0, 128);
    translucent.setAlphaF(0.5f);
    // Only the colour is adjusted: half transparency passes through.
    EXPECT_NEAR(readableOn(translucent, panel).alphaF(), 0.5, 1e-3);
}
