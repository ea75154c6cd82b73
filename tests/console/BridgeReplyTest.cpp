/*
 * Checks BridgeReply, which takes a parsed request and an answer and makes the page write the
 * answer into an element, run a callback script, do both, or do nothing. A table of cases drives
 * deliver against a RecordingPage, and the recorded events are compared in order, with the write
 * before the script. Further tests pin how bare function names become calls. They also check, in a
 * real QJSEngine, that callbackScript passes the answer as one string argument whatever quotes,
 * line breaks or markup it holds.
 */
#include "console/BridgeReply.h"
#include "pagerecorder/RecordingPage.h"

#include <QJSEngine>

#include <gtest/gtest.h>

using movari::BridgeReply;
using movari::JsonReader;
using movari::JsonValue;
using movari::RecordingPage;

namespace {

// Parses the request text, which uses unquoted keys and single-quoted strings. A failure is
// reported with the text but, being an EXPECT, lets the loop go on with an empty JsonValue.
JsonValue request(const char* text) {
    const auto value = JsonReader::parse(QString::fromUtf8(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(JsonValue());
}

// One row of the table: request text, answer, the expected element write and the expected script.
// A nullptr means that event must not occur.
struct ReplyCase {
    const char* request;
    const char* answer;
    const char* writeId; // nullptr: no element write
    // Read only when writeId is set.
    const char* writeValue;
    const char* script; // nullptr: no callback
};

// WbData, WbEle and Jcontrl combinations and what the page receives.
const ReplyCase replyCases[] = {
    {"{WbData:'1',WbEle:''}", "{\"a\":\"1\"}", "VbData", "[{\"a\":\"1\"}]", nullptr},
    {"{WbData:1,WbEle:''}", "x", "VbData", "[x]", nullptr},
    {"{WbData:'1',WbEle:''}", "", "VbData", "[]", nullptr},
    {"{WbData:'1',WbEle:'list'}", "a,b", "list", "a,b", nullptr},
    {"{WbEle:''}", "x", "VbData", "[x]", nullptr}, // absent WbData lets the write run
    {"{WbEle:'box'}", "x", "box", "x", nullptr},
    {"{WbData:'1'}", "x", nullptr, nullptr, nullptr}, // no WbEle: nothing written
    {"{WbData:'0',WbEle:''}", "x", nullptr, nullptr, nullptr},
    {"{WbData:'',WbEle:''}", "x", nullptr, nullptr, nullptr},
    {"{WbData:'11',WbEle:'box'}", "x", nullptr, nullptr, nullptr},
    {"{}", "x", nullptr, nullptr, nullptr},
    // No WbData and no WbEle, but a callback with the answer.
    {"{Jcontrl:\"{JPra:'1',JFun:'show'}\"}", "ans", nullptr, nullptr, "show('ans')"},
    {"{WbData:'1',WbEle:'',Jcontrl:\"{JPra:'1',JFun:'show'}\"}", "ans", "VbData", "[ans]", "show('ans')"},
    {"{Jcontrl:\"{JPra:'2',JFun:'show',JQt:'extra'}\"}", "ans", nullptr, nullptr, "show('extra')"},
    {"{Jcontrl:\"{JPra:'3',JFun:'show',JQt:'b'}\"}", "a", nullptr, nullptr, "show('a|_movari_|b')"},
    {"{Jcontrl:\"{JPra:3,JFun:'show',JQt:7}\"}", "a", nullptr, nullptr, "show('a|_movari_|7')"},
    {"{Jcontrl:\"{JPra:'0',JFun:'refresh'}\"}", "a", nullptr, nullptr, "refresh()"},
    {"{Jcontrl:\"{JPra:'',JFun:'mvclient.reload'}\"}", "a", nullptr, nullptr, "mvclient.reload()"},
    {"{Jcontrl:\"{JPra:'0',JFun:'a(1);b(2)'}\"}", "a", nullptr, nullptr, "a(1);b(2)"},
    {"{Jcontrl:\"{JFun:'show'}\"}", "ans", nullptr, nullptr, "show('ans')"}, // unreadable JPra counts as "1"
    {"{Jcontrl:\"{JPra:'0',JFun:''}\"}", "a", nullptr, nullptr, nullptr},
    {"{Jcontrl:\"{JPra:'1'}\"}", "a", nullptr, nullptr, nullptr},
    {"{Jcontrl:\"{JPra:'2',JFun:'show'}\"}", "a", nullptr, nullptr, nullptr}, // JQt needed but absent
    {"{Jcontrl:''}", "a", nullptr, nullptr, nullptr},
    {"{Jcontrl:'not a literal('}", "a", nullptr, nullptr, nullptr},
    {"{Jcontrl:{JPra:'1',JFun:'show'}}", "a", nullptr, nullptr, "show('a')"}, // an object instead of text
    {"{WbEle:'',Jcontrl:\"{JPra:'1',JFun:'show'}\"}", "it's", "VbData", "[it's]", "show('it\\'s')"},
};

// Events are consumed from the front: the expected write first, then the expected script, and the
// final size check rules out any extra event. For example, WbData '1' with an empty WbEle and a
// show callback expects a VbData write of "[ans]" followed by show('ans').
TEST(BridgeReplyTest, WritesAndCallbacksFollowTheRequest) {
    for (const auto& c : replyCases) {
        // A fresh page for each row keeps one row's events out of the next.
        RecordingPage page;
        BridgeReply::deliver(page, request(c.request), QString::fromUtf8(c.answer));
        qsizetype next = 0;
        if (c.writeId) {
            ASSERT_GT(page.events.size(), next) << c.request;
            EXPECT_EQ(page.events[next].kind, RecordingPage::Event::Write) << c.request;
            EXPECT_EQ(page.events[next].target, QString::fromUtf8(c.writeId)) << c.request;
            EXPECT_EQ(page.events[next].value, QString::fromUtf8(c.writeValue)) << c.request;
            ++next;
        }
        if (c.script) {
            ASSERT_GT(page.events.size(), next) << c.request;
            EXPECT_EQ(page.events[next].kind, RecordingPage::Event::Script) << c.request;
            EXPECT_EQ(page.events[next].value, QString::fromUtf8(c.script)) << c.request;
            ++next;
        }
        EXPECT_EQ(page.events.size(), next) << c.request;
    }
}

TEST(BridgeReplyTest, BareFunctionNamesBecomeCalls) {
    // Surrounding spaces are trimmed and "()" is appended to a plain name, as in " $ns._f "
    // becoming "$ns._f()". Text such as f(1) or a.b;c passes through unchanged.
    EXPECT_EQ(BridgeReply::asScriptCall(QStringLiteral("AddLastChats")), QStringLiteral("AddLastChats()"));
    EXPECT_EQ(BridgeReply::asScriptCall(QStringLiteral(" $ns._f ")), QStringLiteral("$ns._f()"));
    EXPECT_EQ(BridgeReply::asScriptCall(QStringLiteral("f(1)")), QStringLiteral("f(1)"));
    EXPECT_EQ(BridgeReply::asScriptCall(QStringLiteral("a.b;c")), QStringLiteral("a.b;c"));
}

// The callback runs in a real script engine: the page function must receive
// exactly the answer (and JQt) as one argument, and nothing else may run.
TEST(BridgeReplyTest, AnswerTextCannotInjectScript) {
    // Each answer tries to end the string literal or the script early, using single or double
    // quotes, a backslash, line breaks, the U+2028/U+2029 separators, a closing script tag or a
    // template placeholder. A quoted JSON answer and a null QString are included as ordinary
    // values.
    const QString hostile[] = {
        QStringLiteral("');hacked=true;('"),
        QStringLiteral("\\');hacked=true;//"),
        QStringLiteral("\");hacked=true;(\""),
        QStringLiteral("</script><script>hacked=true</script>"),
        QStringLiteral("line\n);hacked=true;//\r\n"),
        QString::fromUtf16(u"sep\u2028');hacked=true;//\u2029"),
        QStringLiteral("${hacked=true}`);hacked=true;//"),
        QStringLiteral("[{\"nickname\":\"O'Neil \\\"x\\\"\"}]"),
        QString(),
    };
    // Modes 1 and 3 both hand the answer to cb. Mode 3 also appends the separator and JQt, so JQt
    // is given a quote-breaking value too.
    for (const char* mode : {"1", "3"}) {
        for (const QString& answer : hostile) {
            const QString extra = QStringLiteral("q'); hacked=true; ('");
            // jsStringLiteral quotes the control text and then the whole control, so Jcontrl
            // arrives as text that the reply must parse again.
            const QString control =
                QStringLiteral("{JPra:'%1',JFun:'cb',JQt:%2}").arg(QLatin1String(mode), movari::jsStringLiteral(extra));
            const QString requestText = QStringLiteral("{Jcontrl:%1}").arg(movari::jsStringLiteral(control));
            const auto req = JsonReader::parse(requestText);
            ASSERT_TRUE(req.has_value()) << requestText.toStdString();
            const QString script = BridgeReply::callbackScript(*req, answer);

            // A new engine for each run, where cb records the arguments of every call and a global
            // flag changes only if an injected statement runs.
            QJSEngine engine;
            engine.evaluate(QStringLiteral("var hacked=false; var calls=[];"
                                           "function cb(){ calls.push(Array.prototype.slice.call(arguments)); }"));
            const QJSValue result = engine.evaluate(script);
            ASSERT_FALSE(result.isError()) << script.toStdString() << ": " << result.toString().toStdString();
            EXPECT_FALSE(engine.globalObject().property(QStringLiteral("hacked")).toBool()) << script.toStdString();
            const QJSValue calls = engine.globalObject().property(QStringLiteral("calls"));
            ASSERT_EQ(calls.property(QStringLiteral("length")).toInt(), 1) << script.toStdString();
            const QJSValue args = calls.property(0);
            ASSERT_EQ(args.property(QStringLiteral("length")).toInt(), 1);
            // For the null answer in mode 3, the expected text is just the separator followed by
            // extra.
            const QString expected =
                QLatin1String(mode) == QLatin1String("1") ? answer : answer + QLatin1String("|_movari_|") + extra;
            EXPECT_EQ(args.property(0).toString(), expected) << script.toStdString();
        }
    }
}

} // namespace
