/*
 * Tests that drive KeyboardWindow by clicking its buttons, found by object name, and check what
 * reaches the QLineEdit it types into and its own input() record. Each test gets a fresh password
 * box and keyboard from the fixture. The checks cover masked display, replacing existing text,
 * upper case, delete and clear, and the pixel layout the keyboard builds.
 */
#include "keyboard/KeyboardWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Password echo is what makes displayText() differ from text(), which the first test
        // relies on.
        box.setEchoMode(QLineEdit::Password);
        // Fixes the mask character so the masked display can be compared exactly.
        box.setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        // The keyboard is bound to the box here, before any test clicks a key.
        keyboard.initialize(&box, QString());
    }
    // A missing button fails the test, but ASSERT inside a void helper only returns from click(),
    // so the caller still runs its expectations.
    void click(const QString& name) {
        auto* key = keyboard.findChild<QPushButton*>(name);
        ASSERT_NE(key, nullptr) << name.toStdString();
        key->click();
    }

    QLineEdit box;
    // Declared after box, so it is destroyed first while the box it types into still exists.
    KeyboardWindow keyboard;
};

TEST_F(KeyboardTest, DigitsShowMaskedAndFillPwd) {
    click("key_1");
    click("key_2");
    click("key_3");
    EXPECT_EQ(box.displayText(), QStringLiteral("***"));
    EXPECT_EQ(keyboard.input().pwd(), QStringLiteral("123"));
    EXPECT_EQ(box.text(), QStringLiteral("123"));
    EXPECT_TRUE(keyboard.input().keyboardInputMark());
}

TEST_F(KeyboardTest, PlaceholderIsReplaced) {
    // Text already in the box is replaced by the first key rather than appended to, so the box
    // ends as "7".
    box.setText(QStringLiteral("密码"));
    click("key_7");
    EXPECT_EQ(box.text(), QStringLiteral("7"));
}

TEST_F(KeyboardTest, UpperCaseAndTheSpacedKey) {
    keyboard.findChild<QCheckBox*>("upperCase")->setChecked(true);
    click("key_a");
    click("key_1");
    click("key_m"); // its caption is drawn as "m ", but it types the letter alone
    keyboard.findChild<QCheckBox*>("upperCase")->setChecked(false);
    click("key_m");
    // Traced: "a" under upper case gives A, the digit is unaffected, "m" gives M while checked and
    // m once unchecked.
    EXPECT_EQ(keyboard.input().pwd(), QStringLiteral("A1Mm"));
    EXPECT_EQ(box.text(), QStringLiteral("A1Mm"));
    EXPECT_EQ(keyboard.findChild<QPushButton*>("key_m")->text(), QStringLiteral("m "));
}

TEST_F(KeyboardTest, DeleteAndClear) {
    // Deleting from an empty box leaves both the box and pwd() empty, without error.
    click("deleteKey"); // nothing to delete
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(keyboard.input().pwd(), QString());
    click("key_4");
    click("key_5");
    click("deleteKey");
    EXPECT_EQ(box.text(), QStringLiteral("4"));
    EXPECT_EQ(keyboard.input().pwd(), QStringLiteral("4"));
    click("clearKey");
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(keyboard.input().pwd(), QString());
}

TEST_F(KeyboardTest, LayoutFollowsTheTwipsTable) {
    // 96 dpi: 15 twips a pixel.
    EXPECT_EQ(keyboard.size(), QSize(374, 99));
    auto* nine = keyboard.findChild<QPushButton*>("key_9");
    ASSERT_NE(nine, nullptr);
    // Each expected pixel value times 15 is the twips the layout derives it from; for example 17
    // px is 255 twips.
    EXPECT_EQ(nine->geometry(), QRect(232, 20, 17, 17));
    auto* w = keyboard.findChild<QPushButton*>("key_w");
    auto* x = keyboard.findChild<QPushButton*>("key_x");
    EXPECT_LT(x->x(), w->x()); // x comes before w
    // Ten digits plus 26 letters. The anchored pattern leaves out deleteKey and clearKey.
    EXPECT_EQ(keyboard.findChildren<QPushButton*>(QRegularExpression("^key_")).size(), 10 + 13 + 13);
}

} // namespace
