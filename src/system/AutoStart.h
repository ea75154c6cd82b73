#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace movari {

// What the autostart entry drives besides itself.
class AutoStartSurroundings {
public:
    virtual ~AutoStartSurroundings() = default;
    // Checks or unchecks the login window's box (its handler runs: boxChanged).
    virtual void setAutoStartBox(bool on) = 0;
    virtual void setAutoStartTrayCheck(bool on) = 0;
    // The setting "kjqd" becomes "1".
    virtual void storeAutoStartSetting() = 0;
};

// Start with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/movari.desktop, ~/.config by default) whose
// Exec line starts this client with its program directory. The login
// window's box "开机启动" and the tray entry "开机自动启动" follow the entry:
// it is read at start-up to set the box, written when the box is checked and
// removed when it is unchecked.
class AutoStart {
public:
    static inline const QString EntryFileName = QStringLiteral("movari.desktop");

    // entryPath: the autostart entry; program: the executable; programDir: the client's directory.
    AutoStart(QString entryPath, QString program, QString programDir, AutoStartSurroundings& surroundings);

    // $XDG_CONFIG_HOME/autostart/movari.desktop, or ~/.config/autostart/movari.desktop.
    static QString defaultEntryPath();

    // Whether a start command counts as "on": not blank once its spaces are
    // removed, and not containing "guanbi".
    static bool countsAsOn(const QString& command);
    // One argument as the Desktop Entry format wants it in Exec: quoted when
    // it holds a reserved character, with ", `, $ and \ escaped inside the
    // quotes, and % doubled.
    static QString quoteArgument(const QString& argument);
    // The Exec value for these arguments, escaped as a string value of the
    // file (backslash, line breaks and tabs).
    static QString execValue(const QStringList& arguments);
    // The Exec value of an entry's text (group [Desktop Entry]); empty when there is none.
    static QString execIn(const QString& entryText);

    // The command of the entry on disk (empty when there is none).
    QString storedCommand() const;
    bool isOn() const { return countsAsOn(storedCommand()); }
    // The arguments that start this client with its program directory.
    QStringList startArguments() const;

    // Start-up: the box follows the entry without the entry being written again.
    void syncAtStart();
    // The login window's box changed (by the agent, its caption, the tray
    // entry or restore-defaults).
    void boxChanged(bool checked);

    // Writes or removes the entry; false (and a log line) when that failed.
    bool writeEntry();
    bool removeEntry();
    QString entryPath() const { return m_entryPath; }

private:
    QString m_entryPath;
    QString m_program;
    QString m_programDir;
    AutoStartSurroundings& m_out;
    // Set while start-up sets the box, so that its handler writes nothing.
    bool m_loading = false;
};

} // namespace movari
