/*
 * Sets up a process for running the client in two steps. prepareClientProcess must run before the
 * QApplication exists: it sets how the allocator returns memory, applies and logs the display
 * platform, shares OpenGL contexts and registers the page-call scheme. prepareClientApplication
 * runs afterwards.
 */
#include "app/ClientProcess.h"

#include "platform/DisplayPlatform.h"
#include "platform/WorkingSet.h"
#include "platform/qt/InterfaceFont.h"
#include "platform/qt/PageCalls.h"
#include "platform/qt/QtTranslations.h"

#include <QApplication>
#include <QLoggingCategory>

namespace movari {

namespace {
Q_LOGGING_CATEGORY(lcPlatformChoice, "movari.platform")
} // namespace

void prepareClientProcess() {
    returnLargeBlocksAtOnce();
    const DisplayPlatform platform = DisplayPlatform::apply();
    // An empty platform name means nothing was forced, and the log says so instead of printing a
    // blank.
    qCInfo(lcPlatformChoice).noquote() << "display platform:"
                                       << (platform.platform.isEmpty() ? QByteArray("Qt's choice") : platform.platform)
                                       << "-" << platform.reason;
    // Qt only honours this attribute when it is set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PageCallWaits::registerScheme();
}

void prepareClientApplication() {
    QApplication::setQuitOnLastWindowClosed(false);
    preferSimplifiedChineseFaces();
    installChineseTranslations();
}

} // namespace movari
