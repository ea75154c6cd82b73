#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace movari {

// Builds one JSON object of a record list: pairs in the order they are added,
// string values escaped so that any stored text gives valid JSON. Built in
// UTF-8 so that column values are copied straight from the engine.
class JsonObjectText {
public:
    JsonObjectText& add(const char* key, const QString& value);
    // A string value given as UTF-8 (a column read with Statement::utf8).
    JsonObjectText& add(const char* key, QByteArrayView utf8);
    JsonObjectText& add(const char* key, const char* utf8) { return add(key, QByteArrayView(utf8)); }
    // A value written without quotes (a fixed number).
    JsonObjectText& addRaw(const char* key, const QString& value);
    QString text() const;
    // Appends the object ("{...}") as UTF-8.
    void appendTo(QByteArray& out) const;

private:
    void startPair(const char* key);

    QByteArray m_pairs;
};

} // namespace movari
