/*
 * Unit tests for the screenshot annotation pieces that need no window: arrow geometry, the
 * snapshot history behind undo and redo, the tool-button state, the panel placement and clamping
 * helpers, and the rectangle and ellipse painters. The helpers store a snapshot's number in the
 * red channel of a 1x1 image, so the history tests can tell snapshots apart. The painter tests
 * draw onto white images at scales 1 and 2 and check every pixel against the logical box.
 */
#include "screenshot/AnnotationHistory.h"
#include "screenshot/AnnotationStyle.h"
#include "screenshot/ArrowGeometry.h"
#include "screenshot/EllipseTool.h"
#include "screenshot/RectangleTool.h"
#include "screenshot/ToolChoice.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace movari;

namespace {

void expectNear(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

QImage blank(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The number lives in the red channel, so it must stay within 0..255.
QImage numbered(int n) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(n, 0, 0));
    return image;
}

int numberOf(const QImage& image) {
    return qRed(image.pixel(0, 0));
}

} // namespace

// Each barb starts 10 back along the shaft from the tip and half that, 5, to one side. For (0,0)
// to (30,40) the unit direction is (0.6,0.8), so the base is (24,32), and adding and subtracting
// (-4,3) gives (20,35) and (28,29).
TEST(ArrowGeometry, BarbsGoBackAlongTheShaftAndHalfToEachSide) {
    const struct {
        QPointF start, tip, first, second;
    } cases[] = {
        {{0, 0}, {100, 0}, {90, 5}, {90, -5}},
        {{0, 0}, {30, 40}, {20, 35}, {28, 29}},
        {{50, 50}, {50, 10}, {55, 20}, {45, 20}},
    };
    for (const auto& c : cases) {
        const auto lines = arrowLines(c.start, c.tip, 10);
        ASSERT_TRUE(lines.has_value());
        expectNear(lines->leftBarb.p1(), c.first);
        expectNear(lines->rightBarb.p1(), c.second);
        expectNear(lines->leftBarb.p2(), c.tip);
        expectNear(lines->rightBarb.p2(), c.tip);
        expectNear(lines->shaft.p1(), c.start);
        expectNear(lines->shaft.p2(), c.tip);
    }
    // A degenerate arrow yields no lines at all. The cut-off lies between a shaft length of 1e-11
    // and one of 1e-9.
    EXPECT_FALSE(arrowLines({5, 5}, {5, 5}, 10).has_value());
    EXPECT_FALSE(arrowLines({5, 5}, {5 + 1e-11, 5}, 10).has_value());
    EXPECT_TRUE(arrowLines({5, 5}, {5 + 1e-9, 5}, 10).has_value());
}

TEST(AnnotationHistory, UndoRedoWithinTheirLimits) {
    AnnotationHistory history;
    // reset stores the frozen screen as snapshot 1, and each push adds a snapshot above the
    // current index.
    history.reset(numbered(1));
    history.push(numbered(2));
    history.push(numbered(3));
    history.push(numbered(4));
    EXPECT_EQ(history.undo(), AnnotationHistory::Undo::ShowSnapshot);
    EXPECT_EQ(history.undo(), AnnotationHistory::Undo::ShowSnapshot);
    EXPECT_EQ(numberOf(history.current()), 2);
    EXPECT_TRUE(history.redo());
    EXPECT_EQ(numberOf(history.current()), 3);
    EXPECT_EQ(history.undo(), AnnotationHistory::Undo::ShowSnapshot);

    // A new drawing drops what redo could have reached.
    history.push(numbered(5));
    // After undoing back to index 2, pushing 5 puts it at index 3 and lowers the top to 3, so
    // snapshots 3 and 4 are discarded.
    EXPECT_EQ(history.currentIndex(), 3);
    EXPECT_EQ(history.topIndex(), 3);
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(numberOf(history.current()), 5);

    EXPECT_EQ(history.undo(), AnnotationHistory::Undo::ShowSnapshot);
    EXPECT_EQ(history.undo(), AnnotationHistory::Undo::ShowSnapshot);
    EXPECT_EQ(numberOf(history.current()), 1);
    // Below the frozen screen: back to choosing a selection, still at snapshot 1.
    EXPECT_EQ(history.undo(), AnnotationHistory::Undo::BackToSelection);
    // BackToSelection leaves the index at 1 rather than moving below it.
    EXPECT_EQ(history.currentIndex(), 1);
    EXPECT_EQ(numberOf(history.current()), 1);
}

// The same tool and id chosen twice in a row, with the flag set the second time, folds the panel
// but keeps the tool. A different tool with the flag set keeps the panel as it is.
TEST(ToolChoice, TheSameButtonTwiceFoldsThePanelAndKeepsTheTool) {
    ToolChoice choice;
    EXPECT_EQ(choice.choose(ToolChoice::Tool::Arrow, 4, false), ToolChoice::Panel::Show);
    EXPECT_EQ(choice.choose(ToolChoice::Tool::Arrow, 4, true), ToolChoice::Panel::Hide);
    EXPECT_EQ(choice.tool(), ToolChoice::Tool::Arrow);
    EXPECT_EQ(choice.choose(ToolChoice::Tool::Arrow, 4, false), ToolChoice::Panel::Show);
    EXPECT_EQ(choice.choose(ToolChoice::Tool::Rectangle, 7, true), ToolChoice::Panel::Keep);
    EXPECT_EQ(choice.tool(), ToolChoice::Tool::Rectangle);
    // Another button in between: the tool button no longer folds the panel.
    choice.clicked(0);
    EXPECT_EQ(choice.choose(ToolChoice::Tool::Rectangle, 7, true), ToolChoice::Panel::Keep);
    choice.reset();
    EXPECT_FALSE(choice.toolOn());
}

