#pragma once

// Proportional memory (PSS) of a process and its descendants, read from /proc:
// the client and the QtWebEngineProcess children it starts. Header only, for
// the benchmark programs that measure the whole client.

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>

namespace movari::bench {

// The parent's id, or 0.
inline int parentOf(int pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    return fields.size() > 1 ? fields[1].toInt() : 0;
}

// The process and its descendants, by parent id from /proc.
inline QList<int> processTree(int root) {
    std::multimap<int, int> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (ok)
            children.emplace(parentOf(pid), pid);
    }
    QList<int> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        auto range = children.equal_range(tree[i]);
        for (auto it = range.first; it != range.second; ++it)
            tree << it->second;
    }
    return tree;
}

// One field of /proc/PID/smaps_rollup ("Pss", "Private_Dirty", ...) in KiB; 0
// when the process is gone or the file cannot be read.
inline qint64 rollupKiB(int pid, const QString& field) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(field), QRegularExpression::MultilineOption);
    const auto m = line.match(QString::fromLatin1(file.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// One smaps field (by default private dirty memory) of one process by mapping
// ("[heap]", "[anon]", or a file's name), the largest first: tells which kind
// of memory grows.
inline QList<QPair<QString, qint64>> byMappingKiB(int pid, const QString& field = QStringLiteral("Private_Dirty")) {
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::map<QString, qint64> sums;
    QString mapping;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() >= 5 && fields[0].contains(QLatin1Char('-')) && !fields[0].endsWith(QLatin1Char(':')))
            mapping = fields.size() > 5 ? fields[5].section(QLatin1Char('/'), -1) : QStringLiteral("[anon]");
        else if (fields.size() >= 2 && fields[0] == field + QLatin1Char(':'))
            sums[mapping] += fields[1].toLongLong();
    }
    QList<QPair<QString, qint64>> sorted;
    for (const auto& [name, kib] : sums)
        sorted.append({name, kib});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

inline qint64 pssKiB(int pid) {
    return rollupKiB(pid, QStringLiteral("Pss"));
}

// The engine's process type ("renderer", "gpu-process", "zygote", "utility") or
// "main" for a process started without one.
inline QString processKind(int pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> args = file.readAll().split('\0');
    for (const QByteArray& arg : args)
        if (arg.startsWith("--type="))
            return QString::fromLatin1(arg.mid(7));
    return QStringLiteral("main");
}

// processKind(), except that the engine's renderers, which are forked from a
// zygote and keep its command line, are told as "renderer".
inline QString processRole(int pid) {
    const QString kind = processKind(pid);
    if (kind == QLatin1String("zygote") && processKind(parentOf(pid)) == kind)
        return QStringLiteral("renderer");
    return kind;
}

struct TreeMemory {
    qint64 totalKiB = 0;
    // Pages written by the processes themselves: unlike PSS, this does not
    // change when other programs map the same libraries.
    qint64 privateDirtyKiB = 0;
    // Unique set size: every page only these processes map (private clean
    // and private dirty), the memory that ending them would give back.
    qint64 privateKiB = 0;
    int processes = 0;
    // PSS summed by processRole().
    std::map<QString, qint64> byKindKiB;
};

inline TreeMemory treeMemory(int root) {
    TreeMemory memory;
    const QList<int> tree = processTree(root);
    for (int pid : tree) {
        const qint64 pss = pssKiB(pid);
        memory.totalKiB += pss;
        const qint64 dirty = rollupKiB(pid, QStringLiteral("Private_Dirty"));
        memory.privateDirtyKiB += dirty;
        memory.privateKiB += dirty + rollupKiB(pid, QStringLiteral("Private_Clean"));
        memory.byKindKiB[processRole(pid)] += pss;
    }
    memory.processes = int(tree.size());
    return memory;
}

} // namespace movari::bench
