/*
 * Picks a writer by the path's extension and writes the picture there. JPEG, PNG, BMP and TIFF go
 * through QImageWriter with the settings each needs, GIF goes through writeGif, and any other
 * extension writes nothing. Every call reports an Outcome, which writeForSending and
 * failureMessage build on.
 */
#include "screenshot/PictureWriter.h"

#include "core/ProgramDirectory.h"
#include "screenshot/CaptureLog.h"
#include "screenshot/GifWriter.h"

#include <QImageWriter>

namespace movari {

QString PictureWriter::extensionOf(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // Example: "shot.PNG" gives "png". A path with no dot gives an empty text, which no branch in
    // write accepts.
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

PictureWriter::Outcome PictureWriter::write(const QImage& picture, const QString& path) {
    Outcome outcome;
    const QString extension = extensionOf(path);
    QByteArray format;
    int quality = -1;
    int compression = -1;
    // Every format starts from 32-bit RGB, so any alpha is dropped before writing.
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) {
        format = "jpeg";
        quality = JpegQuality;
    } else if (extension == QLatin1String("png")) {
        format = "png";
    } else if (extension == QLatin1String("bmp")) {
        format = "bmp";
    } else if (extension == QLatin1String("tiff")) {
        format = "tiff";
        compression = 0; // none
        // Dropping the unused fourth byte of RGB32 gives the 24-bit TIFF.
        image = image.convertToFormat(QImage::Format_RGB888);
    } else if (extension == QLatin1String("gif")) {
        QString error;
        if (writeGif(image, path, &error)) {
            outcome.result = Result::Written;
        } else {
            // writeGif reports no error codes, so a failed GIF carries number 1 together with its
            // text.
            outcome.errorNumber = 1;
            outcome.errorText = error;
            qCWarning(lcCapture) << "GIF not written:" << path << error;
        }
        return outcome;
    } else {
        // No writer for this name: nothing is written.
        qCInfo(lcCapture) << "no picture format for" << path;
        // errorNumber stays 0 here; the caller tells this case apart by its result.
        outcome.result = Result::UnknownFormat;
        return outcome;
    }
    QImageWriter writer(path, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    if (writer.write(image)) {
        outcome.result = Result::Written;
        return outcome;
    }
    // The number is QImageWriter's error value. result keeps its default, Failed.
    outcome.errorNumber = int(writer.error());
    outcome.errorText = writer.errorString();
    qCWarning(lcCapture) << "picture not written:" << path << outcome.errorText;
    return outcome;
}

QString PictureWriter::writeForSending(const QImage& picture, const QString& programDir) {
    const QString path = programFile(programDir, QStringLiteral("\\temp.jpg"));
    // Callers tell success from failure by whether the path is empty.
    return write(picture, path).result == Result::Written ? path : QString();
}

QString PictureWriter::failureMessage(const Outcome& outcome) {
    return QStringLiteral("在保存图片的过程中发生错误:\n\n错误号: %1\n错误描述: %2")
        .arg(outcome.errorNumber)
        .arg(outcome.errorText);
}

} // namespace movari
