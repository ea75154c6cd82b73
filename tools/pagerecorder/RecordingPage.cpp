/*
 * Writes store the value in a table and append an event in call order, while reads call done at
 * once with the stored value, or an empty QString when the key is absent. Properties are keyed as
 * object, dot, name, so object "win" and name "title" use "win.title".
 */
#include "pagerecorder/RecordingPage.h"

namespace movari {

void RecordingPage::runScript(const QString& script) {
    events.push_back({Event::Script, QString(), script});
}

void RecordingPage::setElementValue(const QString& id, const QString& value) {
    elements[id] = value;
    events.push_back({Event::Write, id, value});
}

void RecordingPage::readElementValue(const QString& id, std::function<void(QString)> done) {
    done(elements.value(id));
}

void RecordingPage::readProperty(const QString& object, const QString& name, std::function<void(QString)> done) {
    done(properties.value(object + QLatin1Char('.') + name));
}

void RecordingPage::setProperty(const QString& object, const QString& name, const QString& value) {
    const QString key = object + QLatin1Char('.') + name;
    properties[key] = value;
    events.push_back({Event::Property, key, value});
}

} // namespace movari
