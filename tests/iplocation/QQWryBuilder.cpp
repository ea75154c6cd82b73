/*
 * Builds a QQWry-format database in memory for the tests. data(), text() and range() append to a
 * data area and return file offsets, so the 8-byte header is counted in. range() also adds an
 * index pair. build() then writes the header, the data area and the index entries, in the order
 * they were added.
 */
#include "QQWryBuilder.h"

#include "core/Gbk.h"

#include <cstdio>

namespace {
constexpr std::uint32_t HeaderSize = 8;
}

QByteArray QQWryBuilder::gbk(const QString& text) {
    return movari::toGbk(text);
}

// Little-endian, low byte first: 0x123456 gives the bytes 56 34 12.
QByteArray QQWryBuilder::u24(std::uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 3; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

QByteArray QQWryBuilder::u32(std::uint32_t v) {
    return u24(v) + char(v >> 24);
}

std::uint32_t QQWryBuilder::ip(const char* dotted) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d);
    return a << 24 | b << 16 | c << 8 | d;
}

std::uint32_t QQWryBuilder::data(const QByteArray& bytes) {
    // The data area begins after the header and its 4 reserved bytes, so the first append lands at
    // offset 12.
    const std::uint32_t at = HeaderSize + std::uint32_t(m_data.size());
    m_data.append(bytes);
    return at;
}

std::uint32_t QQWryBuilder::text(const QString& t) {
    return data(gbk(t) + '\0');
}

void QQWryBuilder::index(std::uint32_t startIp, std::uint32_t recordOffset) {
    m_index.emplace_back(startIp, recordOffset);
}

void QQWryBuilder::range(const char* start, const char* end, const QString& country, const QString& local,
                         Layout layout) {
    const QByteArray endIp = u32(ip(end));
    std::uint32_t record = 0;
    switch (layout) {
    case Layout::Direct:
        record = data(endIp + gbk(country) + '\0' + gbk(local) + '\0');
        break;
    case Layout::Mode1: {
        const std::uint32_t both = data(gbk(country) + '\0' + gbk(local) + '\0');
        // The record holds mode byte 1 and a 3-byte offset pointing at both texts stored above.
        record = data(endIp + '\x01' + u24(both));
        break;
    }
    case Layout::Mode2: {
        const std::uint32_t c = text(country);
        record = data(endIp + '\x02' + u24(c) + gbk(local) + '\0');
        break;
    }
    case Layout::Mode1ThenMode2: {
        const std::uint32_t c = text(country);
        const std::uint32_t inner = data('\x02' + u24(c) + gbk(local) + '\0');
        record = data(endIp + '\x01' + u24(inner));
        break;
    }
    case Layout::LocalRedirect: {
        const std::uint32_t l = text(local);
        record = data(endIp + gbk(country) + '\0' + '\x02' + u24(l));
        break;
    }
    }
    index(ip(start), record);
}

QByteArray QQWryBuilder::build() const {
    QByteArray file;
    const std::uint32_t first = HeaderSize + std::uint32_t(m_data.size());
    // Each index entry takes 7 bytes (a 4-byte IP and a 3-byte offset). With first=100 and three
    // entries, last=114. An empty index gives last equal to first.
    const std::uint32_t last = first + 7 * std::uint32_t(m_index.empty() ? 0 : m_index.size() - 1);
    file += u32(first) + u32(last) + m_data;
    for (const auto& [startIp, record] : m_index)
        file += u32(startIp) + u24(record);
    return file;
}
