#pragma once

namespace movari {

class Database;

// The tables, columns and indexes of the local database. apply() creates what
// is missing: whole tables, and columns of an existing table (ALTER TABLE ADD
// COLUMN), so a file made by an older client keeps its rows.
class Schema {
public:
    // Stamped into the file (user_version) once every table, column and index exists.
    // 2: the online-visitor list index covers the activity time and state.
    static constexpr int Version = 2;

    static void apply(Database& db);
};

} // namespace movari
