#include "app/ClientApp.h"
#include "app/ClientProcess.h"
#include "core/ProgramDirectory.h"
#include "core/ServiceConfig.h"
#include "core/Startup.h"
#include "store/Database.h"
#include "system/SingleInstance.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

int main(int argc, char** argv) {
    movari::prepareClientProcess();
    QApplication app(argc, argv);
    movari::prepareClientApplication();

    // Start-up: pending events once, the program directory, the settings
    // file, the local database, then the client.
    QCoreApplication::processEvents();
    const QString dir = movari::programDirectory();
    // One client per program directory: a second start brings the first one forward and ends.
    movari::SingleInstance instance(dir);
    if (instance.claim() == movari::SingleInstance::Outcome::AnotherRuns)
        return 0;
    QString startupMessage;
    movari::Startup::ensureSettingsFile(dir, &startupMessage);

    movari::Database database;
    const QString failure = database.openProgramDatabase(dir);
    if (!failure.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("MOVARI"), failure);
        return 1;
    }

    // "退出登录" ends the client with SignedOutExitCode: a fresh one starts at its login window.
    int exitCode = 0;
    do {
        movari::ClientApp client(dir, movari::ServiceConfig::load(dir));
        QObject::connect(&instance, &movari::SingleInstance::activationRequested, &client,
                         [&client] { client.window().bringToFront(); });
        client.start(std::exchange(startupMessage, QString()));
        exitCode = app.exec();
    } while (exitCode == movari::ClientApp::SignedOutExitCode);
    return exitCode;
}
