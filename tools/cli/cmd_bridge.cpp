#include "Command.h"

#include "app/BridgeServiceSet.h"
#include "console/ScriptBridge.h"
#include "core/JsonReader.h"
#include "core/ServiceConfig.h"
#include "core/TextEscape.h"
#include "platform/Desktop.h"
#include "pagerecorder/RecordingPage.h"

#include <QEventLoop>

#include <cstdio>

namespace {

// No desktop here: the file dialog answers with the --file path given (or
// nothing), and addresses are not opened.
class CliDesktop final : public movari::Desktop {
public:
    explicit CliDesktop(QString file) : m_file(std::move(file)) {}
    void chooseFile(std::function<void(const QString& path)> chosen) override { chosen(m_file); }
    bool openUrl(const QString&) override { return false; }

private:
    QString m_file;
};

// Runs one bridge request against the database of the program directory and
// prints what the page would receive, one JSON object per line, in order:
// {"write": ID, "value": TEXT} per element write, {"script": TEXT} per script.
int runBridge(const CliContext& ctx) {
    QString context;
    QString file;
    QStringList rest;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == QLatin1String("--context")) {
            if (i + 1 >= ctx.args.size())
                return cliUsageError(QStringLiteral("--context needs a text"));
            context = ctx.args[++i];
        } else if (ctx.args[i] == QLatin1String("--file")) {
            if (i + 1 >= ctx.args.size())
                return cliUsageError(QStringLiteral("--file needs a path"));
            file = ctx.args[++i];
        } else {
            rest << ctx.args[i];
        }
    }
    if (rest.size() != 1)
        return cliUsageError(QStringLiteral("bridge needs exactly one REQUEST"));
    // A request the page could send gets an answer; one that does not parse would get none, silently.
    if (!rest.first().startsWith(QLatin1Char('-')) && !movari::JsonReader::parse(rest.first()))
        return cliUsageError(QStringLiteral("the request does not parse as an object literal: %1").arg(rest.first()));

    movari::RecordingPage page;
    // Servers as named in the program directory's service.ini.
    CliDesktop desktop(file);
    movari::BridgeServiceSet services(ctx.home, movari::ServiceConfig::load(ctx.home), desktop);
    movari::ScriptBridge bridge(page, ctx.home);
    bridge.setServices(&services);
    int exitCode = 0;
    bridge.setOpenFailureHandler([&](const QString& message) {
        std::fprintf(stderr, "movari-cli: cannot open the database: %s\n", message.toUtf8().constData());
        exitCode = 1;
    });
    QObject::connect(&bridge, &movari::ScriptBridge::storeWriteFailed, [&](const QString& message) {
        std::fprintf(stderr, "movari-cli: %s\n", message.toUtf8().constData());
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
            cliPrintLine(QStringLiteral("{\"write\": %1, \"value\": %2}")
                             .arg(movari::jsonQuoted(event.target), movari::jsonQuoted(event.value)));
            break;
        case movari::RecordingPage::Event::Script:
            cliPrintLine(QStringLiteral("{\"script\": %1}").arg(movari::jsonQuoted(event.value)));
            break;
        case movari::RecordingPage::Event::Property:
            cliPrintLine(QStringLiteral("{\"property\": %1, \"value\": %2}")
                             .arg(movari::jsonQuoted(event.target), movari::jsonQuoted(event.value)));
            break;
        }
    }
    return exitCode;
}

CommandRegistration reg("bridge",
                        "bridge [--context TEXT] [--file PATH] REQUEST   run one page request ({Tname:...}) on the "
                        "database and print what the page receives",
                        runBridge);

} // namespace
