/*
 * Brings an account's stored follower rows in line with a full follower list and batches the
 * resulting writes in one transaction. matchFollowers first reads every matching row, then opens a
 * WriteBatch and updates only the rows whose FStypes disagree with the list. It then collects the
 * listed ids that had no row. The batch commits when the try block ends, before the new ids are
 * gathered.
 */
#include "remote/FollowerMatch.h"

#include "store/Database.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <vector>

namespace movari {

WriteBatch::WriteBatch(Database& db) : m_db(db) {
    // A transaction is begun only when the connection is in autocommit mode. Inside an existing
    // transaction the batch does nothing and the writes join the outer one. If BEGIN fails, m_open
    // stays false.
    if (db.handle() && sqlite3_get_autocommit(db.handle())) {
        try {
            db.execute("BEGIN IMMEDIATE");
            m_open = true;
        } catch (const StoreError&) {
        }
    }
}

WriteBatch::~WriteBatch() {
    if (!m_open)
        return;
    // A failed commit is rolled back. Every error is swallowed because this runs in a destructor.
    try {
        m_db.execute("COMMIT");
    } catch (const StoreError&) {
        try {
            m_db.execute("ROLLBACK");
        } catch (const StoreError&) {
        }
    }
}

QStringList matchFollowers(Database& db, const QString& userid, const QString& n, const QString& Iid,
                           const QStringList& openids) {
    QSet<QString> listed(openids.cbegin(), openids.cend());
    QSet<QString> stored;
    try {
        struct Row {
            QString openid;
            bool unsubscribed;
            QString mi;
        };
        std::vector<Row> rows;
        {
            Statement select(db, "select FSopenid,FStypes,MI from WxMyFenSi where FSuserid=? and FSBgFg=? and MI=?");
            select.bind(userid).bind(n).bind(RequestMembers::toNumber(Iid));
            while (select.next())
                rows.push_back({select.text(0), select.text(1) == QLatin1String("1"), select.text(2)});
        }
        stored.reserve(qsizetype(rows.size()));
        WriteBatch batch(db);
        for (const Row& row : rows) {
            stored.insert(row.openid);
            const bool following = listed.contains(row.openid);
            // For example, an id that is listed on a row whose unsubscribed flag is false needs no
            // write. Only listed-but-unsubscribed rows and unlisted-but-following rows are
            // updated.
            if (following != row.unsubscribed)
                continue; // already marked as it should be
            // A failed update is skipped so the remaining rows are still written.
            try {
                Statement update(db, following ? "update WxMyFenSi set FStypes=0 where FSuserid=? and FSBgFg=? and "
                                                 "FSopenid=? and MI=?"
                                               : "update WxMyFenSi set FStypes=1 where FSuserid=? and FSBgFg=? and "
                                                 "FSopenid=? and MI=?");
                update.bind(userid).bind(n).bind(row.openid).bind(RequestMembers::toNumber(row.mi)).run();
            } catch (const StoreError&) {
            }
        }
    } catch (const StoreError&) {
    }
    QStringList fresh;
    for (const QString& id : openids) {
        // Empty ids are dropped. Putting each returned id into stored keeps a duplicate in the
        // list from being returned twice.
        if (id.isEmpty() || stored.contains(id))
            continue;
        stored.insert(id); // each new id once
        fresh.append(id);
    }
    return fresh;
}

} // namespace movari
