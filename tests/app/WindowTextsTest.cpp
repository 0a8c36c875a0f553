/*
 * Checks the pure text and geometry helpers the main window relies on. It covers the pre-release
 * name and window title derived from a version string, the footer counts, and the status line
 * built from an SVStateInfoInput. It also covers where a restored window frame lands among the
 * available screen rectangles. Each case passes plain values in and compares the QString or QRect
 * that comes back, so no window is created.
 */
#include <gtest/gtest.h>

#include "app/SVWindowFrame.h"
#include "app/SVWindowTexts.h"
#include "platform/wlan/CWChannel.h"

TEST(WindowTexts, PreReleaseAndTitle)
{
    // Each row pairs a version string with the pre-release name it should yield and the window
    // titles expected while idle and while scanning.
    struct Case {
        const char* version;
        const char* name;
        const char* idle;
        const char* scanning;
    } cases[] = {
        {"2.0b3", "Beta", "Skyvane (Beta - For Testing Purposes Only)",
         "Skyvane (Beta - For Testing Purposes Only) - Scanning"},
        {"2.0RC1", "Release Candidate", "Skyvane (Release Candidate - For Testing Purposes Only)",
         "Skyvane (Release Candidate - For Testing Purposes Only) - Scanning"},
        {"2.0", "", "Skyvane", "Skyvane - Scanning"},
        {"abc", "Beta", "Skyvane (Beta - For Testing Purposes Only)",
         "Skyvane (Beta - For Testing Purposes Only) - Scanning"},
    };
    // A plain "2.0" yields an empty name and a title with no bracketed part, while "abc", which
    // carries no recognisable suffix, still reads as Beta.
    for (const Case& c : cases) {
        const QString name = preReleaseName(c.version);
        EXPECT_EQ(name.toStdString(), c.name) << c.version;
        EXPECT_EQ(windowTitleText("Skyvane", name, false).toStdString(), c.idle);
        EXPECT_EQ(windowTitleText("Skyvane", name, true).toStdString(), c.scanning);
    }
    EXPECT_EQ(preReleaseNoticeText("Release Candidate"), "This is a release candidate version of Skyvane.");
}

TEST(WindowTexts, Footers)
{
    // The percentage is Displayed over Found, rounded: 4/7 is 57.1% and shows as 57%, 2/3 is 66.7%
    // and shows as 67%.
    EXPECT_EQ(leftFooterText(7, 4), "Networks Found: 7, Displayed: 4 (57%)");
    EXPECT_EQ(leftFooterText(3, 2), "Networks Found: 3, Displayed: 2 (67%)");
    // Nothing found still reads as 0%.
    EXPECT_EQ(leftFooterText(0, 0), "Networks Found: 0, Displayed: 0 (0%)");
    EXPECT_EQ(informationElementsFooterText(12, 310), "Information Elements: 12 (310 bytes)");
    // With no elements the footer is empty text rather than "0 (0 bytes)".
    EXPECT_EQ(informationElementsFooterText(0, 0), "");
}

TEST(WindowTexts, StateInfo)
{
    SVStateInfoInput live;
    live.windowTitle = "Skyvane";
    live.hasInterface = true;
    live.interfaceName = "wlan0";
    // A freshly built input counts as not scanning and not associated, so only the interface name
    // has to be set.
    EXPECT_EQ(stateInfoText(live).title, "wlan0: Not scanning  |  Not associated");
    live.scanning = true;
    live.associated = true;
    live.ssid = "home";
    live.channel = 36;
    live.channelWidthMHz = 80;
    live.transmitRate = 866.7;
    const SVStateInfo scanning = stateInfoText(live);
    // The SSID is wrapped in the U+2068/U+2069 isolate marks, the 866.7 Mbps rate rounds to 867,
    // and a live interface gets no tool tip.
    EXPECT_EQ(scanning.title, "wlan0: Scanning  |  Associated: \u2068home\u2069, Ch 36, 80 MHz, 867 Mbps");
    EXPECT_TRUE(scanning.toolTip.isEmpty());
    // Joined on a band the list leaves out: associated all the same, band named.
    live.ssid = "six";
    live.channel = 5;
    live.channelBand = kCWChannelBand6GHz;
    live.channelWidthMHz = 20;
    live.transmitRate = 143.4;
    // On the 6 GHz band the band is added after the channel number, and 143.4 rounds to 143.
    EXPECT_EQ(stateInfoText(live).title, "wlan0: Scanning  |  Associated: \u2068six\u2069, Ch 5 (6 GHz), 20 MHz, 143 Mbps");
    live.hasInterface = false;
    // Without an interface the title is empty, whatever the other fields hold.
    EXPECT_EQ(stateInfoText(live).title, "");

    SVStateInfoInput file;
    file.showsDocument = true;
    file.windowTitle = "/home/u/survey.skyvane";
    const SVStateInfo opened = stateInfoText(file);
    // The title keeps only the file name, isolated, while the tool tip carries the full path.
    EXPECT_EQ(opened.title, "File: \u2068survey.skyvane\u2069");
    EXPECT_EQ(opened.toolTip, "/home/u/survey.skyvane");
    // A document is told by being one, not by its name.
    file.windowTitle = "Skyvane-test";
    EXPECT_EQ(stateInfoText(file).title, "File: \u2068Skyvane-test\u2069");
    // The clipboard title is shown as it stands, without the "File:" prefix or isolate marks.
    file.windowTitle = dataFromClipboardTitle();
    EXPECT_EQ(stateInfoText(file).title, "Data from Clipboard");
}

