/*
 * Provides two desktop services on Qt. One is a file chooser that does not block, starts in the
 * pictures folder and reports one chosen path or empty text. The other hands an address to the
 * system's default handler, but only after a strict parse accepts it.
 */
#include "QtDesktop.h"

#include "core/ProgramDirectory.h"
#include "platform/DialogFolders.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace movari {

void QtDesktop::chooseFile(std::function<void(const QString& path)> chosen) {
    auto* dialog = new QFileDialog(m_parent, QString(), DialogFolders::pictures(programDirectory()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog deletes itself on close, so the selection is read inside the finished handler; a
    // cancelled dialog hands chosen an empty string.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        chosen(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    dialog->open();
}

bool QtDesktop::isOpenable(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool QtDesktop::openUrl(const QString& url) {
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

} // namespace movari
