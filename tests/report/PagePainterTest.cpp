// Pages painted on an image, where every pixel can be checked.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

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
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

TEST(PagePainter, CopiesOfOneUnderlinedTextKeepAnUnderlineEach)
{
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
    EXPECT_EQ(darkPixels(image, 120, 240), 0);
}

}  // namespace
