#include "standins/RelayStandin.h"

#include "standins/WeChatStandin.h"

#include "core/TextCodecs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace movari::standins {

namespace {

// GetToken is not listed because it arrives unscrambled; these five are matched only in their
// XorHex form.
const QStringList ScrambledCommands = {QStringLiteral("MyFg"), QStringLiteral("GetPcWxFs"),
                                       QStringLiteral("GetWdWxChats"), QStringLiteral("GYdWx"),
                                       QStringLiteral("GetTalkerInfo")};

} // namespace

RelayStandin::RelayStandin(std::uint8_t key, const QString& tokenCode) : m_key(key), m_tokenCode(tokenCode) {}

void RelayStandin::setWeChat(WeChatStandin* weChat) {
    QMutexLocker lock(&m_mutex);
    m_weChat = weChat;
}

void RelayStandin::setBaseUrl(const QString& base) {
    QMutexLocker lock(&m_mutex);
    m_base = base;
}

void RelayStandin::addUser(const QString& userid) {
    QMutexLocker lock(&m_mutex);
    // m_users is keyed by the scrambled id so that userOf can look up the raw "a" value directly;
    // adding the same user again overwrites the same entry.
    m_users.insert(XorHex(userid, m_key), userid);
}

void RelayStandin::addAccount(const QString& userid, const Account& account) {
    // addUser locks m_mutex itself, so it has to finish before this lock is taken; QMutex is not
    // recursive, so locking it twice here would deadlock.
    addUser(userid);
    QMutexLocker lock(&m_mutex);
    m_accounts[userid].append(account);
}

void RelayStandin::addUnread(const QString& userid, const Unread& unread) {
    addUser(userid);
    QMutexLocker lock(&m_mutex);
    m_unread[userid].append(unread);
}

void RelayStandin::setTalkerInfo(const QString& userid, const QByteArray& json) {
    addUser(userid);
    QMutexLocker lock(&m_mutex);
    m_talkerInfo.insert(userid, json);
}

// Replies are queued under the plain command name, e.g. "MyFg", not its scrambled form.
void RelayStandin::script(const QString& command, const StandinReply& reply, int times) {
    QMutexLocker lock(&m_mutex);
    m_scripted.add(command, reply, times);
}

int RelayStandin::count(const QString& command) const {
    QMutexLocker lock(&m_mutex);
    return m_counts.value(command);
}

QList<QPair<QString, QString>> RelayStandin::readMarks() const {
    QMutexLocker lock(&m_mutex);
    return m_readMarks;
}

QString RelayStandin::lastTalkerIds() const {
    QMutexLocker lock(&m_mutex);
    return m_lastTalkerIds;
}

// Called with m_mutex held. A missing or unrecognised "c" gives an empty string, which handle
// answers with state 1.
QString RelayStandin::commandOf(const RecordedRequest& request) const {
    const QString c = request.query(QStringLiteral("c"));
    if (c == QLatin1String("GetToken"))
        return c;
    // Each known command word is scrambled with m_key on every request and compared with the raw
    // value.
    for (const QString& command : ScrambledCommands) {
        if (c == XorHex(command, m_key))
            return command;
    }
    return {};
}

QString RelayStandin::userOf(const RecordedRequest& request) const {
    // An unrecognised or missing "a" yields an empty user id.
    return m_users.value(request.query(QStringLiteral("a")));
}

