#include "app/ClientApp.h"
#include "core/ProgramDirectory.h"
#include "core/ServiceConfig.h"
#include "core/Startup.h"
#include "store/Database.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // Start-up: pending events once, the program directory, the settings
    // file, the local database, then the client.
    QCoreApplication::processEvents();
    const QString dir = movari::programDirectory();
    QString startupMessage;
    movari::Startup::ensureSettingsFile(dir, &startupMessage);

    movari::Database database;
    const QString failure = database.openProgramDatabase(dir);
    if (!failure.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("movari"), failure);
        return 1;
    }

    movari::ClientApp client(dir, movari::ServiceConfig::load(dir));
    client.start(startupMessage);
    return app.exec();
}
