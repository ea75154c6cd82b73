#pragma once

#include <QString>

namespace movari {

// A LIKE pattern that finds a typed text anywhere, literally: "%", "_" and the
// escape character in the text match only themselves. Use with ESCAPE '\'.
class LikePattern {
public:
    static QString contains(const QString& text);
};

} // namespace movari