StandinReply RelayStandin::handle(const RecordedRequest& request) {
    const QString path = request.path();
    // Requests outside the three relay paths get 404 before anything is counted.
    if (!path.endsWith(QLatin1String("/Wx_info.ashx")) && !path.endsWith(QLatin1String("/m/WxJk.ashx")) &&
        !path.endsWith(QLatin1String("/FkInfo.ashx")))
        return StandinReply::notFound();

    WeChatStandin* weChat = nullptr;
    QString command;
    {
        QMutexLocker lock(&m_mutex);
        command = commandOf(request);
        if (command.isEmpty())
            return StandinReply::json("{\"state\":\"1\",\"msg\":\"unknown command\"}");
        // The count rises before a scripted reply is taken, so scripted answers are counted too.
        ++m_counts[command];
        if (auto scripted = m_scripted.take(command))
            return *scripted;
        // The pointer is copied under the lock so that the GetToken branch can use it after the
        // lock is released.
        weChat = m_weChat;
    }
    if (command == QLatin1String("GetToken")) {
        // Fresh tokens come from the public-platform stand-in, outside our lock.
        const QString n = request.query(QStringLiteral("d"));
        if (request.query(QStringLiteral("b")) != m_tokenCode || n.isEmpty() || !weChat)
            return StandinReply::json("{\"state\":\"1\"}");
        const QString token = weChat->issueToken(n);
        return StandinReply::json(
            QJsonDocument(QJsonObject{{QStringLiteral("access_token"), token}, {QStringLiteral("expires_in"), 7200}})
                .toJson(QJsonDocument::Compact));
    }

    // The remaining commands read and change the shared lists, so this lock is held until the
    // function returns.
    QMutexLocker lock(&m_mutex);
    const QString userid = userOf(request);
    if (command == QLatin1String("MyFg"))
        return myFg(userid);
    if (command == QLatin1String("GetPcWxFs") || command == QLatin1String("GetWdWxChats"))
        return unreadList(userid);
    if (command == QLatin1String("GYdWx")) {
        const QString openid = request.query(QStringLiteral("d"));
        const QString n = request.query(QStringLiteral("e"));
        // The mark is logged even when no unread entry matches; only entries matching both openid
        // and n are removed.
        m_readMarks.append({openid, n});
        QList<Unread>& list = m_unread[userid];
        list.removeIf([&](const Unread& u) { return u.openid == openid && u.n == n; });
        return StandinReply::json("{\"state\":\"0\"}");
    }
    // GetTalkerInfo
    m_lastTalkerIds = request.query(QStringLiteral("d"));
    return StandinReply::json(
        m_talkerInfo.value(userid, "{\"TalkerList\":[],\"Chatslist\":[],\"datalist\":[],\"Tellist\":[]}"));
}

StandinReply RelayStandin::myFg(const QString& userid) const {
    QJsonArray list;
    for (const Account& a : m_accounts.value(userid)) {
        const QString token = m_weChat ? m_weChat->currentToken(a.n) : QString();
        list.append(QJsonObject{{QStringLiteral("id"), a.id},
                                {QStringLiteral("n"), a.n},
                                {QStringLiteral("fname"), a.fname},
                                {QStringLiteral("token"), token},
                                {QStringLiteral("AppId"), QString(QStringLiteral("wx-app-") + a.n)},
                                {QStringLiteral("AppSecret"), QString(QStringLiteral("secret-") + a.n)},
                                {QStringLiteral("dm"), m_base},
                                {QStringLiteral("WxZh"), a.wxZh}});
    }
    QJsonObject reply;
    reply.insert(QStringLiteral("datalist"), list);
    return StandinReply::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// Lists the user's unread entries in insertion order under "Wxdatalist"; a user with no entries
// gets an empty array.
StandinReply RelayStandin::unreadList(const QString& userid) const {
    QJsonArray list;
    for (const Unread& u : m_unread.value(userid)) {
        list.append(QJsonObject{{QStringLiteral("n"), u.n},
                                {QStringLiteral("openid"), u.openid},
                                {QStringLiteral("dhtime"), u.dhtime},
                                {QStringLiteral("weidutxt"), u.weidutxt},
                                {QStringLiteral("weidutime"), u.weidutime}});
    }
    QJsonObject reply;
    reply.insert(QStringLiteral("Wxdatalist"), list);
    return StandinReply::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

} // namespace movari::standins
