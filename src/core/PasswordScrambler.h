#pragma once

#include <QString>

namespace movari {

// Reversible scrambling of remembered passwords. Both directions restart the
// same generator from a fixed starting state, so every build on every platform draws the same
// sequence. Characters outside printable ASCII are dropped when scrambling;
// scrambled text holds codes 32..127.
QString ScramblePwd(const QString& password);
QString UnscramblePwd(const QString& scrambled);

} // namespace movari
