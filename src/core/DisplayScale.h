#pragma once

namespace movari {

// The two display classes: the width in twips of a 5x5-pixel picture is 75 at
// 96 dpi, 60 at 120 dpi and 50 at 144 dpi; above 60 is standard.
enum class ScaleClass { Standard, Enlarged };

// Width in twips of the 5-pixel reference picture at the given dots per inch.
int referenceWidthTwips(double dpi);
ScaleClass scaleClassForDpi(double dpi);

// Which drawn set the login window uses: 0 standard (>= 75), 1 for 60..74,
// 2 for 50 and less; between 50 and 60 the standard set stays.
int loginPictureSet(int referenceWidth);

// Twips and pixels at the given dots per inch (1440 twips to the inch).
int twipsToPixels(int twips, double dpi);
int pixelsToTwips(int pixels, double dpi);

} // namespace movari
