/*
 * Keeps the page's names and texts as one JSON object in a file; nothing is cached, so each read
 * loads the whole file again and each write loads, changes and rewrites the whole object.
 */
#include "system/PageValueStore.h"

#include "core/ProgramDirectory.h"
#include "system/SystemLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "core/OwnerOnly.h"

namespace movari {

PageValueStore::PageValueStore(QString programDir) : m_path(programFile(programDir, FileName)) {}

QMap<QString, QString> PageValueStore::load() const {
    QMap<QString, QString> values;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    // A missing file or text that is not a JSON object gives an empty map; values that are not
    // strings are skipped.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            values.insert(it.key(), it.value().toString());
    return values;
}

bool PageValueStore::write(const QString& name, const QString& value) {
    if (name.isEmpty() || name.size() > MaxNameLength || value.size() > MaxValueLength) {
        qCWarning(lcSystem) << "page value refused: name or value out of bounds (name length" << name.size()
                            << ", value length" << value.size() << ")";
        return false;
    }
    QMap<QString, QString> values = load();
    // Only a new name counts against the limit: with 1000 entries stored, a new name is refused,
    // but an existing name can still be overwritten.
    if (!values.contains(name) && values.size() >= MaxEntries) {
        qCWarning(lcSystem) << "page value refused: the store holds" << values.size() << "values already";
        return false;
    }
    values.insert(name, value);
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly))
        restrictToOwner(file);
    // A file that did not open skips restrictToOwner above and fails here.
    if (!file.isOpen() || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit()) {
        qCWarning(lcSystem) << "page values could not be saved to" << m_path << file.errorString();
        return false;
    }
    return true;
}

QString PageValueStore::read(const QString& name) const {
    return load().value(name);
}

} // namespace movari
