// movari-demo-service: everything the client talks to, on 127.0.0.1.
//   movari-demo-service [--port N] [--home DIR] [--ad normal|upgrade|hang]
// --port 0 takes a free port. The chosen port is the first line on stdout.

#include "service/DemoService.h"

#include "core/ServiceConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Parses the options, loads the config, starts the service and prints its port before entering the
// event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movari-demo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("MOVARI demo service: login server, console and stand-ins"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                  QStringLiteral("port"), QString::number(movari::ServiceConfig::DemoPort));
    QCommandLineOption homeOption(QStringLiteral("home"),
                                  QStringLiteral("Program directory whose service.ini gives the keys."),
                                  QStringLiteral("dir"));
    QCommandLineOption adOption(QStringLiteral("ad"), QStringLiteral("Notice page: normal, upgrade or hang."),
                                QStringLiteral("mode"), QStringLiteral("normal"));
    parser.addOptions({portOption, homeOption, adOption});
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    // toUInt fails on text that is not a number, and values above 65535 are refused too, so the
    // later quint16 cast cannot wrap; bad options exit with 2, a failed listen with 1.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "movari-demo-service: bad port " << parser.value(portOption) << "\n";
        return 2;
    }
    movari::demo::DemoService::AdMode mode;
    if (!movari::demo::DemoService::parseAdMode(parser.value(adOption), &mode)) {
        err << "movari-demo-service: --ad must be normal, upgrade or hang\n";
        return 2;
    }
    // Without --home the built-in defaults give the keys.
    const movari::ServiceConfig config = parser.isSet(homeOption)
                                             ? movari::ServiceConfig::load(parser.value(homeOption))
                                             : movari::ServiceConfig::defaults();
    movari::demo::DemoService service(config);
    // The mode is set before listening, so with hang every "/ad.jsp" request waits from the first
    // one.
    service.setAdMode(mode);
    if (service.listen(quint16(port)) == 0) {
        err << "movari-demo-service: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // The port alone is written and flushed, so a caller reading the first stdout line gets it at
    // once; with --port 0 it is the port actually taken.
    QTextStream(stdout) << service.port() << Qt::endl;
    err << "movari-demo-service: login server " << service.baseUrl() << ", console " << service.consoleBase()
        << "/console/, account demo / demo123" << Qt::endl;
    return app.exec();
}
