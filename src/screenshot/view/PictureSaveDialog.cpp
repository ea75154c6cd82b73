/*
 * Offers a save dialog that does not block and deletes itself when closed. Its finished signal
 * writes the picture with PictureWriter to the first chosen file, opens an error box when writing
 * fails, and runs done in every case, whether saved, cancelled or failed.
 */
#include "screenshot/view/PictureSaveDialog.h"

#include "screenshot/PictureWriter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace movari {

QStringList PictureSaveDialog::nameFilters() {
    return {QStringLiteral("PNG文件(*.PNG)"),   QStringLiteral("JPEG文件(*.jpg;*.jpeg)"),
            QStringLiteral("位图文件(*.bmp)"),  QStringLiteral("GIF文件(*.gif)"),
            QStringLiteral("TIFF文件(*.TIFF)"), QStringLiteral("所有文件(*.*)")};
}

void PictureSaveDialog::open(const QString& directory, const QImage& picture, std::function<void()> done) {
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("保存为"), directory);
    dialog->setObjectName(QStringLiteral("pictureSaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(nameFilters());
    // The second filter is preselected, while the default suffix png is added only when the typed
    // name has none.
    dialog->selectNameFilter(nameFilters().at(1));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    // picture and done are captured by value so they outlive open's return; with the dialog as
    // context, the connection goes when the dialog is deleted.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, picture, done = std::move(done)](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) {
            const PictureWriter::Outcome outcome = PictureWriter::write(picture, files.first());
            if (outcome.result == PictureWriter::Result::Failed) {
                // The error box also does not block and deletes itself, so done runs at once, not
                // after the box is closed.
                auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("错误"),
                                            PictureWriter::failureMessage(outcome));
                box->setObjectName(QStringLiteral("pictureSaveError"));
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            }
        }
        if (done)
            done();
    });
    dialog->open();
}

} // namespace movari
