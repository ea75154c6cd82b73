#pragma once

#include <QLineF>
#include <QPointF>

#include <optional>

namespace movari {

// The three lines of an arrow from start to tip: two barbs that each go back
// `length` along the shaft and length/2 to one side, and the shaft itself.
struct ArrowLines {
    QLineF leftBarb;
    QLineF rightBarb;
    QLineF shaft;
};

// No arrow for a start on (or within 1e-10 of) the tip.
std::optional<ArrowLines> arrowLines(QPointF start, QPointF tip, double length);

} // namespace movari
