#include "store/Schema.h"

#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreError.h"

#include <QSet>
#include <QString>

#include <string>
#include <vector>

namespace movari {

namespace {

struct Column {
    const char* name;
    const char* definition; // type and default, as for ADD COLUMN
};

struct Table {
    const char* name;
    const char* key; // a leading row-id column, or nullptr
    std::vector<Column> columns;
};

// Date-time columns hold "YYYY-MM-DD HH:MM:SS" text (see DateTimeText).
const std::vector<Table>& tables() {
    static const std::vector<Table> all = {
        {"WxMyFg",
         nullptr,
         {{"Fid", "INTEGER"},
          {"Fuserid", "TEXT"},
          {"Fn", "TEXT"},
          {"Fstyle_name", "TEXT"},
          {"FWxCode", "TEXT"},
          {"FWxAppId", "TEXT"},
          {"FWxAppSecret", "TEXT"},
          {"FMVServer", "TEXT"},
          {"FWxZh", "TEXT"},
          {"MI", "INTEGER"}}},
        {"WxMyFenSi",
         "FSid",
         {{"FSuserid", "TEXT"},
          {"FSBgFg", "TEXT"},
          {"FSopenid", "TEXT"},
          {"FSnickname", "TEXT"},
          {"FSsex", "INTEGER"},
          {"FScity", "TEXT"},
          {"FSprovince", "TEXT"},
          {"FScountry", "TEXT"},
          {"FSheadimgurl", "TEXT"},
          {"FSsubscribe_time", "TEXT"},
          {"FSunionid", "TEXT"},
          {"FSremark", "TEXT"},
          {"FSgroupid", "TEXT"},
          {"FSmvkf", "INTEGER"},
          {"FStypes", "INTEGER DEFAULT 0"},
          {"FSdhtime", "TEXT"},
          {"FSLMsgState", "INTEGER DEFAULT 0"},
          {"MI", "INTEGER"}}},
        {"WxMyChats",
         "cid",
         {{"userid", "TEXT"},
          {"BgFg", "TEXT"},
          {"openid", "TEXT"},
          {"content", "TEXT"},
          {"addtime", "TEXT"},
          {"MI", "INTEGER"}}},
        {"WbTalker",
         nullptr,
         {{"a", "INTEGER"},
          {"b", "INTEGER"},
          {"c", "TEXT"},
          {"d", "TEXT"},
          {"e", "INTEGER"},
          {"f", "TEXT"},
          {"g", "TEXT"},
          {"j", "INTEGER DEFAULT 0"},
          {"WbFk_q", "TEXT"},
          {"WbFk_a", "INTEGER DEFAULT 0"},
          {"MC", "TEXT"},
          {"MI", "INTEGER"}}},
        {"WbFk",
         nullptr,
         {{"a", "INTEGER"},
          {"b", "TEXT"},
          {"c", "TEXT"},
          {"d", "TEXT"},
          {"e", "TEXT"},
          {"f", "TEXT"},
          {"g", "TEXT"},
          {"h", "TEXT"},
          {"j", "TEXT"},
          {"k", "TEXT"},
          {"o", "TEXT"},
          {"p", "TEXT"},
          {"q", "TEXT"},
          {"r", "INTEGER"},
          {"s", "INTEGER"},
          {"t", "TEXT"},
          {"MC", "TEXT"},
          {"MI", "INTEGER"}}},
        {"WbFkChats",
         nullptr,
         {{"FCa", "NUMERIC"},
          {"FCb", "TEXT"},
          {"FCc", "TEXT"},
          {"FCd", "TEXT"},
          {"FCe", "TEXT"},
          {"FCf", "TEXT"},
          {"FCg", "TEXT"},
          {"FCh", "TEXT"},
          {"MC", "TEXT"},
          {"MI", "INTEGER"}}},
        {"WbTel",
         nullptr,
         {{"a", "INTEGER"},
          {"b", "TEXT"},
          {"c", "INTEGER"},
          {"d", "INTEGER"},
          {"e", "TEXT"},
          {"MC", "TEXT"},
          {"MI", "INTEGER"}}},
    };
    return all;
}

// Indexes for the list, search and lookup statements of the record classes.
const char* const indexes[] = {
    "CREATE INDEX IF NOT EXISTS WxMyFg_owner ON WxMyFg(Fuserid, Fn, MI)",
    "CREATE INDEX IF NOT EXISTS WxMyFenSi_follower ON WxMyFenSi(FSuserid, FSBgFg, FSopenid, MI)",
    "CREATE INDEX IF NOT EXISTS WxMyFenSi_list ON WxMyFenSi(FSuserid, MI, FStypes, FSdhtime, FSsubscribe_time)",
    "CREATE INDEX IF NOT EXISTS WxMyFenSi_openid ON WxMyFenSi(FSopenid, MI)",
    "CREATE INDEX IF NOT EXISTS WxMyChats_day ON WxMyChats(userid, BgFg, openid, MI, addtime)",
    "CREATE INDEX IF NOT EXISTS WxMyChats_owner ON WxMyChats(userid, MI)",
    "CREATE INDEX IF NOT EXISTS WbTalker_list ON WbTalker(MC, MI, g, a)",
    "CREATE INDEX IF NOT EXISTS WbTalker_id ON WbTalker(MC, MI, a)",
    "CREATE INDEX IF NOT EXISTS WbTalker_number ON WbTalker(MC, MI, c)",
    "CREATE INDEX IF NOT EXISTS WbFk_id ON WbFk(MC, MI, a)",
    "CREATE INDEX IF NOT EXISTS WbFk_number ON WbFk(MC, MI, d)",
    // The online list walks this index in q order and tests each visitor's
    // activity time and state on the index entry, without reading the row.
    "CREATE INDEX IF NOT EXISTS WbFk_active ON WbFk(MC, MI, q, a, p, j, c)",
    "CREATE INDEX IF NOT EXISTS WbFkChats_day ON WbFkChats(MC, MI, FCc, FCh)",
    "CREATE INDEX IF NOT EXISTS WbTel_id ON WbTel(MC, MI, a)",
};

// Indexes of older versions that later ones replace.
const char* const obsoleteIndexes[] = {
    "DROP INDEX IF EXISTS WbFk_list",
};

QSet<QString> existingColumns(Database& db, const char* table) {
    QSet<QString> names;
    Statement info(db, std::string("PRAGMA table_info(") + table + ")");
    while (info.next())
        names.insert(info.text(1).toLower());
    return names;
}

} // namespace

namespace {

bool isCurrent(Database& db) {
    Statement version(db, "PRAGMA user_version");
    return version.next() && version.text(0).toInt() == Schema::Version;
}

void create(Database& db) {
    for (const Table& table : tables()) {
        std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + table.name + "(";
        if (table.key)
            create += std::string(table.key) + " INTEGER PRIMARY KEY AUTOINCREMENT, ";
        for (size_t i = 0; i < table.columns.size(); ++i) {
            if (i > 0)
                create += ", ";
            create += std::string(table.columns[i].name) + " " + table.columns[i].definition;
        }
        create += ")";
        db.execute(create.c_str());

        const QSet<QString> present = existingColumns(db, table.name);
        for (const Column& column : table.columns) {
            if (present.contains(QString::fromLatin1(column.name).toLower()))
                continue;
            const std::string alter =
                std::string("ALTER TABLE ") + table.name + " ADD COLUMN " + column.name + " " + column.definition;
            db.execute(alter.c_str());
        }
    }
    for (const char* index : obsoleteIndexes)
        db.execute(index);
    for (const char* index : indexes)
        db.execute(index);
    db.execute(("PRAGMA user_version=" + std::to_string(Schema::Version)).c_str());
}

} // namespace

void Schema::apply(Database& db) {
    // A file already brought to this schema is left alone: workers open a
    // connection per request, and the checks cost more than most requests.
    if (isCurrent(db))
        return;
    // The write-ahead journal is a property of the file: set once, kept by every
    // later connection (and it cannot change inside a transaction).
    db.execute("PRAGMA journal_mode=WAL");
    // Another connection may be doing the same: one at a time, checked again inside.
    db.execute("BEGIN IMMEDIATE");
    try {
        if (!isCurrent(db))
            create(db);
        db.execute("COMMIT");
    } catch (const StoreError& error) {
        logStoreFailure("schema not brought up to date", error);
        try {
            db.execute("ROLLBACK");
        } catch (const StoreError& rollbackError) {
            logStoreFailure("schema change not rolled back", rollbackError);
        }
        throw;
    }
}

} // namespace movari