TEST(AnnotationStyle, PanelPlacementClampAndSizes) {
    const QSize screen(800, 600);
    // The panel sits below the toolbar with a 3-pixel gap when it fits: 200 + 26 + 3 = 229, and
    // 229 + 37 = 266 is within 600. Otherwise it goes above, at 560 - 3 - 37 = 520.
    EXPECT_EQ(annotation::optionsPanelPosition(QRect(100, 200, 241, 26), QSize(245, 37), screen), QPoint(100, 229));
    // 529 + 3 + 37 = 569 ... 560 + 26 + 3 + 37 = 626 > 600: above the toolbar.
    EXPECT_EQ(annotation::optionsPanelPosition(QRect(100, 560, 241, 26), QSize(245, 37), screen), QPoint(100, 520));

    const QRect selection(100, 50, 200, 100);
    // Clamping stops at the selection's last pixel, so the far corner of (100,50 200x100) is
    // (299,149).
    EXPECT_EQ(annotation::clampInto(selection, QPoint(500, 500)), QPoint(299, 149));
    EXPECT_EQ(annotation::clampInto(selection, QPoint(0, 0)), QPoint(100, 50));
    EXPECT_EQ(annotation::clampInto(selection, QPoint(150, 60)), QPoint(150, 60));
    // Drawing starts only strictly inside the selection. x 100 on the left edge and 300 past the
    // last column are both rejected, while 101 is accepted.
    EXPECT_FALSE(annotation::startsDrawing(selection, QPoint(100, 80)));
    EXPECT_TRUE(annotation::startsDrawing(selection, QPoint(101, 80)));
    EXPECT_FALSE(annotation::startsDrawing(selection, QPoint(300, 80)));

    // Text that does not parse to a size in range falls back to 11. Surrounding spaces are
    // tolerated, and 0, -4 and 999 all fall back.
    const struct {
        const char* text;
        int size;
    } sizes[] = {{"11", 11}, {" 18 ", 18}, {"abc", 11}, {"", 11}, {"0", 11}, {"-4", 11}, {"999", 11}};
    for (const auto& s : sizes)
        EXPECT_EQ(annotation::fontSizeFrom(QString::fromLatin1(s.text)), s.size) << s.text;
    // The two values fit a width of 20 plus 10 per character.
    EXPECT_EQ(annotation::textBoxWidth(0), 20);
    EXPECT_EQ(annotation::textBoxWidth(3), 50);
}

// At scale 2 each logical pixel covers a 2x2 block, so the checks map device pixels back with
// integer division.
TEST(AnnotationTools, RectangleAndEllipseStayInTheirBoxWithCornersOnThePoints) {
    const QColor red(255, 0, 0);
    for (int scale : {1, 2}) {
        QImage rectangle = blank(QSize(60, 40) * scale);
        {
            QPainter painter(&rectangle);
            painter.scale(scale, scale);
            // Drawn from the bottom-right corner to the top-left one.
            RectangleTool().paint(painter, QPoint(40, 30), QPoint(10, 5), red);
        }
        // Only the outline of the inclusive box 10..40 by 5..30 may be red, even though the drag
        // starts from the opposite corner.
        for (int y = 0; y < 40 * scale; ++y) {
            for (int x = 0; x < 60 * scale; ++x) {
                const int lx = x / scale, ly = y / scale;
                const bool inBox = lx >= 10 && lx <= 40 && ly >= 5 && ly <= 30;
                const bool onEdge = inBox && (lx == 10 || lx == 40 || ly == 5 || ly == 30);
                ASSERT_EQ(rectangle.pixelColor(x, y) == red, onEdge) << scale << ":" << x << "," << y;
            }
        }
        QImage ellipse = blank(QSize(60, 40) * scale);
        {
            QPainter painter(&ellipse);
            painter.scale(scale, scale);
            EllipseTool().paint(painter, QPoint(10, 5), QPoint(40, 30), red);
        }
        int drawn = 0;
        for (int y = 0; y < 40 * scale; ++y)
            for (int x = 0; x < 60 * scale; ++x)
                if (ellipse.pixelColor(x, y) != Qt::white) {
                    ++drawn;
                    // The box is 31 by 26 logical pixels because both end points are inclusive.
                    ASSERT_TRUE(QRect(10 * scale, 5 * scale, 31 * scale, 26 * scale).contains(x, y)) << x << "," << y;
                }
        // More than 60 drawn pixels per scale rules out an almost empty outline.
        EXPECT_GT(drawn, 60 * scale);
        // The corners of the box stay clear; the middle of its top edge is drawn.
        EXPECT_EQ(ellipse.pixelColor(10 * scale, 5 * scale), QColor(Qt::white));
        EXPECT_NE(ellipse.pixelColor(25 * scale, 5 * scale), QColor(Qt::white));
    }
}
