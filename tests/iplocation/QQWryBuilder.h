#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Writes QQWry database files for the tests: a header, a data area of location
// records and texts, and the index at the end. Offsets returned are file offsets.
class QQWryBuilder {
public:
    // How a range's location record holds its two texts.
    enum class Layout {
        Direct,         // end IP, country, local
        Mode1,          // end IP, 1 + offset of (country, local)
        Mode2,          // end IP, 2 + offset of country, local
        Mode1ThenMode2, // end IP, 1 + offset of (2 + offset of country, local)
        LocalRedirect,  // end IP, country, 2 + offset of a shared local text
    };

    static QByteArray gbk(const QString& text);
    static QByteArray u24(std::uint32_t v);
    static QByteArray u32(std::uint32_t v);
    static std::uint32_t ip(const char* dotted);

    // Appends raw bytes to the data area; returns their offset.
    std::uint32_t data(const QByteArray& bytes);
    // Appends a zero-terminated GBK text; returns its offset.
    std::uint32_t text(const QString& text);
    void index(std::uint32_t startIp, std::uint32_t recordOffset);
    // A location record plus its index entry.
    void range(const char* start, const char* end, const QString& country, const QString& local,
               Layout layout = Layout::Direct);

    QByteArray build() const;

private:
    // Offsets below 12 never hold a text, so the data area starts with the
    // four bytes that an end IP takes in a real file.
    QByteArray m_data = QByteArray(4, '\0');
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_index;
};
