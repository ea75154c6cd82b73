#include "console/BridgeReply.h"

#include "core/TextEscape.h"
#include "platform/Page.h"

#include <QRegularExpression>

namespace movari {

namespace {

const QString VbData = QStringLiteral("VbData");

// "name" or "object.member": a function the page can be handed by name.
bool isDottedName(const QString& text) {
    static const QRegularExpression dotted(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
    return dotted.match(text).hasMatch();
}

// The callback as a named call, or nothing when there is none or it is script
// text that only runs as a script (*asScript set).
void callbackCall(const JsonValue& request, const QString& answer, PageAnswer* call, bool* asScript) {
    *asScript = false;
    const QString controlText = request.text(QStringLiteral("Jcontrl")).value_or(QString());
    if (controlText.isEmpty())
        return;
    const auto control = JsonReader::parse(controlText);
    if (!control)
        return;
    const auto function = control->text(QStringLiteral("JFun"));
    if (!function || function->isEmpty())
        return;
    const QString mode = control->text(QStringLiteral("JPra")).value_or(QStringLiteral("1"));
    const auto extra = control->text(QStringLiteral("JQt"));
    QString argument;
    bool hasArgument = true;
    if (mode == QLatin1String("1")) {
        argument = answer;
    } else if (mode == QLatin1String("2")) {
        if (!extra)
            return;
        argument = *extra;
    } else if (mode == QLatin1String("3")) {
        if (!extra)
            return;
        argument = answer + QLatin1String("|_movari_|") + *extra;
    } else {
        hasArgument = false;
    }
    const QString name = function->trimmed();
    if ((hasArgument && !isDottedName(*function)) || (!hasArgument && !isDottedName(name))) {
        *asScript = true;
        return;
    }
    call->function = hasArgument ? *function : name;
    call->hasArgument = hasArgument;
    call->argument = argument;
}

} // namespace

bool BridgeReply::elementWrite(const JsonValue& request, const QString& answer, QString* id, QString* value) {
    // An absent WbData lets the write run, like any failed test of the bridge.
    const auto wbData = request.text(QStringLiteral("WbData"));
    if (wbData && *wbData != QLatin1String("1"))
        return false;
    const auto wbEle = request.text(QStringLiteral("WbEle"));
    if (!wbEle)
        return false;
    if (wbEle->isEmpty()) {
        *id = VbData;
        *value = QLatin1Char('[') + answer + QLatin1Char(']');
    } else {
        *id = *wbEle;
        *value = answer;
    }
    return true;
}

QString BridgeReply::callbackScript(const JsonValue& request, const QString& answer) {
    const QString controlText = request.text(QStringLiteral("Jcontrl")).value_or(QString());
    if (controlText.isEmpty())
        return QString();
    const auto control = JsonReader::parse(controlText);
    if (!control)
        return QString();
    const auto function = control->text(QStringLiteral("JFun"));
    if (!function || function->isEmpty())
        return QString();
    // A JPra that cannot be read counts as "1": the failed test lets the
    // step it guards run.
    const QString mode = control->text(QStringLiteral("JPra")).value_or(QStringLiteral("1"));
    const auto extra = control->text(QStringLiteral("JQt"));
    if (mode == QLatin1String("1"))
        return *function + QLatin1Char('(') + jsStringLiteral(answer) + QLatin1Char(')');
    if (mode == QLatin1String("2")) {
        if (!extra)
            return QString();
        return *function + QLatin1Char('(') + jsStringLiteral(*extra) + QLatin1Char(')');
    }
    if (mode == QLatin1String("3")) {
        if (!extra)
            return QString();
        return *function + QLatin1Char('(') + jsStringLiteral(answer + QLatin1String("|_movari_|") + *extra) +
               QLatin1Char(')');
    }
    return asScriptCall(*function);
}

QString BridgeReply::asScriptCall(const QString& script) {
    static const QRegularExpression bareName(
        QStringLiteral("^\\s*[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*\\s*$"));
    if (bareName.match(script).hasMatch())
        return script.trimmed() + QLatin1String("()");
    return script;
}

void BridgeReply::deliver(Page& page, const JsonValue& request, const QString& answer) {
    // As data where the page takes it: answer texts never become script source
    // that the engine compiles and keeps, one copy per request.
    PageAnswer data;
    bool callIsScript = false;
    callbackCall(request, answer, &data, &callIsScript);
    if (!callIsScript) {
        data.writeElement = elementWrite(request, answer, &data.elementId, &data.elementValue);
        if ((!data.writeElement && data.function.isEmpty()) || page.deliverAnswer(data))
            return;
    }
    QString id;
    QString value;
    if (elementWrite(request, answer, &id, &value))
        page.setElementValue(id, value);
    const QString script = callbackScript(request, answer);
    if (!script.isEmpty())
        page.runScript(script);
}

} // namespace movari
