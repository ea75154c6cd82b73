/*
 * Applies key presses to both the target box and Pwd. While the box shows the placeholder, typing
 * replaces it and deleting leaves it alone.
 */
#include "keyboard/KeyboardInput.h"

namespace movari {

void KeyboardInput::pressKey(const QString& caption) {
    // A key types its character only, whatever blank its caption carries ("m ").
    const QString key = caption.trimmed();
    const bool letter = !key.isEmpty() && key.front().isLetter();
    // Only letters follow the case setting: with upper case on, "m " types "M" and "1" stays "1".
    const QString typed = letter && m_upperCase ? key.toUpper() : key.toLower();
    if (m_target) {
        QString text = m_target->text();
        if (text == PasswordPlaceholder)
            text.clear();
        m_target->setText(text + typed);
    }
    m_mark = true;
    m_pwd += typed;
}

void KeyboardInput::deleteLast() {
    // Pwd is chopped even while the box shows the placeholder. Chopping an empty string does
    // nothing.
    m_pwd.chop(1);
    if (m_target) {
        QString text = m_target->text();
        if (!text.isEmpty() && text != PasswordPlaceholder) {
            text.chop(1);
            m_target->setText(text);
        }
    }
}

void KeyboardInput::clear() {
    m_pwd.clear();
    if (m_target)
        m_target->setText(QString());
}

} // namespace movari
