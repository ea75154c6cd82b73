#include "Command.h"

#include "console/ScriptBridge.h"
#include "core/JsonReader.h"
#include "platform/RecordingPage.h"

#include <QEventLoop>

#include <cstdio>

namespace {

QString quoted(const QString& text) {
    return QLatin1Char('"') + movari::jsonEscape(text) + QLatin1Char('"');
}

// Runs one bridge request against the database of the program directory and
// prints what the page would receive, one JSON object per line, in order:
// {"write": ID, "value": TEXT} per element write, {"script": TEXT} per script.
int runBridge(const CliContext& ctx) {
    QString context;
    QStringList rest;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == QLatin1String("--context")) {
            if (i + 1 >= ctx.args.size())
                return cliUsageError(QStringLiteral("--context needs a text"));
            context = ctx.args[++i];
        } else {
            rest << ctx.args[i];
        }
    }
    if (rest.size() != 1)
        return cliUsageError(QStringLiteral("bridge needs exactly one REQUEST"));

    movari::RecordingPage page;
    movari::ScriptBridge bridge(page, ctx.home);
    int exitCode = 0;
    bridge.setOpenFailureHandler([&](const QString& message) {
        std::fprintf(stderr, "movari-cli: cannot open the database: %s\n", message.toUtf8().constData());
        exitCode = 1;
    });
    bridge.VBMache(rest.first(), context);
    // Requests that went to a worker answer later; wait for them here only.
    if (bridge.pendingRequests() > 0) {
        QEventLoop loop;
        QObject::connect(&bridge, &movari::ScriptBridge::requestFinished, &loop, [&] {
            if (bridge.pendingRequests() == 0)
                loop.quit();
        });
        loop.exec();
    }

    for (const auto& event : page.events) {
        switch (event.kind) {
        case movari::RecordingPage::Event::Write:
            cliPrintLine(
                QStringLiteral("{\"write\": %1, \"value\": %2}").arg(quoted(event.target), quoted(event.value)));
            break;
        case movari::RecordingPage::Event::Script:
            cliPrintLine(QStringLiteral("{\"script\": %1}").arg(quoted(event.value)));
            break;
        case movari::RecordingPage::Event::Property:
            cliPrintLine(
                QStringLiteral("{\"property\": %1, \"value\": %2}").arg(quoted(event.target), quoted(event.value)));
            break;
        }
    }
    return exitCode;
}

CommandRegistration reg("bridge", "bridge [--home DIR] [--context TEXT] REQUEST", runBridge);

} // namespace
