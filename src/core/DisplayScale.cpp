/*
 * Converts dpi, twips and pixels, and picks the display class and login picture set from the
 * reference picture's width in twips.
 */
#include "DisplayScale.h"

#include <cmath>

namespace movari {

int referenceWidthTwips(double dpi) {
    // At 120 dpi: 1440 / 120 = 12 twips per pixel, times 5 gives 60, which is Enlarged.
    if (dpi <= 0)
        dpi = 96;
    // The system rounds to whole twips per pixel.
    return 5 * int(std::lround(1440.0 / dpi));
}

ScaleClass scaleClassForDpi(double dpi) {
    return referenceWidthTwips(dpi) > 60 ? ScaleClass::Standard : ScaleClass::Enlarged;
}

int loginPictureSet(int referenceWidth) {
    if (referenceWidth >= 75)
        return 0;
    if (referenceWidth >= 60)
        return 1;
    if (referenceWidth <= 50)
        return 2;
    return 0;
}

int twipsToPixels(int twips, double dpi) {
    return int(std::lround(twips * dpi / 1440.0));
}

int pixelsToTwips(int pixels, double dpi) {
    return int(std::lround(pixels * 1440.0 / dpi));
}

} // namespace movari
