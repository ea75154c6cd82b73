/*
 * Drives a real CaptureWindow over a fake screen grabber with synthetic mouse and key events, once
 * at device pixel ratio 1 and once at 2. The fixture opens the window, drags the selection (50,40
 * 200x100) and keeps the frozen picture. Its handlers count cancels and collect sent pictures.
 * Tests then pick tools through the toolbar, draw, and check history indexes and the pixels of the
 * selected or whole picture. at() converts logical points to device pixels, so the same
 * expectations hold at both ratios.
 */
#include "screenshot/view/CaptureOptionsPanel.h"
#include "screenshot/view/CaptureToolbar.h"
#include "screenshot/view/CaptureWindow.h"

#include "FakeScreenGrabber.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// A capture window on a pattern screen with the selection (50,40 200x100) drawn.
class AnnotationViewTest : public ::testing::TestWithParam<qreal> {
protected:
    // The order matters: the handlers are set before open, and the selection drag must finish
    // before the frozen picture is read.
    AnnotationViewTest() : grabber(QSize(400, 300), GetParam()), window(grabber) {
        window.setCancelHandler([this] { ++cancelled; });
        window.setSendHandler([this](const QImage& picture) { sent.push_back(picture); });
        window.open();
        drag({50, 40}, {250, 140});
        frozen = window.picture();
    }
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(&window, button, {}, from);
        // The move event is built by hand so that the held button appears in its buttons mask
        // during the drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), window.mapToGlobal(QPointF(to)), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        QTest::mouseRelease(&window, button, {}, to);
    }
    void click(CaptureToolbar::Action action) { window.toolbar()->button(action)->click(); }
    // Device pixels of the logical point's top-left.
    QColor at(const QImage& image, int x, int y) const {
        return image.pixelColor(int(x * GetParam()), int(y * GetParam()));
    }

    FakeScreenGrabber grabber;
    CaptureWindow window;
    QImage frozen;
    int cancelled = 0;
    std::vector<QImage> sent;
};

const QColor Red(255, 0, 0);

} // namespace

// The drag ends at x 390, past the selection's right edge at 250, so the rectangle is clamped to
// the selection's last column, 199 in picture coordinates.
TEST_P(AnnotationViewTest, RectangleDraggedPastTheSelectionEndsAtItsEdgeAndIsSentInRed) {
    click(CaptureToolbar::Action::Rectangle);
    EXPECT_TRUE(window.optionsPanel()->isVisible());
    EXPECT_FALSE(window.optionsPanel()->fontSizeBox()->isVisible());
    drag({100, 60}, {390, 120});
    // The selection and toolbar stay where they were.
    EXPECT_EQ(window.selection().rect(), QRect(50, 40, 200, 100));
    // Index 1 is the frozen selection and index 2 is the rectangle.
    EXPECT_EQ(window.history().currentIndex(), 2);
    const QImage picture = window.selectedPicture();
    // Picture coordinates: the selection starts at (50,40).
    for (int y = 20; y <= 80; ++y) {
        EXPECT_EQ(at(picture, 50, y), Red) << y;
        EXPECT_EQ(at(picture, 199, y), Red) << y; // the selection's last column
    }
    // Inside the rectangle the pattern shows through unchanged. Picture (120,50) is screen
    // (170,90), scaled to device pixels for the pattern lookup.
    EXPECT_EQ(at(picture, 120, 50), FakeScreenGrabber::patternColour(int(170 * GetParam()), int(90 * GetParam())));

    // A double click inside the selection sends the picture, and the sent image equals the
    // selected picture, red edge included.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(120, 90));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], window.selectedPicture());
    EXPECT_EQ(at(sent[0], 199, 50), Red);
}

// Undo comes from the toolbar and Ctrl+Z, and redo from Ctrl+Y. The test steps through the arrow,
// then the ellipse, and back to the frozen picture.
TEST_P(AnnotationViewTest, UndoRedoAndANewDrawingDropsRedo) {
    click(CaptureToolbar::Action::Arrow);
    drag({60, 50}, {120, 100});
    const QImage arrow = window.picture();
    EXPECT_NE(arrow, frozen);
    click(CaptureToolbar::Action::Ellipse);
    drag({130, 60}, {200, 120});
    const QImage both = window.picture();
    click(CaptureToolbar::Action::Undo);
    EXPECT_EQ(window.picture(), arrow);
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(window.picture(), both);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.picture(), frozen);
    // A zero-length arrow draws nothing but is still a step.
    click(CaptureToolbar::Action::Arrow);
    drag({70, 70}, {70, 70});
    EXPECT_EQ(window.picture(), frozen);
    EXPECT_EQ(window.history().currentIndex(), 2);
    // Redo has nothing left to restore, because the empty arrow's push dropped the arrow and
    // ellipse snapshots.
    click(CaptureToolbar::Action::Redo);
    EXPECT_EQ(window.history().currentIndex(), 2);
}

