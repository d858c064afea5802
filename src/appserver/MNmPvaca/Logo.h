#pragma once

#include <QByteArray>

#include <cstdint>

namespace appserver::demo {

// A small company logo as the bytes of a BMP image (GN_EMPRE.BMP_REPO): a
// coloured badge with a ring, its colours and proportions taken from `seed`.
// Made pixel by pixel, so it needs no display or fonts.
QByteArray companyLogo(std::uint64_t seed);

}  // namespace appserver::demo
