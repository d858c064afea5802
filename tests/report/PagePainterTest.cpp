// Pages painted on an image, where every pixel can be checked.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <vector>

#include "report/Document.h"
#include "report/PagePainter.h"

namespace {

using namespace Qt::StringLiterals;

// Dark pixels in the columns [from, to) of the image.
int darkPixels(const QImage& image, int from, int to)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = from; x < to; ++x) {
            // The grey value weighs the three channels, so pure yellow comes to about 215 and
            // counts as light. A yellow fill therefore adds no dark pixels.
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

// The image of a sheet of about 380 x 75 pixels holding `items`.
QImage painted(std::vector<report::PageItem> items)
{
    const report::Document document(u"Pintada"_s, {100.0, 20.0}, {},
                                    {report::DocumentPage{std::move(items)}});
    QImage image(document.sheetSize().toSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it needs a known background before anything is
    // counted.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The target has the sheet's own size, so items are painted at scale 1 and one placed at 100
    // is found from column 100 on.
    report::paintPage(document, 0, painter, QRectF(QPointF(), document.sheetSize()));
    // Ends the painting before the image is handed out, so no painter is still active on it.
    painter.end();
    return image;
}

// Builds a text whose box is 90 wide and also serves as its clip. Texts placed 100 apart thus keep
// a gap of 10 columns, and none can spill into the columns counted for its neighbour.
report::TextItem textAt(double left, const QString& text, const report::FontSpec& font)
{
    const QRectF box(left, 10.0, 90.0, 40.0);
    return report::TextItem{
        .box = box,
        .clip = box,
        .textOrigin = box.topLeft(),
        .text = std::make_shared<const report::TextBlock>(report::plainRichText(text), font,
                                                          Qt::AlignLeft, box.width(), false)};
}

// Pixels in the columns [from, to) whose colour is near `color`.
int pixelsNear(const QImage& image, int from, int to, const QColor& color)
{
    int near = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = from; x < to; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Adds up the differences of the three channels and accepts less than 60. A
            // half-blended edge of red on white, about (255, 128, 128), is some 254 away from red
            // and is not counted, so the counts come from the solid parts of the strokes.
            near += std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                                std::abs(pixel.blue() - color.blue()) <
                            60
                        ? 1
                        : 0;
        }
    }
    return near;
}

// Colours and weights alternate so that a pen or font carried over from one text to the next shows
// up as the wrong colour or stroke width in that text's columns.
TEST(PagePainter, TextsDrawnTogetherKeepEachOnesFontAndColour)
{
    const report::FontSpec red{.family = u"DejaVu Sans"_s, .pixelSize = 20, .color = Qt::red};
    report::FontSpec boldRed = red;
    boldRed.bold = true;
    report::FontSpec blue = red;
    blue.color = Qt::blue;
    // Red, blue and bold red interleaved, as a page's texts come.
    const QImage image = painted({textAt(0.0, u"WWW"_s, red), textAt(100.0, u"WWW"_s, blue),
                                  textAt(200.0, u"WWW"_s, boldRed), textAt(300.0, u"MMM"_s, red)});

    // The red texts start at these columns; the one at 100 is blue and is checked the other way
    // round below.
    for (const int left : {0, 200, 300}) {
        SCOPED_TRACE(left);
        EXPECT_GT(pixelsNear(image, left, left + 90, Qt::red), 20);
        EXPECT_EQ(pixelsNear(image, left, left + 90, Qt::blue), 0);
    }
    EXPECT_GT(pixelsNear(image, 100, 190, Qt::blue), 20);
    EXPECT_EQ(pixelsNear(image, 100, 190, Qt::red), 0);
    // The bold copy is drawn in its own, heavier font.
    EXPECT_GT(pixelsNear(image, 200, 290, Qt::red), pixelsNear(image, 0, 90, Qt::red) * 5 / 4);
}

