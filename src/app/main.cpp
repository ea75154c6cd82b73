#include "core/ProgramDirectory.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("MOVARI"));
    window.show();
    return app.exec();
}
