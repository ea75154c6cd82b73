#pragma once

#include <QMap>
#include <QString>

namespace movari {

// Values the console page keeps with the client ("wreg" / "rreg"): names and
// texts of the page's choosing, in one file of the program directory
// ("\pagevalues.json") that only this store reads and writes. A name is a key
// inside the file, never a path; nothing else on the machine can be read
// through it.
class PageValueStore {
public:
    static inline const QString FileName = QStringLiteral("\\pagevalues.json");
    // Limits that keep one page from growing the file without end.
    static constexpr int MaxNameLength = 255;
    static constexpr int MaxValueLength = 64 * 1024;
    static constexpr int MaxEntries = 1000;

    explicit PageValueStore(QString programDir);

    // Stores the value under the name; false (the store unchanged) when the
    // name is empty or a limit is reached, or the file could not be written.
    bool write(const QString& name, const QString& value);
    // The stored value, empty when there is none.
    QString read(const QString& name) const;
    QString filePath() const { return m_path; }

private:
    QMap<QString, QString> load() const;

    QString m_path;
};

} // namespace movari
