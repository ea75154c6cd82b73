// One run of a client's browser on a program directory: loads an address,
// runs a script in the page, prints its result and ends, so that a test can
// see what the profile keeps from one run to the next.
// Usage: movari-storage-probe PROGRAM_DIR URL SCRIPT

#include "platform/qt/BrowserProfile.h"
#include "platform/qt/PageCalls.h"
#include "platform/qt/WebEngineBrowser.h"

#include <QApplication>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    movari::PageCallWaits::registerScheme();
    QApplication app(argc, argv);
    movari::BrowserProfile::useProgramDirectory(QString::fromLocal8Bit(argv[1]));
    auto browser = std::make_unique<movari::WebEngineBrowser>(nullptr);
    const QString script = QString::fromUtf8(argv[3]);
    int code = 1;
    QObject::connect(browser->view(), &QWebEngineView::loadFinished, &app, [&](bool ok) {
        if (!ok) {
            QCoreApplication::exit(1);
            return;
        }
        browser->evaluate(script, [&](const QString& result) {
            std::printf("%s\n", result.toUtf8().constData());
            std::fflush(stdout);
            code = 0;
            // The page goes first; the profile writes what it holds as the engine ends.
            browser.reset();
            QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
        });
    });
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(3); });
    browser->navigate(QUrl(QString::fromUtf8(argv[2])));
    const int ended = app.exec();
    browser.reset();
    return ended == 0 ? code : ended;
}
