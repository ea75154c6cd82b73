// libFuzzer harness for the QQWry database reader on damaged files. Not part of the test suite.
// The input is two addresses to look up (8 bytes) followed by the file, padded or cut to
// one page, so that a read past the end of the mapping faults instead of reading the
// zero fill of the last page. Build and run (clang with libFuzzer, from the repository root):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -Isrc \
//     $(pkg-config --cflags Qt6Core) tests/fuzz/QQWryFuzz.cpp src/iplocation/*.cpp src/core/*.cpp \
//     $(pkg-config --libs Qt6Core) -o /tmp/qqwry_fuzz && /tmp/qqwry_fuzz -max_total_time=300 -max_len=4104

#include "iplocation/IpLocator.h"
#include "iplocation/QQWryDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

using movari::IpLocator;
using movari::QQWryDatabase;

namespace {

constexpr qsizetype FileSize = 4096;

QString databasePath() {
    static const QString path = QDir::tempPath() + QStringLiteral("/qqwry-fuzz-%1.dat").arg(::getpid());
    return path;
}

// Writes the file beside its final name and renames it over, so every input gets
// a new inode and is mapped afresh.
bool writeDatabase(const QByteArray& bytes) {
    const QString temp = databasePath() + QStringLiteral(".new");
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(databasePath()).constData()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9)
        return 0;
    std::uint32_t ips[2];
    std::memcpy(ips, data, sizeof ips);
    QByteArray file(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));
    file.resize(FileSize, '\0');
    // Every lookup looks at the file; a small cache limit now and then takes the path
    // of texts that find no room in the cache.
    QQWryDatabase::setRecheckInterval(std::chrono::milliseconds(0));
    QQWryDatabase::setTextCacheLimit(data[8] & 1 ? 1 : 16384);
    if (!writeDatabase(file))
        return 0;

    IpLocator cip(databasePath(), QStringLiteral("CZ88.NET"));
    for (std::uint32_t ip : {ips[0], ips[1], 0u, 0xFFFFFFFFu}) {
        cip.lookUp(IpLocator::numberToAddress(ip));
        (void)cip.country().size();
        (void)cip.area().size();
    }
    return 0;
}
