#pragma once

#include <QString>

namespace movari {

// Text the console page hands over for a client window (tip, notice cards,
// conversation panel rows, balloons, pop-ups): the page often sends it with
// its own markup, and the agent must see only the words.
namespace pagetext {

// The words without the markup: everything before the first "color:#" goes,
// then everything up to and including the first ">", then everything from the
// first "</span>" on; then each remaining "<...>" is removed. A step whose
// marker is missing is skipped, so plain text stays as it is.
QString clean(const QString& pageText);

// A cleaned text followed by a cleaned part in brackets: "李女士(北京)".
// An empty or blank part leaves no brackets behind: "李女士".
QString withPart(const QString& text, const QString& part);

// The cleaned text, cut to chars characters: a longer one keeps chars - 1
// and ends in "..".
QString shortened(const QString& pageText, int chars);

} // namespace pagetext

} // namespace movari
