#pragma once

#include "store/JsonObjectText.h"

#include <QByteArray>
#include <QString>

namespace movari {

// A record list as the record classes return it: objects joined by commas,
// without enclosing brackets; no objects give empty text.
class JsonListText {
public:
    void append(const JsonObjectText& object);
    bool isEmpty() const { return m_items.isEmpty(); }
    QString text() const { return QString::fromUtf8(m_items); }

private:
    QByteArray m_items;
};

} // namespace movari
