#include "screenshot/Selection.h"

#include <gtest/gtest.h>

using namespace movari;
using Button = Selection::Button;

namespace {

const QSize Screen(800, 600);

// A selection drawn with a left drag from one point to another and released.
Selection drawn(QPoint from, QPoint to) {
    Selection selection(Screen);
    selection.press(from, Button::Left);
    selection.dragTo(to);
    EXPECT_EQ(selection.release(Button::Left), Selection::AfterRelease::ShowToolbar);
    return selection;
}

} // namespace

TEST(Selection, DrawnInAnyDirectionGivesTheSameRectangle) {
    const QRect expected(100, 50, 200, 120);
    const struct {
        QPoint from, to;
    } cases[] = {
        {{100, 50}, {300, 170}},
        {{300, 170}, {100, 50}},
        {{300, 50}, {100, 170}},
        {{100, 170}, {300, 50}},
    };
    for (const auto& c : cases) {
        const Selection selection = drawn(c.from, c.to);
        EXPECT_EQ(selection.rect(), expected) << c.from.x() << "," << c.from.y();
        EXPECT_TRUE(selection.isMoving());
        EXPECT_EQ(selection.sizeText(), QStringLiteral("200x120"));
    }
}

TEST(Selection, LabelsStayAboveTheOutlineAndOnTheScreen) {
    const QSize screen(800, 600);
    const QSize label(60, 14);
    const struct {
        QRect selection;
        QSize sizeLabel, colourLabel;
        QPoint expected;
    } cases[] = {
        // Room above: 33 above the top, as usual.
        {{100, 50, 200, 120}, label, label, {102, 17}},
        // Taller labels (a larger scale) rise so that the colour label clears the outline.
        {{100, 80, 200, 120}, {60, 24}, {80, 24}, {102, 28}},
        // No room above: just inside the selection's top edge.
        {{100, 0, 200, 120}, label, label, {102, 1}},
        {{100, 20, 200, 120}, label, label, {102, 21}},
        // At the right edge the labels move left to stay on the screen.
        {{770, 100, 30, 30}, label, {90, 14}, {710, 67}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Selection::labelsPosition(c.selection, c.sizeLabel, c.colourLabel, screen), c.expected)
            << c.selection.x() << "," << c.selection.y();
}

TEST(Selection, MovingIsKeptOnTheScreen) {
    // Selection 200x120 at (100,50); the drag starts at (150,100) inside it.
    const struct {
        QPoint to;
        QPoint topLeft;
    } cases[] = {
        {{160, 130}, {110, 80}},  // plain move
        {{0, 100}, {0, 50}},      // past the left edge
        {{150, 0}, {100, 0}},     // past the top edge
        {{790, 100}, {600, 50}},  // past the right edge: right edge at the screen width
        {{150, 599}, {100, 480}}, // past the bottom edge
        {{-50, -70}, {0, 0}},
    };
    for (const auto& c : cases) {
        Selection selection = drawn({100, 50}, {300, 170});
        selection.press({150, 100}, Button::Left);
        selection.dragTo(c.to);
        EXPECT_EQ(selection.rect(), QRect(c.topLeft, QSize(200, 120))) << c.to.x() << "," << c.to.y();
        selection.release(Button::Left);
        // The next move starts from where this one left the selection.
        selection.press(c.topLeft + QPoint(1, 1), Button::Left);
        selection.dragTo(c.topLeft + QPoint(2, 1));
        EXPECT_EQ(selection.rect().topLeft(), QPoint(std::min(c.topLeft.x() + 1, 600), c.topLeft.y()));
    }
}

TEST(Selection, PressOutsideStartsANewSelection) {
    Selection selection = drawn({100, 50}, {300, 170});
    selection.press({500, 400}, Button::Left);
    EXPECT_FALSE(selection.isMoving());
    selection.dragTo({450, 300});
    EXPECT_EQ(selection.rect(), QRect(450, 300, 50, 100));
}

TEST(Selection, RightClicksClearTheSelectionThenEndTheTool) {
    Selection selection = drawn({100, 50}, {300, 170});
    // Right click inside: the selection goes, the tool stays.
    selection.press({150, 100}, Button::Right);
    EXPECT_FALSE(selection.isShown());
    EXPECT_EQ(selection.release(Button::Right), Selection::AfterRelease::Nothing);
    // A second right click, with no selection: the tool ends.
    selection.press({150, 100}, Button::Right);
    EXPECT_EQ(selection.release(Button::Right), Selection::AfterRelease::EndCapture);

    // With no selection at all, one right click ends it.
    Selection fresh(Screen);
    fresh.press({10, 10}, Button::Right);
    EXPECT_EQ(fresh.release(Button::Right), Selection::AfterRelease::EndCapture);

    // A right click outside a selection clears it and keeps the tool.
    Selection outside = drawn({100, 50}, {300, 170});
    outside.press({700, 500}, Button::Right);
    EXPECT_EQ(outside.release(Button::Right), Selection::AfterRelease::Nothing);
}

TEST(Selection, DoubleClickSendsOnlyInsideAfterALeftPress) {
    Selection selection = drawn({100, 50}, {300, 170});
    EXPECT_EQ(selection.doubleClick({200, 100}, Button::Left), Selection::AfterDoubleClick::Send);
    EXPECT_EQ(selection.doubleClick({20, 10}, Button::Left), Selection::AfterDoubleClick::EndCapture);
    EXPECT_EQ(selection.doubleClick({200, 100}, Button::Right), Selection::AfterDoubleClick::EndCapture);

    // A click without a drag gives an empty selection, which a double click does not send.
    Selection click(Screen);
    click.press({40, 40}, Button::Left);
    click.release(Button::Left);
    EXPECT_EQ(click.doubleClick({40, 40}, Button::Left), Selection::AfterDoubleClick::EndCapture);
}

TEST(Selection, ClearReturnsToDrawing) {
    Selection selection = drawn({100, 50}, {300, 170});
    selection.clear();
    EXPECT_FALSE(selection.isMoving());
    EXPECT_FALSE(selection.isShown());
    EXPECT_TRUE(selection.rect().isEmpty());
    selection.press({10, 10}, Button::Left);
    selection.dragTo({30, 20});
    EXPECT_EQ(selection.rect(), QRect(10, 10, 20, 10));
}

TEST(Selection, ToolbarBelowTheSelectionOrInsideItAtTheBottom) {
    const QSize toolbar(241, 26);
    const struct {
        QRect selection;
        QPoint expected;
    } cases[] = {
        {{100, 50, 300, 100}, {159, 154}}, // below, right edges aligned
        {{100, 500, 300, 70}, {159, 574}}, // 570 + 4 + 26 = 600: still fits
        {{100, 500, 300, 71}, {159, 541}}, // one more pixel: inside the selection
        {{10, 50, 100, 100}, {0, 154}},    // would start left of the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(Selection::toolbarPosition(c.selection, toolbar, Screen), c.expected) << c.selection.y();
}
