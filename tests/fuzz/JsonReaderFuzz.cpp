// libFuzzer harness for the object-literal reader. Not part of the test suite.
// Build and run (clang with libFuzzer, from the repository root):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -Isrc \
//     $(pkg-config --cflags Qt6Core) tests/fuzz/JsonReaderFuzz.cpp src/core/Json{Parser,Path,Value}.cpp \
//     src/core/TextEscape.cpp \
//     $(pkg-config --libs Qt6Core) -o /tmp/json_fuzz && /tmp/json_fuzz -max_total_time=300 -max_len=4096

#include "core/JsonReader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using movari::JsonReader;
using movari::JsonValue;

namespace {

// Walks the parsed tree through the public readers so that every accessor sees
// whatever shapes the parser produced.
void walk(const JsonValue& value, int depth) {
    (void)value.toText();
    (void)value.toNumber();
    (void)value.length();
    if (depth > 8)
        return;
    if (value.isArray()) {
        for (qsizetype i = 0; i < value.length() && i < 16; ++i)
            walk(value.at(i), depth + 1);
        (void)value.at(-1);
        (void)value.at(value.length());
    }
    if (value.isObject()) {
        for (const QString& key : value.keys()) {
            (void)value.text(key);
            walk(value.member(key), depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QString error;
    if (auto value = JsonReader::parseUtf8(bytes, &error))
        walk(*value, 0);

    // The same bytes as text, and as a Read path over a small fixed document.
    const QString text = QString::fromUtf8(bytes);
    if (auto value = JsonReader::parse(text))
        walk(*value, 0);
    JsonReader reader;
    if (reader.Load(QStringLiteral("{a:[1,{b:'x'}],c:{d:null},e:\"s\"}")))
        (void)reader.Read(text);
    (void)movari::jsonEscape(text);
    (void)movari::jsStringLiteral(text);
    return 0;
}
