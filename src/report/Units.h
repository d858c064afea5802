#pragma once

namespace report {

// The layout works in pixels of a 96-dpi page, the unit in which templates
// give font sizes; centimetres (object positions) and millimetres (paper and
// margins) are converted once, when a template is laid out. Painting scales
// these pixels to the device, so one layout serves screen, PDF and printer.
inline constexpr double kPixelsPerInch = 96.0;
inline constexpr double kPixelsPerCm = kPixelsPerInch / 2.54;

constexpr double fromCm(double cm)
{
    return cm * kPixelsPerCm;
}

constexpr double fromMm(double mm)
{
    return mm * kPixelsPerCm / 10.0;
}

}  // namespace report
