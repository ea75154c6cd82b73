#pragma once

#include <QString>

#include <functional>

namespace movari {

// Where remembered passwords are kept when the desktop runs a keyring. Every
// call answers exactly once, later, on the caller's thread, and never after
// the keyring object is gone.
class PasswordKeyring {
public:
    enum class Answer {
        Done,        // read: found; write or remove: done
        Missing,     // read or remove: the keyring holds nothing under the key
        Unavailable, // no keyring, it refused, or it did not answer in time
    };
    using Reply = std::function<void(Answer answer, const QString& password)>;

    virtual ~PasswordKeyring() = default;
    virtual void read(const QString& key, Reply reply) = 0;
    virtual void write(const QString& key, const QString& password, Reply reply) = 0;
    virtual void remove(const QString& key, Reply reply) = 0;
};

} // namespace movari
