/*
 * Saves a QImage as a single-frame GIF. The picture is reduced to at most 256 colours, and its
 * palette is padded to a power-of-two size and handed to giflib. Then each row is written as
 * palette indices. The local GifFile holder closes the giflib handle on any early return, while
 * the normal path closes it itself so that the close status can be reported. Every failure returns
 * false and, when error is not null, leaves a text there.
 */
#include "screenshot/GifWriter.h"

#include <QFile>

#include <gif_lib.h>

#include <vector>

namespace movari {

namespace {
// Closes the file on every way out.
struct GifFile {
    GifFileType* file = nullptr;
    ~GifFile() {
        if (file)
            EGifCloseFile(file, nullptr);
    }
};
} // namespace

bool writeGif(const QImage& picture, const QString& path, QString* error) {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (picture.isNull())
        return fail(QStringLiteral("empty picture"));
    // Going through RGB32 first drops any alpha channel, so the palette holds opaque colours only.
    // Threshold dithering maps each pixel to a palette colour without scattering dots.
    const QImage indexed =
        picture.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QList<QRgb> table = indexed.colorTable();
    // A GIF palette has a power-of-two size from 2 to 256.
    int mapSize = 2;
    // Example: a table of 5 colours makes mapSize 2, then 4, then 8; the three unused entries stay
    // black from the fill below.
    while (mapSize < table.size())
        mapSize *= 2;
    std::vector<GifColorType> colours(mapSize, GifColorType{0, 0, 0});
    for (int i = 0; i < table.size(); ++i)
        colours[i] =
            GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
    if (!map)
        return fail(QStringLiteral("no memory for the palette"));

    int status = 0;
    GifFile gif;
    // false: an existing file at path is replaced rather than refused.
    gif.file = EGifOpenFileName(QFile::encodeName(path).constData(), false, &status);
    if (!gif.file) {
        GifFreeMapObject(map);
        return fail(QString::fromUtf8(GifErrorString(status)));
    }
    const bool written = EGifPutScreenDesc(gif.file, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK &&
                         EGifPutImageDesc(gif.file, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // The palette is freed here whether or not the descriptors were written, before any return
    // below.
    GifFreeMapObject(map);
    if (!written)
        return fail(QString::fromUtf8(GifErrorString(gif.file->Error)));
    std::vector<GifPixelType> line(indexed.width());
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        // EGifPutLine takes a writable buffer, so each constant scan line is copied into one
        // first.
        std::copy(row, row + indexed.width(), line.begin());
        if (EGifPutLine(gif.file, line.data(), indexed.width()) != GIF_OK)
            return fail(QString::fromUtf8(GifErrorString(gif.file->Error)));
    }
    int closeStatus = 0;
    const int closed = EGifCloseFile(gif.file, &closeStatus);
    // EGifCloseFile has already been called, so clearing the handle keeps the holder's destructor
    // from closing it a second time.
    gif.file = nullptr;
    if (closed != GIF_OK)
        return fail(QString::fromUtf8(GifErrorString(closeStatus)));
    return true;
}

} // namespace movari
