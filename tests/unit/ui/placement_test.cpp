/* placement_test.cpp: centring arithmetic of the dialogs and of the notice's OK button. */
#include "ui/placement.h"

#include <gtest/gtest.h>

TEST(Placement, CentresAgainstWorkAreaRightAndBottomOnly) {
    const struct {
        const char *what;
        int width, height, areaRight, areaBottom;
        int x, y;
    } cases[] = {
        // A task bar at the left (60 pixels) or at the top (40 pixels) leaves the area's
        // right at 1024 and its bottom at 768: the window is centred on the whole screen,
        // x = 312 rather than 342 in 60..1024, y = 234 rather than 254 in 40..768.
        { "task bar at the left or top", 400, 300, 1024, 768, 312, 234 },
        { "odd difference truncates", 401, 301, 1024, 768, 311, 233 },
        // Negative differences truncate toward zero: -5 / 2 is -2, not -3.
        { "wider and taller than the area", 805, 609, 800, 600, -2, -4 },
        // Task bar of 40 pixels at the bottom: the area's bottom moves up to 728.
        { "task bar at the bottom", 400, 300, 1024, 728, 312, 214 },
    };
    for (const auto &c : cases) {
        int x = 12345, y = 12345;
        CentredOrigin(c.width, c.height, c.areaRight, c.areaBottom, &x, &y);
        EXPECT_EQ(c.x, x) << c.what;
        EXPECT_EQ(c.y, y) << c.what;
    }
}

TEST(Placement, OkButtonGoesToTheMiddleOneButtonHeightAboveItsOuterOffset) {
    const struct {
        const char *what;
        PlacementRect dialog, button;
        int x, y;
    } cases[] = {
        // 450 - 75 = 375, halved and truncated; 330 - 50 - 23.
        { "notice dialog", { 100, 50, 550, 420 }, { 250, 330, 325, 353 }, 187, 257 },
        // Only widths and offsets count, not where the dialog stands on the screen.
        { "same dialog moved left and up", { -20, -30, 430, 340 }, { 130, 250, 205, 273 }, 187,
          257 },
        { "even difference", { 0, 0, 400, 300 }, { 10, 200, 110, 230 }, 150, 170 },
    };
    for (const auto &c : cases) {
        int x = 12345, y = 12345;
        CentredButtonOrigin(&c.dialog, &c.button, &x, &y);
        EXPECT_EQ(c.x, x) << c.what;
        EXPECT_EQ(c.y, y) << c.what;
    }
}