// Undo at the first snapshot hides the toolbar, panel and size label and clears the tool. A new
// drag then chooses a fresh selection.
TEST_P(AnnotationViewTest, UndoWithoutDrawingsGoesBackToChoosingASelection) {
    click(CaptureToolbar::Action::Rectangle);
    click(CaptureToolbar::Action::Undo);
    EXPECT_FALSE(window.toolbar()->isVisible());
    EXPECT_FALSE(window.optionsPanel()->isVisible());
    EXPECT_FALSE(window.sizeLabel()->isVisible());
    EXPECT_EQ(window.tool(), ToolChoice::Tool::None);
    EXPECT_EQ(window.picture(), frozen);
    drag({10, 10}, {30, 40});
    EXPECT_EQ(window.selection().rect(), QRect(10, 10, 20, 30));
}

TEST_P(AnnotationViewTest, ArrowButtonTwiceFoldsThePanelAndThePaletteSetsTheColour) {
    click(CaptureToolbar::Action::Arrow);
    EXPECT_TRUE(window.optionsPanel()->isVisible());
    // The panel opens 3 pixels below the toolbar, which is the case where it fits on screen.
    EXPECT_EQ(window.optionsPanel()->pos(),
              QPoint(window.toolbar()->x(), window.toolbar()->y() + window.toolbar()->height() + 3));
    click(CaptureToolbar::Action::Arrow);
    EXPECT_FALSE(window.optionsPanel()->isVisible());
    EXPECT_EQ(window.tool(), ToolChoice::Tool::Arrow);
    click(CaptureToolbar::Action::Rectangle);
    window.optionsPanel()->swatch(13)->click(); // blue
    drag({60, 50}, {120, 100});
    // Picture point (10,30) is screen point (60,70), which lies on the rectangle's left edge.
    EXPECT_EQ(at(window.selectedPicture(), 10, 30), QColor(0, 0, 255));
}

TEST_P(AnnotationViewTest, TextBoxGrowsWithItsTextAndIsStampedOnTheNextClick) {
    click(CaptureToolbar::Action::Text);
    EXPECT_TRUE(window.optionsPanel()->fontSizeBox()->isVisibleTo(window.optionsPanel()));
    // The font size is set before the click, so the box opens with size 20.
    window.optionsPanel()->fontSizeBox()->setCurrentText(QStringLiteral("20"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(60, 60));
    QPlainTextEdit* box = window.textBox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->pos(), QPoint(60, 60));
    EXPECT_EQ(box->width(), 375);
    EXPECT_EQ(window.history().currentIndex(), 1);
    QTest::keyClicks(box, QStringLiteral("WWW"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("WWW"));
    EXPECT_EQ(box->width(), 40); // two characters before the third key
    // Clicking elsewhere stamps the text into the picture as step 2, then hides and empties the
    // box.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 120));
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(box->toPlainText().isEmpty());
    EXPECT_EQ(window.history().currentIndex(), 2);
    // Red text now lies right of and below the box's corner.
    const QImage picture = window.selectedPicture();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == Red) {
                ++red;
                // The box corner (60,60) is picture point (10,20), so no red may lie above it or
                // to its left.
                ASSERT_GE(x, int(10 * GetParam()));
                ASSERT_GE(y, int(20 * GetParam()));
            }
    EXPECT_GT(red, 20);
}

TEST_P(AnnotationViewTest, CtrlCCopiesTheAnnotatedSelection) {
    click(CaptureToolbar::Action::Rectangle);
    drag({60, 50}, {120, 100});
    // Ctrl+C copies without closing the window. The clipboard image is converted to RGB32 before
    // comparing, to match the format of the selected picture.
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), window.selectedPicture());
    EXPECT_TRUE(window.isOpen());
}

// Every test runs at ratio 1.0 and again at 2.0.
INSTANTIATE_TEST_SUITE_P(PixelRatio, AnnotationViewTest, ::testing::Values(1.0, 2.0));
