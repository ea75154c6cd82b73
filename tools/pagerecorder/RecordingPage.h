#pragma once

#include "platform/Page.h"

#include <QMap>
#include <QString>
#include <QVector>

namespace movari {

// A page without a browser: records element writes and scripts in the order
// they happen and answers reads from a table. movari-cli prints what it
// recorded; the tests check it.
class RecordingPage final : public Page {
public:
    struct Event {
        enum Kind { Write, Script, Property } kind;
        QString target; // element id, "object.name", or empty for a script
        QString value;  // written value or script text
    };

    void runScript(const QString& script) override;
    void setElementValue(const QString& id, const QString& value) override;
    void readElementValue(const QString& id, std::function<void(QString)> done) override;
    void readProperty(const QString& object, const QString& name, std::function<void(QString)> done) override;
    void setProperty(const QString& object, const QString& name, const QString& value) override;

    // Values the reads answer with; element writes also update them.
    QMap<QString, QString> elements;
    QMap<QString, QString> properties; // key "object.name"

    QVector<Event> events;
};

} // namespace movari