TEST(PagePainter, AFillAfterTextsStillCoversThem)
{
    const report::FontSpec font{.family = u"DejaVu Sans"_s, .pixelSize = 20};
    report::TextItem cover = textAt(0.0, u"X"_s, font);
    // Covers the first two texts, which end at 90 and 190, and leaves the third at 200 free. The
    // text origin stays where textAt put it.
    cover.box = cover.clip = QRectF(0.0, 0.0, 190.0, 100.0);
    cover.fill = Qt::yellow;
    // Items are painted in list order: the cover must hide the two texts before it and leave alone
    // the one after it.
    const QImage image = painted({textAt(0.0, u"WWW"_s, font), textAt(100.0, u"WWW"_s, font), cover,
                                  textAt(200.0, u"WWW"_s, font)});

    // Starts at column 30 because the cover's own "X", drawn over its fill at the left edge, is
    // dark too.
    EXPECT_EQ(darkPixels(image, 30, 190), 0);
    EXPECT_GT(darkPixels(image, 200, 290), 0);
}

TEST(PagePainter, FillsInARowEachKeepTheirRectangleAndColour)
{
    // The text is empty, so the fill alone colours the box.
    const auto fillAt = [](double left, const QColor& color) {
        const QRectF box(left, 10.0, 40.0, 40.0);
        return report::TextItem{
            .box = box,
            .clip = box,
            .textOrigin = box.topLeft(),
            .text = std::make_shared<const report::TextBlock>(
                report::RichText{}, report::FontSpec{}, Qt::AlignLeft, 40.0, false),
            .fill = color};
    };
    const report::FontSpec font{.family = u"DejaVu Sans"_s, .pixelSize = 20};
    const QImage image =
        painted({fillAt(0.0, Qt::yellow), fillAt(50.0, Qt::yellow), fillAt(100.0, Qt::blue),
                 fillAt(150.0, Qt::yellow), textAt(200.0, u"WWW"_s, font)});

    const struct {
        int left;
        QColor color;
    } cases[] = {{0, Qt::yellow}, {50, Qt::yellow}, {100, Qt::blue}, {150, Qt::yellow}};
    for (const auto& filled : cases) {
        SCOPED_TRACE(filled.left);
        // Leaves out 2 columns at each side. What remains is 36 columns by the box's 40 rows, 1440
        // pixels, and each must have the colour.
        EXPECT_EQ(pixelsNear(image, filled.left + 2, filled.left + 38, filled.color), 36 * 40);
    }
    // These columns lie between two yellow boxes. Joining neighbours of one colour into a single
    // rectangle would turn them yellow.
    EXPECT_EQ(pixelsNear(image, 42, 48, Qt::white), 6 * image.height());
    // The text after them is drawn with its pen, not with their brush.
    EXPECT_GT(darkPixels(image, 200, 290), 20);
    EXPECT_EQ(pixelsNear(image, 200, 290, Qt::yellow), 0);
}

TEST(PagePainter, CopiesOfOneUnderlinedTextKeepAnUnderlineEach)
{
    // Both items point to this one block, so whatever is kept for drawing it must work at two
    // positions.
    const auto block = std::make_shared<const report::TextBlock>(
        report::plainRichText(u"abc"_s),
        report::FontSpec{.family = u"Arial"_s, .pixelSize = 20, .underline = true}, Qt::AlignLeft,
        100.0, false);
    const auto copyAt = [&](double left) {
        const QRectF box(left, 10.0, 100.0, 40.0);
        return report::TextItem{
            .box = box, .clip = box, .textOrigin = box.topLeft(), .text = block};
    };
    const report::Document document(u"Subrayado"_s, {100.0, 20.0}, {},
                                    {report::DocumentPage{{copyAt(10.0), copyAt(250.0)}}});
    QImage image(document.sheetSize().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    report::paintPage(document, 0, painter, QRectF(QPointF(), document.sheetSize()));
    painter.end();

    EXPECT_GT(darkPixels(image, 10, 60), 0);
    EXPECT_GT(darkPixels(image, 250, 300), 0);
    // The copies' boxes end at 110 and start at 250. A single underline stretched from one copy to
    // the other would darken the columns between them.
    EXPECT_EQ(darkPixels(image, 120, 240), 0);
}

}  // namespace
