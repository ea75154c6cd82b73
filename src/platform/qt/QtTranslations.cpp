/*
 * Makes zh_CN the default locale and loads Qt's qtbase and qtwebengine catalogues from its
 * translations folder, parenting each translator to the application and returning the catalogues
 * that loaded.
 */
#include "platform/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace movari {

QStringList installChineseTranslations() {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList loaded;
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        // The locale's names are tried with an underscore, as in qtbase_zh_CN.qm, inside folder.
        if (translator->load(chinese, catalogue, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            loaded << catalogue;
        } else {
            qWarning().noquote() << "Qt's Chinese translations" << catalogue << "not found in" << folder
                                 << "(Debian package qt6-translations-l10n)";
            // A translator that failed to load or install is deleted at once rather than left to
            // its parent.
            delete translator;
        }
    }
    return loaded;
}

} // namespace movari
