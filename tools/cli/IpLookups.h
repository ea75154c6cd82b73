#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// The "ip" command of movari-cli: looks each address up in the mvp.dat of the
// program directory home, with the placeholder text of its service.ini, and
// writes one line per address to out: address, tab, country, tab, area.
// Without addresses, they are read from in, one per line (trimmed; blank lines
// are left out). One IpLocator serves the whole run, each address starting
// from empty texts; output is written in large pieces. Returns the exit code:
// 1, with a message on standard error, when there is no database.
int lookUpAddresses(const QString& home, const QStringList& addresses, std::FILE* in, std::FILE* out);
