#pragma once

#include <QString>

namespace movari {

// The answer of the login server's credential check, read out of the returned
// document's markup (an object literal with "url", "uname", "islogin",
// "adtitle", "adtxt", "adurl").
struct FirstStageAnswer {
    QString resultText; // what follows "islogin", from which the code is read
    int result = 0;     // 1 accepted, 2 wrong account or password, 0 refused
    QString url;        // console address, "amp;" removed
    QString noticeTitle;
    QString noticeText;

    // markup: the document with spaces and line breaks already removed.
    static FirstStageAnswer parse(const QString& markup);
};

// Repairs a notice text that arrived as UTF-8 read in the narrow code page.
// Text that was decoded correctly is returned unchanged.
QString fixUtf8Text(const QString& text);

// The notice as the notice window shows it: its first 74 characters framed as
// three spaces + text + "...".
QString frameNoticeText(const QString& text);

// The console server's number from its address: the part before the first "."
// after the last "w" ("http://w12.example.com/..." gives "12").
QString consoleServerNumber(const QString& address);

// The leading decimal digits of a text as a number (0 when there are none).
int leadingNumber(const QString& text);

} // namespace movari
