/*
 * Tests the picture save dialog through the QFileDialog it shows as a top-level window, and the
 * capture window's save button. The first two tests open the dialog over a temporary directory and
 * pick a file. They then accept or reject it and check how often the completion callback ran and
 * which file, if any, was written. The third test drags a selection in a capture window over a
 * FakeScreenGrabber. It then clicks the toolbar's save button and checks the image passed to the
 * save handler.
 */
#include "screenshot/view/CaptureToolbar.h"
#include "screenshot/view/CaptureWindow.h"
#include "screenshot/view/PictureSaveDialog.h"

#include "FakeScreenGrabber.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Finds the dialog by scanning visible top-level widgets for the name pictureSaveDialog, so tests
// reach what PictureSaveDialog::open showed without holding a pointer to it. It returns null when
// none is shown, and the ASSERT_NE checks turn that into a failure.
QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("pictureSaveDialog") && widget->isVisible())
            return qobject_cast<QFileDialog*>(widget);
    return nullptr;
}

// Each pixel depends on its position, e.g. (2,1) is (16,12,77), so a saved copy that was cropped,
// shifted or recoloured fails the comparison; the largest channel values, 232 and 228, stay within
// 255.
QImage picture() {
    QImage image(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            image.setPixelColor(x, y, QColor(x * 8, y * 12, 77));
    return image;
}

} // namespace

TEST(PictureSaveDialog, ChosenNameIsWrittenExactlyAndCancelWritesNothing) {
    QTemporaryDir dir;
    int done = 0;
    // The callback only counts completions; it captures done by reference so the test can read the
    // count afterwards.
    PictureSaveDialog::open(dir.path(), picture(), [&] { ++done; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("保存为"));
    // The dialog must open in the directory passed to open and offer exactly the filters that
    // PictureSaveDialog::nameFilters returns.
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(dialog->nameFilters(), PictureSaveDialog::nameFilters());
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("JPEG文件(*.jpg;*.jpeg)"));
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    dialog->selectFile(path);
    // accept is invoked by name through the meta-object; the checks that follow expect both the
    // write and the callback to have finished by the time the call returns.
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(done, 1);
    // The reloaded file is converted to RGB32 before comparing, because the decoded image's format
    // need not match the one written.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture());

    PictureSaveDialog::open(dir.path(), picture(), [&] { ++done; });
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(dir.filePath(QStringLiteral("never.png")));
    // Rejecting still runs the callback, so done goes from 1 to 2, but nothing may be written
    // under the selected name.
    dialog->reject();
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.png"))));
}

TEST(PictureSaveDialog, NameWithoutExtensionIsWrittenAsLowerCasePng) {
    QTemporaryDir dir;
    int done = 0;
    PictureSaveDialog::open(dir.path(), picture(), [&] { ++done; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(dir.filePath(QStringLiteral("plain")));
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(done, 1);
    // entryList proves that exactly one file exists, named plain with the lower-case png suffix
    // added.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain.png")});
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("plain.png"))).convertToFormat(QImage::Format_RGB32), picture());
}

TEST(PictureSaveDialog, SaveButtonHandsTheAnnotatedSelectionOn) {
    // A 200x150 fake screen at scale 1.0, so window coordinates and screen pixels match one to
    // one.
    FakeScreenGrabber grabber(QSize(200, 150), 1.0);
    CaptureWindow window(grabber);
    std::vector<QImage> saved;
    window.setSaveHandler([&](const QImage& image) { saved.push_back(image); });
    window.open();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
    // The move event is built by hand so that it carries the held left button, which a drag needs.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 50), window.mapToGlobal(QPointF(60, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(60, 50));
    window.toolbar()->button(CaptureToolbar::Action::Save)->click();
    ASSERT_EQ(saved.size(), 1u);
    // The drag from (10,10) to (60,50) gives a 50x40 selection, and its top-left pixel must be the
    // grabber's pattern at screen point (10,10).
    EXPECT_EQ(saved[0].size(), QSize(50, 40));
    EXPECT_EQ(saved[0].pixelColor(0, 0), FakeScreenGrabber::patternColour(10, 10));
    // Saving also closes the capture.
    EXPECT_FALSE(window.isOpen());
}
