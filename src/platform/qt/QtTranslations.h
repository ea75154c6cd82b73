#pragma once

// The client speaks Chinese wherever Qt draws for it (the file and print
// dialogs, standard buttons, the browser's context menu): the locale is zh_CN
// whatever the desktop's, and Qt's own Simplified Chinese translations
// (Debian's qt6-translations-l10n) are loaded.

#include <QStringList>

namespace movari {

// Sets the default locale to zh_CN and installs Qt's translations for it; the
// catalogues found and loaded are returned (none when the package is missing).
// Call right after the QApplication exists, before the first browser.
QStringList installChineseTranslations();

} // namespace movari
