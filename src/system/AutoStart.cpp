/*
 * Manages an XDG autostart entry file. defaultEntryPath chooses where it lives; writeEntry builds
 * its text from startArguments through quoteArgument and execValue; removeEntry deletes it.
 * storedCommand and execIn read the Exec value back, and isOn judges that value. syncAtStart and
 * boxChanged keep the login box and the tray check in step with the file through
 * AutoStartSurroundings, and they share m_loading so that setting the box at start-up writes
 * nothing.
 */
#include "system/AutoStart.h"

#include "system/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace movari {

namespace {

// The variable through which the client learns its program directory.
const QString ProgramDirVariable = QStringLiteral("MOVARI_HOME");
// A stored command containing this text counts as off.
const QString OffMarker = QStringLiteral("guanbi");
// Characters that make an Exec argument need quotes in a .desktop file.
const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

} // namespace

AutoStart::AutoStart(QString entryPath, QString program, QString programDir, AutoStartSurroundings& surroundings)
    : m_entryPath(std::move(entryPath)), m_program(std::move(program)), m_programDir(std::move(programDir)),
      m_out(surroundings) {}

QString AutoStart::defaultEntryPath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The variable only counts when it names an absolute directory.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + EntryFileName;
}

bool AutoStart::countsAsOn(const QString& command) {
    QString compact = command;
    compact.remove(QLatin1Char(' '));
    // Example: "env MOVARI_HOME=/opt/m /opt/m/m" counts as on, while a command made only of spaces
    // counts as off.
    return !compact.isEmpty() && !compact.contains(OffMarker);
}

// Examples: "My Dir" becomes "\"My Dir\"", "50%" becomes "50%%", and an empty argument becomes
// "\"\"".
QString AutoStart::quoteArgument(const QString& argument) {
    QString quoted = argument;
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || Reserved.contains(c);
    if (needsQuotes) {
        QString inner;
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        quoted = QLatin1Char('"') + inner + QLatin1Char('"');
    }
    // A lone % would start a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QString AutoStart::execValue(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << quoteArgument(argument);
    QString value;
    // This second escaping layer is applied after quoting, so a backslash doubles twice. The
    // argument a b\c becomes "a b\\c" after quoting and "a b\\\\c" in the file.
    for (const QChar c : quoted.join(QLatin1Char(' '))) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QString AutoStart::execIn(const QString& entryText) {
    bool inEntryGroup = false;
    const QStringList lines = entryText.split(QLatin1Char('\n'));
    // Only the first Exec key inside the [Desktop Entry] group counts. Keys in other groups,
    // localised keys such as Exec[de], and lines that start with '=' (eq 0) are skipped.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntryGroup)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Exec"))
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

QString AutoStart::storedCommand() const {
    QFile file(m_entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KiB are read. An entry that cannot be opened, including a missing one, gives
    // empty text and so counts as off.
    return execIn(QString::fromUtf8(file.read(64 * 1024)));
}

QStringList AutoStart::startArguments() const {
    // env sets the program-directory variable and then runs the program, so the started client
    // learns its directory.
    return {QStringLiteral("env"), ProgramDirVariable + QLatin1Char('=') + m_programDir, m_program};
}

void AutoStart::syncAtStart() {
    const bool on = isOn();
    // The box's handler, run by setting the box, writes nothing now.
    m_loading = true;
    m_out.setAutoStartBox(on);
    m_loading = false;
    m_out.setAutoStartTrayCheck(on);
}

void AutoStart::boxChanged(bool checked) {
    // The flag is consumed by the first handler call. syncAtStart also clears it afterwards, for
    // the case where setting the box did not run the handler.
    if (m_loading) {
        m_loading = false;
        return;
    }
    if (checked) {
        // The setting is stored whatever writeEntry returns.
        writeEntry();
        m_out.storeAutoStartSetting();
    } else {
        removeEntry();
    }
    m_out.setAutoStartTrayCheck(checked);
}

bool AutoStart::writeEntry() {
    // The autostart directory is created when it is missing. QSaveFile replaces the entry only on
    // commit, so a failed write leaves the old file in place.
    QDir().mkpath(QFileInfo(m_entryPath).absolutePath());
    QSaveFile file(m_entryPath);
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=MOVARI\n") + QStringLiteral("Exec=") +
                         execValue(startArguments()) +
                         QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        qCWarning(lcSystem) << "the autostart entry could not be written:" << m_entryPath << file.errorString();
        return false;
    }
    qCInfo(lcSystem) << "start with the session: on (" << m_entryPath << ")";
    return true;
}

bool AutoStart::removeEntry() {
    // A missing entry already counts as removed.
    if (!QFileInfo::exists(m_entryPath))
        return true;
    if (!QFile::remove(m_entryPath)) {
        qCWarning(lcSystem) << "the autostart entry could not be removed:" << m_entryPath;
        return false;
    }
    qCInfo(lcSystem) << "start with the session: off";
    return true;
}

} // namespace movari
