#include "IpLookups.h"

#include "core/ProgramDirectory.h"
#include "core/ServiceConfig.h"
#include "iplocation/IpLocator.h"

#include <QByteArray>
#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

namespace {

// Output is written in pieces of about this size.
constexpr qsizetype OutputPiece = 64 * 1024;
// Input is read in pieces of this size.
constexpr qsizetype InputPiece = 64 * 1024;

// Collects the result lines as UTF-8 and writes them out a piece at a time,
// instead of one write and flush per line.
class ResultLines {
public:
    explicit ResultLines(std::FILE* out) : m_out(out) { m_bytes.reserve(OutputPiece + 1024); }
    ~ResultLines() { flush(); }
    ResultLines(const ResultLines&) = delete;
    ResultLines& operator=(const ResultLines&) = delete;

    // address, tab, country, tab, area, line end.
    void add(QStringView address, QStringView country, QStringView local) {
        const qsizetype start = m_bytes.size();
        m_bytes.resize(start + m_utf8.requiredSpace(address.size() + country.size() + local.size()) + 3);
        char* out = m_bytes.data() + start;
        out = m_utf8.appendToBuffer(out, address);
        *out++ = '\t';
        out = m_utf8.appendToBuffer(out, country);
        *out++ = '\t';
        out = m_utf8.appendToBuffer(out, local);
        *out++ = '\n';
        m_bytes.resize(out - m_bytes.constData());
        if (m_bytes.size() >= OutputPiece)
            flush();
    }

    void flush() {
        if (!m_bytes.isEmpty())
            std::fwrite(m_bytes.constData(), 1, size_t(m_bytes.size()), m_out);
        std::fflush(m_out);
        m_bytes.resize(0);
    }

private:
    // Each text is whole, so nothing is carried from one text to the next.
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_bytes;
    std::FILE* m_out;
};

// Hands the lines of in to lineRead, trimmed, leaving out blank ones. The input is UTF-8 unless it starts with another
// encoding's byte order mark; an initial mark is not part of the first line.
template <typename LineRead> void readLines(std::FILE* in, LineRead lineRead) {
    QByteArray piece(InputPiece, Qt::Uninitialized);
    QStringDecoder decoder;
    bool first = true;
    QString pending; // the text after the last line end so far
    for (;;) {
        const size_t got = std::fread(piece.data(), 1, size_t(piece.size()), in);
        if (got == 0)
            break;
        const QByteArrayView bytes(piece.constData(), qsizetype(got));
        if (first) {
            first = false;
            decoder = QStringDecoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
        }
        const qsizetype kept = pending.size();
        pending.resize(kept + decoder.requiredSpace(bytes.size()));
        pending.truncate(decoder.appendToBuffer(pending.data() + kept, bytes) - pending.constData());
        const QStringView text(pending);
        qsizetype start = 0;
        for (qsizetype end; (end = text.indexOf(u'\n', start)) >= 0; start = end + 1) {
            const QStringView line = text.sliced(start, end - start).trimmed();
            if (!line.isEmpty())
                lineRead(line);
        }
        pending.remove(0, start);
    }
    const QStringView last = QStringView(pending).trimmed();
    if (!last.isEmpty())
        lineRead(last);
}

// The database knows IPv4 addresses only: four decimal numbers 0..255 joined by dots.
bool isIpv4Address(QStringView text) {
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

void reportNotAnAddress(QStringView text) {
    std::fprintf(stderr, "movari-cli: not an IP address: %s\n", text.toUtf8().constData());
}

} // namespace

int lookUpAddresses(const QString& home, const QStringList& addresses, std::FILE* in, std::FILE* out) {
    for (const QString& address : addresses) {
        if (!isIpv4Address(address)) {
            reportNotAnAddress(address);
            return 2;
        }
    }
    const QString database = movari::programFile(home, QStringLiteral("\\mvp.dat"));
    if (!QFile::exists(database)) {
        std::fprintf(stderr, "movari-cli: no IP database at %s\n", database.toUtf8().constData());
        return 1;
    }
    const QString placeholder = movari::ServiceConfig::load(home).ipPlaceholder;

    // One locator for the whole run: the mapping and its decoded texts serve
    // every address.
    movari::IpLocator locator(database, placeholder);
    ResultLines lines(out);
    const auto lookUp = [&](const QString& address) {
        locator.clear(); // each address starts from empty texts
        locator.lookUp(address);
        lines.add(address, locator.country(), locator.area());
    };
    if (!addresses.isEmpty()) {
        for (const QString& address : addresses)
            lookUp(address);
        return 0;
    }
    // Lines that are no address are reported and skipped; the run then ends with 2.
    int exitCode = 0;
    readLines(in, [&](QStringView line) {
        if (!isIpv4Address(line)) {
            reportNotAnAddress(line);
            exitCode = 2;
            return;
        }
        // The line stays in the reader's text while it is looked up.
        lookUp(QString::fromRawData(line.data(), line.size()));
    });
    return exitCode;
}