// Names from the air and file names are set apart from the status around
// them: their direction reorders none of it, their controls show, and a
// "%3" in them stays theirs.
TEST(WindowTexts, StateInfoSetsOutsideNamesApart)
{
    SVStateInfoInput live;
    live.hasInterface = true;
    live.interfaceName = "wlan0";
    live.associated = true;
    live.channel = 6;
    live.channelWidthMHz = 20;
    live.transmitRate = 144;
    const struct {
        QString ssid;
        QString shown;
    } names[] = {
        {"\u202Emoc.knab-eruces", "\u2068\\u202Emoc.knab-eruces\u2069"},
        {"two\nlines", "\u2068two\\u000Alines\u2069"},
        {"50%3 off", "\u2068" "50%3 off\u2069"},
        {"\u05D1\u05D9\u05EA", "\u2068\u05D1\u05D9\u05EA\u2069"},
    };
    for (const auto& n : names) {
        live.ssid = n.ssid;
        EXPECT_EQ(stateInfoText(live).title,
                  "wlan0: Not scanning  |  Associated: " + n.shown + ", Ch 6, 20 MHz, 144 Mbps");
    }

    SVStateInfoInput file;
    file.showsDocument = true;
    file.windowTitle = "/home/u/\u202Eenacyks.txt";
    EXPECT_EQ(stateInfoText(file).title, "File: \u2068\\u202Eenacyks.txt\u2069");
    // The override is escaped in the tool tip path as well, not only in the title.
    EXPECT_EQ(stateInfoText(file).toolTip, "/home/u/\\u202Eenacyks.txt");
}

TEST(WindowFrame, RestoredFrameComesOntoAScreen)
{
    // The primary screen and a second screen placed to its right, given as available areas.
    const QRect primary(0, 0, 1440, 870);
    const QRect second(1440, 0, 1920, 1050);
    struct Case {
        QRect frame;
        QList<QRect> screens;
        QRect expected; // empty: anywhere inside the primary area
    } cases[] = {
        {QRect(100, 80, 990, 625), {primary}, QRect(100, 80, 990, 625)},
        // Partly off the edge, its title strip still there: kept.
        {QRect(1300, 400, 990, 625), {primary}, QRect(1300, 400, 990, 625)},
        // On a second screen that is gone: centred on the primary one.
        {QRect(2000, 100, 990, 625), {primary}, QRect(225, 122, 990, 625)},
        {QRect(2000, 100, 990, 625), {primary, second}, QRect(2000, 100, 990, 625)},
        // Its title strip above the screen, and larger than it.
        {QRect(100, -900, 3000, 890), {primary}, QRect()},
    };
    // Worked example for the missing second screen: a 990x625 frame is centred in 1440x870 at
    // ((1440-990)/2, (870-625)/2), which is (225, 122.5) and lands on (225, 122).
    for (const Case& c : cases) {
        const QRect got = frameOnScreens(c.frame, c.screens, primary);
        // For the oversized frame only containment is checked, leaving its exact place open.
        if (c.expected.isEmpty())
            EXPECT_TRUE(primary.contains(got)) << got.x() << "," << got.y();
        else
            EXPECT_EQ(got, c.expected) << got.x() << "," << got.y();
    }
}
