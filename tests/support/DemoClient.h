#pragma once

// The real client pointed at a demo service, as the end-to-end tests drive it.
// Header only: the tests that include it link the client themselves.

#include "app/ClientApp.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace movari::democlient {

// Writes service.ini in the program directory (iniPath) so that the login
// server and web site are the demo service at baseUrl; extraLines (each ending
// in "\n") are added to the [service] section. False when it cannot be written.
inline bool pointAtDemoService(const QString& iniPath, const QString& baseUrl, const QString& extraLines = {}) {
    QFile ini(iniPath);
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text =
        (QStringLiteral("[service]\nLoginServer=%1\nWebSite=%1\n").arg(baseUrl) + extraLines).toUtf8();
    return ini.write(text) == text.size();
}

// Types the account and password into the login window and presses "登  录".
// False when a control of the login window is missing.
inline bool typeAndPress(ClientApp& client, const QString& account, const QString& password) {
    auto* accountBox = client.window().findChild<QComboBox*>(QStringLiteral("accountBox"));
    auto* passwordBox = client.window().findChild<QLineEdit*>(QStringLiteral("passwordBox"));
    auto* button = client.window().findChild<QPushButton*>(QStringLiteral("signInButton"));
    if (!accountBox || !passwordBox || !button)
        return false;
    accountBox->setEditText(account);
    passwordBox->setText(password);
    button->click();
    return true;
}

} // namespace movari::democlient
