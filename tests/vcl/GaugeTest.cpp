/*
 * Checks a gauge's limits and percentage text through its setters and getters, then its painting
 * by grabbing it into an image and reading single pixels.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "vcl/Gauge.h"

using namespace Qt::StringLiterals;

TEST(Gauge, StartsAsTheOriginalAndKeepsValuesInRange)
{
    vcl::Gauge gauge;
    EXPECT_EQ(gauge.minValue(), 0);
    EXPECT_EQ(gauge.maxValue(), 100);
    EXPECT_EQ(gauge.progress(), 0);
    EXPECT_TRUE(gauge.font().bold());
    EXPECT_EQ(gauge.font().pixelSize(), 11);

    struct Case {
        int min, max, progress;
        int shownProgress;
        QString text;
    };
    // The percentage is cut, not rounded: 2 of 3 gives 66%. It is measured from the minimum, so 15
    // between 10 and 20 is 50%, and an empty range gives 0% instead of dividing by zero.
    const Case cases[] = {
        {0, 0, 0, 0, u"0%"_s},    {0, 0, 5, 0, u"0%"_s},      {0, 4, 1, 1, u"25%"_s},
        {0, 3, 1, 1, u"33%"_s},   {0, 3, 2, 2, u"66%"_s},     {0, 150, 200, 150, u"100%"_s},
        {0, 150, -3, 0, u"0%"_s}, {10, 20, 15, 15, u"50%"_s}, {0, 7, 7, 7, u"100%"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " of " + std::to_string(c.max));
        vcl::Gauge g;
        g.setMaxValue(c.max);
        g.setMinValue(c.min);
        g.setProgress(c.progress);
        EXPECT_EQ(g.progress(), c.shownProgress);
        EXPECT_EQ(g.text(), c.text);
    }

    gauge.setMaxValue(40);
    gauge.setProgress(30);
    gauge.setMaxValue(20);  // a lower maximum pulls the progress down
    EXPECT_EQ(gauge.progress(), 20);
    gauge.setMaxValue(-5);  // and the minimum too
    EXPECT_EQ(gauge.minValue(), -5);
    EXPECT_EQ(gauge.progress(), -5);
}

TEST(Gauge, PaintsTheBarInItsColourUpToTheProgress)
{
    vcl::Gauge gauge;
    // One pixel of frame on each side leaves 200 of the 202.
    gauge.resize(202, 14);
    gauge.setForeColor(QColor(0, 255, 0));
    gauge.setBackColor(Qt::white);
    gauge.setMaxValue(4);
    gauge.setProgress(1);  // a quarter of the 200 pixels inside the frame

    const QImage image = gauge.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 7), QColor(0, 255, 0));
    // A quarter of 200 is 50, so the bar covers pixels 1 to 50 and 51 is the first one of the
    // background.
    EXPECT_EQ(image.pixelColor(50, 2), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(51, 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(190, 7), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(0, 7), QColor(0, 255, 0));  // the frame is not bar

    gauge.setForeColor(QColor(255, 0, 0));
    gauge.setProgress(4);
    const QImage full = gauge.grab().toImage();
    EXPECT_EQ(full.pixelColor(190, 7), QColor(255, 0, 0));
}

TEST(Gauge, WritesThePercentageInTheMiddle)
{
    vcl::Gauge gauge;
    gauge.resize(202, 20);
    gauge.setBackColor(Qt::white);
    // Without progress there is no bar, so inside the frame only the text can differ from white.
    gauge.setProgress(0);
    // Each call grabs the gauge anew and skips the outermost pixel on every side, where the frame
    // is.
    auto textPixels = [&gauge] {
        const QImage image = gauge.grab().toImage();
        int dark = 0;
        for (int y = 1; y < image.height() - 1; ++y) {
            for (int x = 1; x < image.width() - 1; ++x)
                dark += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        }
        return dark;
    };
    const int withText = textPixels();
    gauge.setShowText(false);
    EXPECT_GT(withText, 0);
    EXPECT_EQ(textPixels(), 0);
}
