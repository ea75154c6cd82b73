#include "app/ClientProcess.h"

#include "platform/WorkingSet.h"
#include "platform/qt/InterfaceFont.h"
#include "platform/qt/PageCalls.h"
#include "platform/qt/QtTranslations.h"

#include <QApplication>

namespace movari {

void prepareClientProcess() {
    returnLargeBlocksAtOnce();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PageCallWaits::registerScheme();
}

void prepareClientApplication() {
    QApplication::setQuitOnLastWindowClosed(false);
    preferSimplifiedChineseFaces();
    installChineseTranslations();
}

} // namespace movari
