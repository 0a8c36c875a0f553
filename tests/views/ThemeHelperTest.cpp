#include "views/SVThemeHelper.h"

#include <gtest/gtest.h>

namespace {

TEST(ThemeHelperTest, OneCachedColourPerRole)
{
    using T = SVThemeHelper;
    const QColor& (*roles[])() = {
        T::textColorForTableHeader, T::textColorForNetwork, T::textColorForNetworkNotFound,
        T::textColorForNetworkCollection, T::textColorForMultipleValuesPlaceholder, T::textColorForInfoElementName,
        T::textColorForInfoElementFieldName, T::textColorForInfoElementSubfieldName, T::barColorForRSSI,
        T::barColorForNoise, T::barColorForSNR, T::barColorForChUtilization, T::backgroundColorForChart,
        T::backgroundColorForChartView, T::backgroundColorForFilteredCell, T::colorFor2Dot4GHzBand,
        T::colorFor5GHzBand,
    };
    for (auto role : roles) {
        EXPECT_EQ(&role(), &role());
        EXPECT_TRUE(role().isValid());
    }

    // Colours drawn over others keep them visible: the graph's plotting area
    // over the grid, the 2.4 GHz marks where channels overlap.
    struct Translucent {
        const char* role;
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
    EXPECT_NE(T::colorFor5GHzBand().hue(), T::colorFor2Dot4GHzBand().hue());

    // One palette, the light one.
    EXPECT_FALSE(T::isDarkTheme());
}

} // namespace
