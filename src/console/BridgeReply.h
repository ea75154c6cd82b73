#pragma once

#include "core/JsonReader.h"

#include <QString>

namespace movari {

class Page;

// What the page receives for a bridge request: the answer written into an
// element as the request's WbData and WbEle ask, then the callback that its
// Jcontrl names. Answer and extra texts reach the callback as JavaScript
// string literals, so the page function gets exactly those texts and no
// other script runs.
class BridgeReply {
public:
    // Writes the answer and runs the callback of a parsed request.
    static void deliver(Page& page, const JsonValue& request, const QString& answer);

    // The element write: false when nothing is to be written, otherwise the
    // element id and the value to write.
    static bool elementWrite(const JsonValue& request, const QString& answer, QString* id, QString* value);

    // The callback script for the request's Jcontrl text; empty when none.
    static QString callbackScript(const JsonValue& request, const QString& answer);

    // A script of the page given as a bare function name ("AddLastChats",
    // "mvclient.refresh") becomes a call without arguments; anything else is
    // already a script and stays as it is.
    static QString asScriptCall(const QString& script);
};

} // namespace movari
