#pragma once

#include <QImage>
#include <QString>

namespace movari {

// Writes a finished screenshot in the format its file name's extension names:
// "jpg" (and "jpeg") JPEG of quality 80, "png", "gif", "tiff" (uncompressed,
// 24-bit colour) and "bmp".
class PictureWriter {
public:
    static constexpr int JpegQuality = 80;

    enum class Result { Written, UnknownFormat, Failed };
    struct Outcome {
        Result result = Result::Failed;
        int errorNumber = 0;
        QString errorText;
    };

    static Outcome write(const QImage& picture, const QString& path);
    // The extension that chooses the format: the text after the last ".", in lower case.
    static QString extensionOf(const QString& path);
    // Writes the picture to be sent as "\temp.jpg" in the program directory
    // (overwritten by every send); its full path, or "" when it could not be written.
    static QString writeForSending(const QImage& picture, const QString& programDir);

    // The message the agent sees when writing failed.
    static QString failureMessage(const Outcome& outcome);
};

} // namespace movari
