#pragma once

#include <QtGlobal>

#include <limits>

namespace movari {

// Page `pgsize` (from 1) of `num` rows as LIMIT and OFFSET: the rows that the
// id-list method selects, over the same order. A page of 1 or less is the
// first page.
struct PageWindow {
    qint64 limit = 0;
    qint64 offset = 0;

    // Throws StoreError for a negative row count, which no statement accepts.
    static PageWindow of(qint64 num, qint64 pgsize);
};

} // namespace movari
