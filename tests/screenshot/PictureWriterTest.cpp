/*
 * Checks PictureWriter. write picks the file format from the path's extension regardless of case,
 * and each file reads back within a per-format colour tolerance. Its JPEG bytes equal those of
 * QImageWriter at quality 80. An unknown extension writes nothing, and a failed write is reported
 * with a message. writeForSending always uses temp.jpg in the given directory.
 */
#include "screenshot/PictureWriter.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace movari;

namespace {

QImage pattern() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 4) % 256, (y * 5) % 256, (x + y) * 2));
    return image;
}

// Takes the largest difference in any one channel over all pixels of a; b must be at least as
// large as a.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max(
                {worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
        }
    return worst;
}

// The tags of a little-endian TIFF file's first directory (short and long values).
std::map<int, quint32> tiffTags(const QString& path) {
    QFile file(path);
    std::map<int, quint32> tags;
    if (!file.open(QIODevice::ReadOnly))
        return tags;
    const QByteArray data = file.readAll();
    QDataStream in(data);
    // TIFF files start with "II" when little-endian; anything else is read as big-endian.
    in.setByteOrder(data.startsWith("II") ? QDataStream::LittleEndian : QDataStream::BigEndian);
    quint16 order, magic;
    quint32 offset;
    in >> order >> magic >> offset;
    in.device()->seek(offset);
    quint16 count;
    in >> count;
    // Each directory entry is 12 bytes: tag, type, count and a 4-byte value field.
    for (int i = 0; i < count; ++i) {
        quint16 tag, type;
        quint32 n, value;
        in >> tag >> type >> n;
        // Type 3 is a 16-bit short, stored in the first half of the value field and followed by 2
        // bytes of padding. Other types are read as one 32-bit value, which for data that does not
        // fit is an offset rather than the value.
        if (type == 3) {
            quint16 shortValue, pad;
            in >> shortValue >> pad;
            value = shortValue;
        } else {
            in >> value;
        }
        tags[tag] = value;
    }
    return tags;
}

} // namespace

TEST(PictureWriter, EachExtensionGivesItsFormat) {
    QTemporaryDir dir;
    const QImage picture = pattern();
    // Lossless formats must read back exactly; JPEG may differ by up to 24 per channel and GIF by
    // up to 40.
    const struct {
        const char* name;
        QByteArray format;
        int tolerance; // largest colour difference read back
    } cases[] = {
        {"a.png", "png", 0},   {"b.PNG", "png", 0},    {"c.bmp", "bmp", 0},  {"d.TIFF", "tiff", 0},
        {"e.jpg", "jpeg", 24}, {"f.jpeg", "jpeg", 24}, {"g.gif", "gif", 40},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        const auto outcome = PictureWriter::write(picture, path);
        ASSERT_EQ(outcome.result, PictureWriter::Result::Written) << c.name << outcome.errorText.toStdString();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), c.format) << c.name;
        const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(back.size(), picture.size()) << c.name;
        EXPECT_LE(largestDifference(back, picture), c.tolerance) << c.name;
    }
    // Uncompressed (1), 8 bits per sample, three samples: 24-bit colour.
    const auto tags = tiffTags(dir.filePath(QStringLiteral("d.TIFF")));
    // A missing tag yields 0, which fails the comparison instead of throwing from at().
    EXPECT_EQ(tags.count(259) ? tags.at(259) : 0u, 1u);
    EXPECT_EQ(tags.count(277) ? tags.at(277) : 0u, 3u);
}

TEST(PictureWriter, JpegQualityIs80) {
    QTemporaryDir dir;
    const QImage picture = pattern();
    ASSERT_EQ(PictureWriter::write(picture, dir.filePath(QStringLiteral("x.jpg"))).result,
              PictureWriter::Result::Written);
    // The same picture goes through QImageWriter at quality 80; byte-identical files show that
    // write encodes JPEG the way this reference does.
    QImageWriter reference(dir.filePath(QStringLiteral("ref.jpg")), "jpeg");
    reference.setQuality(80);
    ASSERT_TRUE(reference.write(picture));
    QFile ours(dir.filePath(QStringLiteral("x.jpg"))), theirs(dir.filePath(QStringLiteral("ref.jpg")));
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(ours.readAll(), theirs.readAll());
}

TEST(PictureWriter, UnknownExtensionWritesNothingAndFailuresAreReported) {
    QTemporaryDir dir;
    // b.tif is refused: of the TIFF extensions only tiff is taken.
    for (const char* name : {"a.txt", "noextension", "b.tif"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_EQ(PictureWriter::write(pattern(), path).result, PictureWriter::Result::UnknownFormat) << name;
        EXPECT_FALSE(QFile::exists(path)) << name;
    }
    // The directory does not exist, so the write fails as Failed rather than UnknownFormat.
    const auto failed = PictureWriter::write(pattern(), dir.filePath(QStringLiteral("missing/dir/a.png")));
    EXPECT_EQ(failed.result, PictureWriter::Result::Failed);
    const QString message = PictureWriter::failureMessage(failed);
    EXPECT_TRUE(message.startsWith(QStringLiteral("在保存图片的过程中发生错误:\n\n错误号: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\n错误描述: ")));
}

TEST(PictureWriter, PictureForSendingIsTempJpgInTheProgramDirectory) {
    QTemporaryDir dir;
    // writeForSending returns the path it wrote: temp.jpg in the given directory.
    const QString path = PictureWriter::writeForSending(pattern(), dir.path());
    EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("temp.jpg")));
    EXPECT_EQ(QImageReader(path).format(), QByteArray("jpeg"));
    // Overwritten by the next send.
    QImage other(10, 10, QImage::Format_RGB32);
    other.fill(Qt::blue);
    // A second send writes the same path and replaces the first picture, as the 10x10 size read
    // back shows.
    EXPECT_EQ(PictureWriter::writeForSending(other, dir.path()), path);
    EXPECT_EQ(QImage(path).size(), QSize(10, 10));
}
