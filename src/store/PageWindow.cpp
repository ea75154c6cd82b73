#include "store/PageWindow.h"

#include "store/StoreError.h"

namespace movari {

PageWindow PageWindow::of(qint64 num, qint64 pgsize) {
    if (num < 0)
        throw StoreError(QStringLiteral("negative row count"));
    PageWindow window;
    window.limit = num;
    if (pgsize > 1) {
        // Saturate instead of overflowing for absurd page numbers: past the end is empty.
        if (num > 0 && pgsize - 1 > std::numeric_limits<qint64>::max() / num)
            window.offset = std::numeric_limits<qint64>::max();
        else
            window.offset = num * (pgsize - 1);
    }
    return window;
}

} // namespace movari
