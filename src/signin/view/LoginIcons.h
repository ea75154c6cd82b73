#pragma once

#include <QIcon>
#include <QString>

// The login window's small painted icons.
namespace movari::LoginIcons {

QIcon presenceIcon(int size, const QString& ynoline);
QIcon gearIcon(int size);
QIcon modeIcon(int size, int mode);
QIcon keyboardIcon(int size);

} // namespace movari::LoginIcons
