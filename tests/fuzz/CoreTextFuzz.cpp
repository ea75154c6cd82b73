// libFuzzer harness for the core text readers: GBK, the password and XOR codecs, the
// settings line and the saved-accounts INI file. Not part of the test suite.
// Build and run (clang with libFuzzer, from the repository root):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -Isrc \
//     $(pkg-config --cflags Qt6Core) tests/fuzz/CoreTextFuzz.cpp src/core/*.cpp \
//     $(pkg-config --libs Qt6Core) -o /tmp/coretext_fuzz && /tmp/coretext_fuzz -max_total_time=300

#include "core/Gbk.h"
#include "core/LoginForm.h"
#include "core/PasswordScrambler.h"
#include "core/SavedAccounts.h"
#include "core/SettingsFile.h"
#include "core/TextCodecs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

using namespace movari;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t key = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);

    (void)fromGbk(bytes);
    (void)toGbk(text);
    (void)gbkCodes(text);
    (void)ly_jiami(text, key);
    (void)XorHex(text, key);
    (void)ScramblePwd(text);
    (void)UnscramblePwd(text);
    (void)UnscramblePwd(QString::fromLatin1(bytes));

    // The settings line: the key is the text up to the first newline.
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    const QString settingKey = newline < 0 ? QString() : text.left(newline);
    const QString line = newline < 0 ? text : text.mid(newline + 1);
    (void)SettingsFile::valueIn(line, settingKey);
    (void)SettingsFile::withValue(line, settingKey, QStringLiteral("1"));

    // The saved accounts, from a program directory holding these bytes as both files.
    static const QString dir = QDir::tempPath() + QStringLiteral("/coretext-fuzz-%1").arg(::getpid());
    QDir().mkpath(dir);
    SavedAccounts accounts(dir);
    for (const QString& path : {accounts.accountsPath(), accounts.lastLoginPath()}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    LoginFormModel form;
    accounts.loadAccounts(form);
    for (int i = -1; i <= int(form.accounts.size()); ++i) {
        accounts.fillFormFromEntry(form, i);
        accounts.fillFormFromFullList(form, i);
    }
    (void)SavedAccounts::lastLoginLine(form);
    return 0;
}
