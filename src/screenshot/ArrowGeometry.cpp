/*
 * Computes the shaft and the two barb lines of an arrow, all ending at the tip.
 */
#include "screenshot/ArrowGeometry.h"

#include <cmath>

namespace movari {

std::optional<ArrowLines> arrowLines(QPointF start, QPointF tip, double length) {
    const double dx = start.x() - tip.x();
    const double dy = start.y() - tip.y();
    const double distance = std::hypot(dx, dy);
    if (distance <= 1e-10)
        return std::nullopt;
    // Unit vector from the tip back to the start.
    const double ux = dx / distance;
    const double uy = dy / distance;
    // Each barb ends length back along the unit vector and length/2 across it: start (0,0), tip
    // (20,0) and length 10 give barb ends (10,5) and (10,-5).
    const QPointF first(tip.x() + length * (ux + uy / 2), tip.y() + length * (uy - ux / 2));
    const QPointF second(tip.x() + length * (ux - uy / 2), tip.y() + length * (uy + ux / 2));
    return ArrowLines{QLineF(first, tip), QLineF(second, tip), QLineF(start, tip)};
}

} // namespace movari
