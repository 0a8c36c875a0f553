/*
 * Tests the main toolbar builder and the split view divider limits. The default item list includes
 * the info item only when asked, and every default item is allowed. The built items carry fixed
 * tags, tooltips and a placeholder, and the scan and stop buttons swap enabled state. The activity
 * indicator draws only while it animates. The status text is cut to fit its button at narrow
 * widths and shown whole at wide ones. The divider functions clamp positions to bounds derived
 * from the total size.
 */
#include <gtest/gtest.h>

#include "app/SVSplitViewLimits.h"
#include "app/SVToolbar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLayout>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

TEST(Toolbar, ItemsTagsAndScanStopState)
{
    // With the info item it is the fifth default identifier; without it, it does not appear at
    // all.
    EXPECT_EQ(toolbarDefaultItemIdentifiers(true).indexOf("Info Toolbar Item"), 4);
    EXPECT_FALSE(toolbarDefaultItemIdentifiers(false).contains("Info Toolbar Item"));
    for (const QString& id : toolbarDefaultItemIdentifiers(true))
        EXPECT_TRUE(toolbarAllowedItemIdentifiers().contains(id)) << id.toStdString();

    QMainWindow window;
    SVMainToolbar t = buildMainToolbar(window);
    ASSERT_TRUE(t.scanButton && t.stopButton && t.activityIndicator && t.infoButton && t.quickFilter && t.filterField);
    EXPECT_EQ(t.toolbar->objectName(), "Toolbar");
    EXPECT_EQ(t.scanButton->property("tag").toInt(), 1001);
    EXPECT_EQ(t.stopButton->property("tag").toInt(), 1002);
    EXPECT_EQ(t.quickFilter->property("tag").toInt(), 1004);
    EXPECT_EQ(t.filterField->property("tag").toInt(), 1005);
    EXPECT_EQ(t.infoButton->property("tag").toInt(), 1006);
    EXPECT_EQ(t.scanButton->toolTip(), "Start a scan");
    EXPECT_EQ(t.filterField->placeholderText(), "Filter");

    EXPECT_TRUE(t.scanButton->isEnabled());
    EXPECT_FALSE(t.stopButton->isEnabled());
    t.validateScanStopItems(true);
    EXPECT_FALSE(t.scanButton->isEnabled());
    EXPECT_TRUE(t.stopButton->isEnabled());

    // The window is shown so that grab() renders the indicator as it is drawn.
    window.show();
    // Blank means every pixel equals the top-left one, i.e. nothing but background was drawn.
    auto blank = [&] {
        const QImage image = t.activityIndicator->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return false;
        return true;
    };
    EXPECT_TRUE(blank());
    t.activityIndicator->startAnimation();
    EXPECT_TRUE(t.activityIndicator->isAnimating());
    EXPECT_FALSE(blank());
    t.activityIndicator->stopAnimation();
    EXPECT_TRUE(blank());

    const QString status = "wlan0: Scanning  |  Associated: a network with a very long name indeed, Ch 36, 80 MHz, 867 Mbps";
    t.setInfoText(status, "tip");
    // However long the status is, the text the button shows must fit inside the button's width.
    EXPECT_LE(t.infoButton->fontMetrics().horizontalAdvance(t.infoButton->text()), t.infoButton->width());
    EXPECT_TRUE(t.infoButton->text().startsWith("wlan0"));
    EXPECT_EQ(t.infoButton->toolTip(), "tip");

    // Set SKYVANE_TOOLBAR_PNG to look at the toolbar.
    const QString out = qEnvironmentVariable("SKYVANE_TOOLBAR_PNG");
    // Writes a PNG only when the variable is set; nothing is asserted on it.
    if (!out.isEmpty()) {
        t.activityIndicator->startAnimation();
        window.resize(1000, 80);
        t.toolbar->grab().save(out);
    }

    QMainWindow titled;
    // Passing false builds the toolbar without an info button, so the pointer is null.
    EXPECT_EQ(buildMainToolbar(titled, false).infoButton, nullptr);
}

TEST(Toolbar, TheStatusTakesTheRoomThereIs)
{
    QMainWindow window;
    SVMainToolbar t = buildMainToolbar(window);
    window.setCentralWidget(new QWidget);
    const QString status = "sim0 (simulated): Scanning  |  Associated: Harbour-Office-5G, Ch 36, 80 MHz, 867 Mbps";
    t.setInfoText(status);
    // Cut at the narrowest window, whole again once it is wide.
    enum Text { Any, Cut, Whole };
    struct Case {
        int width;
        Text text;
    } cases[] = {{990, Any}, {760, Cut}, {1600, Whole}};
    window.show();
    for (const Case& c : cases) {
        window.resize(c.width, 600);
        // Events are processed and both layouts activated, so the geometries reflect the new width
        // before they are measured.
        QCoreApplication::processEvents();
        window.layout()->activate();
        t.toolbar->layout()->activate();
        // Nothing but a small gap between the status and the quick filter.
        EXPECT_LT(t.quickFilter->geometry().left() - t.infoButton->geometry().right(), 24) << c.width;
        if (c.text != Any)
            EXPECT_EQ(t.infoButton->text() == status, c.text == Whole) << c.width;
        EXPECT_LE(t.infoButton->fontMetrics().horizontalAdvance(t.infoButton->text()), t.infoButton->width());
    }
}

TEST(SplitViewLimits, Dividers)
{
    // For a size of 800: 50 rises to 100, 300 is kept and 700 falls to 400.
    EXPECT_EQ(constrainHorizontalDivider(50, 800), 100);
    EXPECT_EQ(constrainHorizontalDivider(300, 800), 300);
    EXPECT_EQ(constrainHorizontalDivider(700, 800), 400);
    // For a size of 800: 80 rises to 125, 300 falls to 200, and 0 is kept at 0 rather than raised.
    EXPECT_EQ(constrainVerticalDivider(80, 800), 125);
    EXPECT_EQ(constrainVerticalDivider(300, 800), 200);
    EXPECT_EQ(constrainVerticalDivider(0, 800), 0);
}
