#include "PasswordScrambler.h"

#include <cstdint>

namespace movari {

namespace {

// A 24-bit linear congruential generator written out in full, so its sequence
// does not depend on the standard library or the compiler.
class FixedSequence {
public:
    double next() {
        m_state = (m_state * 1140671485u + 12820163u) & 0xFFFFFFu;
        return double(m_state) / double(0x1000000u);
    }

private:
    std::uint32_t m_state = 0x50000u;
};

int shift(FixedSequence& seq) {
    return int(97.0 * seq.next());
}

} // namespace

QString ScramblePwd(const QString& password) {
    FixedSequence seq;
    QString out;
    out.reserve(password.size());
    for (const QChar ch : password) {
        const int a = int(ch.unicode()) - 32;
        if (a < 0 || a > 94)
            continue;
        out += QChar(char16_t(32 + (a + shift(seq)) % 96));
    }
    return out;
}

QString UnscramblePwd(const QString& scrambled) {
    FixedSequence seq;
    QString out;
    out.reserve(scrambled.size());
    for (const QChar ch : scrambled) {
        const int a = int(ch.unicode()) - 32;
        if (a < 0 || a > 95)
            continue;
        int b = (a - shift(seq)) % 96;
        if (b < 0)
            b += 96;
        out += QChar(char16_t(32 + b));
    }
    return out;
}

} // namespace movari
