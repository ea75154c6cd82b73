#pragma once

#include <QMetaObject>
#include <QString>

namespace movari {

// The script we put into every document of a browser at its creation. When the
// page has our channel transport (trusted pages only) it connects to the
// client, creates window.movarivb with the client object's operation names
// and its properties that have a change signal (when there is one), offers
// window.__movariInject to put it into the page again, and reports the load
// events of the top document's frames and mouse presses in it. Without the
// transport it does nothing.
class ClientBootstrap {
public:
    // Operation names and argument counts are taken from the client object's
    // invokable methods, property names from its properties with a change
    // signal; nullptr gives a bootstrap without movarivb.
    static QString script(const QMetaObject* client);
    // The Qt WebChannel client library shipped with Qt ("" when missing).
    static QString webChannelLibrary();
};

} // namespace movari
