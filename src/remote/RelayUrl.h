#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace movari {

// The cache-busting value "rd": the local date and time followed directly by
// a pseudo-random fraction in [0, 1), so that every URL differs.
QString cacheBuster();

// A query value as URLs carry it: unchanged, except the few characters that
// would change the URL's structure ("&", "#", "%", "+" and control characters),
// which are percent-encoded.
QString urlValue(const QString& value);

// One request to the service's relay server: base "?a=..&b=..&c=..[&d=..][&e=..]&rd=..".
// The caller decides which values are scrambled (XorHex) and which are plain.
struct RelayRequest {
    QString base; // scheme and host, no trailing slash
    QString path; // "/Wx_info.ashx", "/m/WxJk.ashx", "/FkInfo.ashx"
    QString a;
    QString b;
    QString c;
    std::optional<QString> d;
    std::optional<QString> e;

    // The full URL with "&rd=" and a fresh cache-busting value last; empty
    // when there is no base (no account row), which no request can reach.
    QString url() const;
};

// A scrambled relay request: a, b and c are XorHex of the user id, the agent
// id and the command word with the relay key.
RelayRequest scrambledRelay(const QString& base, const QString& path, const QString& userId, const QString& agentId,
                            const QString& command, std::uint8_t key);

} // namespace movari
