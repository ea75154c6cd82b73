#pragma once

#include <QString>

namespace movari {

// The family fontconfig chooses for Simplified Chinese sans-serif text, or an
// empty string when it has none that covers the language.
QString simplifiedChineseFamily();

// The client's windows are written in Simplified Chinese. Without a Chinese
// locale, fontconfig's first choice for Han characters is usually a Japanese
// face (other glyph forms for some characters). This puts the Simplified
// Chinese family right after the application font's own family, so Latin text
// keeps its face and Han text takes the same face the console's pages use
// (which also shares that font's pages with the renderer). Call once, after
// the QApplication exists.
void preferSimplifiedChineseFaces();

} // namespace movari
