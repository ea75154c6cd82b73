#pragma once

#include <QString>

namespace movari {

// What the on-screen keyboard types: digits and letters go into the target
// box (the login window's password box, which shows them masked with "*") and
// into the typed-password buffer Pwd.
class KeyboardInput {
public:
    // The box the keys type into.
    class Target {
    public:
        virtual ~Target() = default;
        virtual QString text() const = 0;
        virtual void setText(const QString& text) = 0;
    };

    static inline const QString PasswordPlaceholder = QStringLiteral("密码");

    void setTarget(Target* target) { m_target = target; }

    // A digit or letter key with its caption ("1", "a", "m "); blanks around the caption are not typed.
    void pressKey(const QString& caption);
    // "删除": the last character of Pwd and of the box.
    void deleteLast();
    // "清空密码": both emptied.
    void clear();

    void setUpperCase(bool on) { m_upperCase = on; }
    bool upperCase() const { return m_upperCase; }

    const QString& pwd() const { return m_pwd; }
    // Set once a key typed into the box.
    bool keyboardInputMark() const { return m_mark; }

private:
    Target* m_target = nullptr;
    QString m_pwd;
    bool m_upperCase = false;
    bool m_mark = false;
};

} // namespace movari
