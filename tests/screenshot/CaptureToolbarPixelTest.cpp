// The capture toolbar and the selection's labels as drawn, pixel by pixel, over
// a black and a white screen. Registered twice: at 1x and with QT_SCALE_FACTOR=2.

#include "screenshot/view/CaptureToolbar.h"
#include "screenshot/view/CaptureWindow.h"

#include "CaptureDrag.h"
#include "FakeScreenGrabber.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace movari;

namespace {

const QColor OutlineColour(0x00, 0x7A, 0xEC);

class CaptureToolbarPixelTest : public ::testing::TestWithParam<QColor> {
protected:
    CaptureToolbarPixelTest() : grabber(QSize(400, 300), 1.0, GetParam()), window(grabber) { window.open(); }
    void drag(QPoint from, QPoint to) { dragOnCapture(window, from, to); }
    // The window as drawn, in device pixels; at() reads a logical point.
    void shoot() {
        const QPixmap pixmap = window.grab();
        ratio = pixmap.devicePixelRatio();
        shot = pixmap.toImage();
    }
    QColor at(int x, int y) const { return shot.pixelColor(int(x * ratio), int(y * ratio)); }
    // Every device pixel of a logical rectangle.
    template <typename F> void forEachPixel(QRect logical, F f) const {
        const QRect device(int(logical.x() * ratio), int(logical.y() * ratio), int(logical.width() * ratio),
                           int(logical.height() * ratio));
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                f(shot.pixelColor(x, y));
    }

    FakeScreenGrabber grabber;
    CaptureWindow window;
    QImage shot;
    qreal ratio = 1;
};

} // namespace

TEST_P(CaptureToolbarPixelTest, ToolbarHasItsBackgroundBorderAndReadableButtons) {
    drag({60, 50}, {340, 160});
    CaptureToolbar* bar = window.toolbar();
    ASSERT_TRUE(bar->isVisible());
    shoot();
    const QRect place = bar->geometry();
    // The border all round, the background inside it (left margin, before the first button).
    EXPECT_EQ(at(place.left(), place.center().y()), CaptureToolbar::Border);
    EXPECT_EQ(at(place.right(), place.center().y()), CaptureToolbar::Border);
    EXPECT_EQ(at(place.center().x(), place.top()), CaptureToolbar::Border);
    EXPECT_EQ(at(place.center().x(), place.bottom()), CaptureToolbar::Border);
    EXPECT_EQ(at(place.left() + 2, place.center().y()), CaptureToolbar::Background);
    for (int a = 0; a < 9; ++a) {
        const QToolButton* button = bar->button(CaptureToolbar::Action(a));
        const QRect area(bar->mapTo(&window, button->geometry().topLeft()), button->size());
        // Nothing of the screen shows through, and the picture stands out from the background.
        int screenPixels = 0, strongPixels = 0;
        forEachPixel(area, [&](const QColor& c) {
            if (c == GetParam())
                ++screenPixels;
            const int contrast = std::abs(c.lightness() - CaptureToolbar::Background.lightness());
            if (contrast > 90)
                ++strongPixels;
        });
        EXPECT_EQ(screenPixels, 0) << button->objectName().toStdString();
        EXPECT_GE(strongPixels, int(12 * ratio * ratio)) << button->objectName().toStdString();
    }
}

TEST_P(CaptureToolbarPixelTest, LabelsStayOnTheScreenAndOffTheSelectionOutline) {
    for (const QRect selection : {QRect(60, 80, 200, 100), QRect(60, 40, 200, 100), QRect(60, 0, 200, 100),
                                  QRect(330, 0, 70, 60)}) {
        window.open();
        drag(selection.topLeft(), selection.bottomRight() + QPoint(1, 1));
        ASSERT_EQ(window.selection().rect(), selection);
        // The colour label gets its text with the next pointer move.
        QMouseEvent move(QEvent::MouseMove, QPointF(selection.center()), window.mapToGlobal(QPointF(selection.center())),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        drag(selection.center(), selection.center());
        const QLabel* size = window.sizeLabel();
        const QLabel* colour = window.colourLabel();
        ASSERT_TRUE(size->isVisible() && colour->isVisible());
        ASSERT_FALSE(colour->text().isEmpty());
        const QRect screen = window.rect();
        EXPECT_TRUE(screen.contains(size->geometry())) << selection.y() << " " << size->y();
        EXPECT_TRUE(screen.contains(colour->geometry())) << selection.y() << " " << colour->y();
        shoot();
        // The outline's top row, one pixel above the selection, where it is on the screen.
        // At 2x the one-pixel outline fills one of the two device rows of that
        // logical row: the line is whole when one of them is all outline.
        if (selection.top() > 0) {
            const int rows = int(ratio);
            int fewestCovered = selection.width() * rows;
            for (int row = 0; row < rows; ++row) {
                int covered = 0;
                const int y = int((selection.top() - 1) * ratio) + row;
                for (int x = int(selection.left() * ratio); x < int(selection.right() * ratio); ++x)
                    if (shot.pixelColor(x, y) != OutlineColour)
                        ++covered;
                fewestCovered = std::min(fewestCovered, covered);
            }
            EXPECT_EQ(fewestCovered, 0) << "labels over the outline at y " << selection.top();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, CaptureToolbarPixelTest, ::testing::Values(QColor(Qt::black), QColor(Qt::white)),
                         [](const auto& info) { return info.param == QColor(Qt::black) ? "Black" : "White"; });
