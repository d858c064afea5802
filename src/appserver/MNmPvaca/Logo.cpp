/*
 * Paints a small BMP from a seeded generator: a plain background, a ring in the left square and a
 * horizontal band to its right. Colours are drawn first, then the measures, and each pixel is then
 * decided on its own.
 */
#include "appserver/MNmPvaca/Logo.h"

#include <QBuffer>
#include <QImage>

#include "appserver/MNmPvaca/Prng.h"

namespace appserver::demo {
namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 60;

QRgb randomColour(SplitMix64& random)
{
    return qRgb(random.between(20, 235), random.between(20, 235), random.between(20, 235));
}

}  // namespace

QByteArray companyLogo(std::uint64_t seed)
{
    // Each draw advances the generator, so one added or moved changes the later values for the
    // same seed.
    SplitMix64 random(seed);
    const QRgb background = randomColour(random);
    const QRgb ring = randomColour(random);
    const QRgb band = randomColour(random);
    const int radius = random.between(18, 26);
    const int thickness = random.between(4, 8);
    // At most 44, so the 8 rows of the band end by row 51.
    const int bandTop = random.between(8, kHeight - 16);

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const int cx = kHeight / 2;
    const int cy = kHeight / 2;
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Squared distances need no root: radius 20 and thickness 5 accept 225 to 400.
            const bool onRing =
                d2 <= radius * radius && d2 >= (radius - thickness) * (radius - thickness);
            const bool onBand = x > kHeight && y >= bandTop && y < bandTop + 8;
            line[x] = onRing ? ring : onBand ? band : background;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

}  // namespace appserver::demo
