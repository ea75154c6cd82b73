/*
 * Imitates the public platform's user list, user info, batch user info and media upload endpoints
 * for a set of accounts, each with followers and an issued token. handle maps the path to an
 * endpoint, counts it and returns any scripted reply. Otherwise it checks the access_token through
 * accountFor before building the answer. Followers keep insertion order in openids, with index
 * mapping each openid to its position; paging, profile numbering and lookups all depend on the two
 * agreeing. handle holds m_mutex through the endpoint helpers.
 */
#include "standins/WeChatStandin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace movari::standins {

namespace {

StandinReply errorReply(int code, const char* message) {
    // The message is inserted without escaping, so it must not contain quotes or backslashes.
    return StandinReply::json(QByteArray("{\"errcode\":") + QByteArray::number(code) + ",\"errmsg\":\"" + message +
                              "\"}");
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

void WeChatStandin::setToken(const QString& account, const QString& token) {
    QMutexLocker lock(&m_mutex);
    // Setting a token also clears any expiry. The old token stays in m_tokenOwner but no longer
    // equals a.token, so accountFor rejects it with 40001.
    Account& a = m_accounts[account];
    a.token = token;
    a.expired = false;
    m_tokenOwner.insert(token, account);
}

QString WeChatStandin::issueToken(const QString& account) {
    QString token;
    {
        QMutexLocker lock(&m_mutex);
        // One counter serves all accounts, e.g. the first two tokens issued could be "TOKEN-gh1-1"
        // and "TOKEN-gh2-2".
        token = QStringLiteral("TOKEN-%1-%2").arg(account).arg(++m_issued);
    }
    // The lock is released first because setToken takes the same non-recursive mutex.
    setToken(account, token);
    return token;
}

QString WeChatStandin::currentToken(const QString& account) const {
    QMutexLocker lock(&m_mutex);
    // An unknown account yields an empty token and is not added.
    return m_accounts.value(account).token;
}

void WeChatStandin::expireToken(const QString& account) {
    QMutexLocker lock(&m_mutex);
    // operator[] creates the account if it is unknown, so expiring an unknown account adds an
    // empty entry.
    m_accounts[account].expired = true;
}

void WeChatStandin::addFollowers(const QString& account, int count, const QString& prefix) {
    QMutexLocker lock(&m_mutex);
    Account& a = m_accounts[account];
    a.openids.reserve(a.openids.size() + count);
    // Openids are the prefix plus 1 to count, e.g. prefix "o" and count 3 give "o1", "o2", "o3".
    // Ids already present are skipped, so repeating the call adds nothing.
    for (int i = 1; i <= count; ++i) {
        const QString openid = prefix + QString::number(i);
        if (a.index.contains(openid))
            continue;
        a.index.insert(openid, a.openids.size());
        a.openids.append(openid);
    }
}

void WeChatStandin::addFollower(const QString& account, const QString& openid, const QString& nickname) {
    QMutexLocker lock(&m_mutex);
    Account& a = m_accounts[account];
    if (!a.index.contains(openid)) {
        a.index.insert(openid, a.openids.size());
        a.openids.append(openid);
    }
    // The nickname replaces any earlier one, even when the openid was already a follower.
    a.nicknames.insert(openid, nickname);
}

void WeChatStandin::removeFollower(const QString& account, const QString& openid) {
    QMutexLocker lock(&m_mutex);
    Account& a = m_accounts[account];
    if (!a.index.contains(openid))
        return;
    // Removal shifts every later position, so the whole index is rebuilt from openids.
    a.openids.removeAll(openid);
    a.index.clear();
    for (qsizetype i = 0; i < a.openids.size(); ++i)
        a.index.insert(a.openids.at(i), i);
}

QStringList WeChatStandin::followers(const QString& account) const {
    QMutexLocker lock(&m_mutex);
    return m_accounts.value(account).openids;
}

void WeChatStandin::script(const QString& endpoint, const StandinReply& reply, int times) {
    QMutexLocker lock(&m_mutex);
    m_scripted.add(endpoint, reply, times);
}

int WeChatStandin::count(const QString& endpoint) const {
    QMutexLocker lock(&m_mutex);
    return m_counts.value(endpoint);
}

int WeChatStandin::largestBatch() const {
    QMutexLocker lock(&m_mutex);
    return m_largestBatch;
}

QList<QByteArray> WeChatStandin::uploads() const {
    QMutexLocker lock(&m_mutex);
    return m_uploads;
}

StandinReply WeChatStandin::handle(const RecordedRequest& request) {
    const QString path = request.path();
    QString endpoint;
    // Each endpoint name is matched as a suffix after "/cgi-bin/"; the first match wins.
    for (const QString& e : {BatchGet, UserInfo, UserGet, MediaUpload}) {
        if (path.endsWith(QStringLiteral("/cgi-bin/") + e)) {
            endpoint = e;
            break;
        }
    }
    if (endpoint.isEmpty())
        return StandinReply::notFound();

    QMutexLocker lock(&m_mutex);
    ++m_counts[endpoint];
    // Scripted replies bypass the token check and are still counted above.
    if (auto scripted = m_scripted.take(endpoint))
        return *scripted;
    if (endpoint == UserGet)
        return userGet(request);
    if (endpoint == BatchGet)
        return batchGet(request);
    if (endpoint == UserInfo)
        return userInfo(request);
    // Only MediaUpload can remain at this point.
    return mediaUpload(request);
}

// Called with m_mutex held. Checks run in order: an empty token gives 41001, an unknown or
// superseded token 40001, an expired one 42001. The returned pointer is used only while the lock
// is still held.
WeChatStandin::Account* WeChatStandin::accountFor(const QString& token, StandinReply& error) {
    if (token.isEmpty()) {
        error = errorReply(41001, "access_token missing");
        return nullptr;
    }
    const auto owner = m_tokenOwner.constFind(token);
    if (owner == m_tokenOwner.constEnd()) {
        error = errorReply(40001, "invalid credential, access_token is invalid or not latest");
        return nullptr;
    }
    // A token replaced by setToken still maps to its account, so the comparison below is what
    // rejects superseded tokens.
    Account& a = m_accounts[*owner];
    if (a.token != token) {
        error = errorReply(40001, "invalid credential, access_token is invalid or not latest");
        return nullptr;
    }
    if (a.expired) {
        error = errorReply(42001, "access_token expired");
        return nullptr;
    }
    return &a;
}

QByteArray WeChatStandin::profileJson(const Account& account, const QString& openid) const {
    // A non-follower gets only subscribe 0 and its openid, so batchGet still returns one entry per
    // requested id.
    if (!account.index.contains(openid))
        return compact(QJsonObject{{QStringLiteral("subscribe"), 0}, {QStringLiteral("openid"), openid}});
    // Profile fields are derived from the 1-based position, e.g. the third follower gets n = 3,
    // default nickname "粉丝3", sex 3 % 3 = 0 and subscribe_time 1462500003.
    const qsizetype n = account.index.value(openid) + 1;
    const QString nickname = account.nicknames.value(openid, QStringLiteral("粉丝%1").arg(n));
    QJsonObject o{
        {QStringLiteral("subscribe"), 1},
        {QStringLiteral("openid"), openid},
        {QStringLiteral("nickname"), nickname},
        {QStringLiteral("sex"), int(n % 3)},
        {QStringLiteral("language"), QStringLiteral("zh_CN")},
        {QStringLiteral("city"), QStringLiteral("广州")},
        {QStringLiteral("province"), QStringLiteral("广东")},
        {QStringLiteral("country"), QStringLiteral("中国")},
        {QStringLiteral("headimgurl"), QString(QStringLiteral("http://127.0.0.1/head/") + openid)},
        {QStringLiteral("subscribe_time"), 1462500000 + n},
        {QStringLiteral("remark"), QString()},
        {QStringLiteral("groupid"), 0},
    };
    return compact(o);
}

StandinReply WeChatStandin::userGet(const RecordedRequest& request) {
    StandinReply error;
    Account* a = accountFor(request.query(QStringLiteral("access_token")), error);
    if (!a)
        return error;
    // A page starts right after next_openid's position; an openid that is not a follower gives
    // 40003.
    const QString next = request.query(QStringLiteral("next_openid"));
    qsizetype start = 0;
    if (!next.isEmpty()) {
        const auto it = a->index.constFind(next);
        if (it == a->index.constEnd())
            return errorReply(40003, "invalid next_openid");
        start = *it + 1;
    }
    // E.g. with 5 followers and next_openid set to the second one, start is 2 and the page ends at
    // min(5, 2 + PageSize).
    const qsizetype end = std::min(a->openids.size(), start + PageSize);
    QByteArray out =
        "{\"total\":" + QByteArray::number(a->openids.size()) + ",\"count\":" + QByteArray::number(end - start);
    // An empty page, such as one requested after the last follower, omits "data" and sends an
    // empty next_openid.
    if (end > start) {
        out += ",\"data\":{\"openid\":[";
        for (qsizetype i = start; i < end; ++i) {
            if (i > start)
                out += ',';
            out += '"' + a->openids.at(i).toUtf8() + '"';
        }
        out += "]}";
    }
    // next_openid is the last id on this page, so the following request resumes right after it.
    out += ",\"next_openid\":\"" + (end > start ? a->openids.at(end - 1).toUtf8() : QByteArray()) + "\"}";
    return StandinReply::json(out);
}

StandinReply WeChatStandin::batchGet(const RecordedRequest& request) {
    StandinReply error;
    Account* a = accountFor(request.query(QStringLiteral("access_token")), error);
    if (!a)
        return error;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return errorReply(47001, "data format error");
    const QJsonArray list = doc.object().value(QStringLiteral("user_list")).toArray();
    // Recorded before the size check, so a test can see through largestBatch that an oversized
    // batch was sent.
    m_largestBatch = std::max(m_largestBatch, int(list.size()));
    // Empty lists and lists longer than BatchLimit give 40032.
    if (list.isEmpty() || list.size() > BatchLimit)
        return errorReply(40032, "invalid openid list size");
    QByteArray out = "{\"user_info_list\":[";
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ',';
        // Entries keep request order; an element without an "openid" member is looked up as an
        // empty openid.
        out += profileJson(*a, list.at(i).toObject().value(QStringLiteral("openid")).toString());
    }
    out += "]}";
    return StandinReply::json(out);
}

StandinReply WeChatStandin::userInfo(const RecordedRequest& request) {
    StandinReply error;
    Account* a = accountFor(request.query(QStringLiteral("access_token")), error);
    if (!a)
        return error;
    const QString openid = request.query(QStringLiteral("openid"));
    // Unlike batchGet, an openid that is not a follower is an error here rather than a subscribe-0
    // profile.
    if (!a->index.contains(openid))
        return errorReply(40003, "invalid openid");
    return StandinReply::json(profileJson(*a, openid));
}

StandinReply WeChatStandin::mediaUpload(const RecordedRequest& request) {
    StandinReply error;
    Account* a = accountFor(request.query(QStringLiteral("access_token")), error);
    if (!a)
        return error;
    // The body is stored before validation, so rejected uploads are kept too and still advance the
    // media id counter.
    m_uploads.append(request.body);
    const QByteArray contentType = request.header("Content-Type");
    const qsizetype at = contentType.indexOf("boundary=");
    // The boundary is taken verbatim up to the end of the header, e.g. "multipart/form-data;
    // boundary=XyZ" gives "XyZ".
    const QByteArray boundary = at < 0 ? QByteArray() : contentType.mid(at + 9);
    const QByteArray opening = "--" + boundary + "\r\n";
    const QByteArray closing = "\r\n--" + boundary + "--\r\n";
    // Only the opening and closing delimiters are checked; the parts between them are not parsed.
    if (boundary.isEmpty() || !request.body.startsWith(opening) || !request.body.contains(closing))
        return errorReply(41005, "media data missing");
    // The media id is the number of stored uploads, so an accepted upload that follows one
    // rejected upload gets "MEDIA-2".
    return StandinReply::json("{\"type\":\"image\",\"media_id\":\"MEDIA-" + QByteArray::number(m_uploads.size()) +
                              "\",\"created_at\":1462500000}");
}

} // namespace movari::standins
