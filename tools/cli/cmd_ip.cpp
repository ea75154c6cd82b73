#include "Command.h"

#include "core/ProgramDirectory.h"
#include "core/ServiceConfig.h"
#include "iplocation/IpLocator.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Looks each address up and prints: address, tab, Country, tab, LocalStr.
int runIp(const CliContext& ctx) {
    const QString database = movari::programFile(ctx.home, QStringLiteral("\\mvp.dat"));
    if (!QFile::exists(database)) {
        std::fprintf(stderr, "movari-cli: no IP database at %s\n", database.toUtf8().constData());
        return 1;
    }
    const QString placeholder = movari::ServiceConfig::load(ctx.home).ipPlaceholder;

    const auto lookUp = [&](const QString& address) {
        movari::IpLocator cip(database, placeholder); // each address starts from empty texts
        cip.QQWry(address);
        cliPrintLine(address + QLatin1Char('\t') + cip.Country() + QLatin1Char('\t') + cip.LocalStr());
    };
    if (!ctx.args.isEmpty()) {
        for (const QString& address : ctx.args)
            lookUp(address);
        return 0;
    }
    QTextStream in(stdin);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        const QString address = line.trimmed();
        if (!address.isEmpty())
            lookUp(address);
    }
    return 0;
}

CommandRegistration reg("ip", "ip [ADDRESS...]   look addresses (or lines of standard input) up in mvp.dat", runIp);

} // namespace
