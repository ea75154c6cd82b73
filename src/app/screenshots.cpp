// movari-screenshots: runs the real main window against a running demo
// service (service.ini in $MOVARI_HOME points at it), and saves pictures of the
// login window and of the signed-in console for the README.
//   movari-screenshots OUTDIR [ACCOUNT PASSWORD]

#include "app/ClientApp.h"
#include "app/ClientProcess.h"
#include "core/ProgramDirectory.h"
#include "core/ServiceConfig.h"
#include "core/Startup.h"
#include "platform/qt/WebEngineBrowser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <QWindow>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void settle(int ms) {
    waitFor([] { return false; }, ms);
}

// The window as it is on screen: the X server's pixels where there is one,
// otherwise the widget's own rendering.
QPixmap picture(QWidget& window) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (QScreen* screen = window.screen())
            return screen->grabWindow(window.winId());
    }
    return window.grab();
}

} // namespace

int main(int argc, char** argv) {
    movari::prepareClientProcess(); // as the client's main does
    QApplication app(argc, argv);
    movari::prepareClientApplication();
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "usage: movari-screenshots OUTDIR [ACCOUNT PASSWORD]\n";
        return 2;
    }
    const QString out = args.at(1);
    const QString account = args.value(2, QStringLiteral("demo"));
    const QString password = args.value(3, QStringLiteral("demo123"));
    QDir().mkpath(out);

    const QString dir = movari::programDirectory();
    movari::Startup::ensureSettingsFile(dir);
    movari::ClientApp client(dir, movari::ServiceConfig::load(dir));
    QWidget& window = client.window();
    client.start();
    if (!waitFor([&] { return client.browsersReady(); }, 20000)) {
        err << "browsers not created\n";
        return 1;
    }
    window.findChild<QComboBox*>(QStringLiteral("accountBox"))->setEditText(account);
    window.findChild<QLineEdit*>(QStringLiteral("passwordBox"))->setText(password);
    settle(800);
    if (!picture(window).save(QDir(out).filePath(QStringLiteral("login.png")))) {
        err << "cannot write login.png\n";
        return 1;
    }

    window.findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    if (!waitFor([&] { return client.signIn().state() == movari::SignIn::State::Ready; }, 60000)) {
        err << "the console was not reached\n";
        return 1;
    }
    settle(4000); // the console page draws its lists
    if (!picture(window).save(QDir(out).filePath(QStringLiteral("console.png")))) {
        err << "cannot write console.png\n";
        return 1;
    }
    QTextStream(stdout) << "saved login.png and console.png in " << out << "\n";
    return 0;
}
