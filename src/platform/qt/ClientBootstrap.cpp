/*
 * Builds the script each document of a browser gets by filling the bootstrap template with the
 * WebChannel library, a description of the client object's public invokable methods and notifying
 * properties, the call marker and the wait prefix. In the page, calling a function of
 * window.movarivb sends a prompt whose text is the marker followed by the call's JSON. The
 * prompt's answer is either the reply itself or a ticket p, which the page then fetches
 * synchronously from the wait scheme. The w items of a reply are applied to the page before the
 * value is returned.
 */
#include "ClientBootstrap.h"

#include "PageCalls.h"
#include "core/TextEscape.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaProperty>

namespace movari {

namespace {

// The page-side part. %1: the Qt WebChannel library, %2: {name: [argument
// count, empty value]} of the client object, or null without one, %3: the
// names of its readable properties, %4: the prompt text that marks a call,
// %5: the address prefix of a call's wait.
const char* const BootstrapTemplate = R"JS(
(function () {
    'use strict';
    if (window.top !== window || typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
    var transport = qt.webChannelTransport;
    %1
    var operations = %2;
    var properties = %3;
    var callMarker = %4;
    var waitPrefix = %5;
    // Taken before the page's own scripts run, so that a page that replaces
    // them for its own use still reaches the client.
    var ask = window.prompt;
    var Request = window.XMLHttpRequest;
    var open = Request.prototype.open, send = Request.prototype.send;
    var responseText = Object.getOwnPropertyDescriptor(Request.prototype, 'responseText').get;
    var statusOf = Object.getOwnPropertyDescriptor(Request.prototype, 'status').get;
    var toJson = JSON.stringify, fromJson = JSON.parse;
    var host = null, pending = [];
    function whenReady(task) {
        if (host) { try { task(); } catch (e) {} } else pending.push(task);
    }
    new QWebChannel(transport, function (channel) {
        host = channel.objects.movarihost;
        if (host.answerReady) {
            host.answerReady.connect(applyAnswer);
            host.answersListening();
        }
        var tasks = pending;
        pending = [];
        tasks.forEach(function (task) { try { task(); } catch (e) {} });
    });

    // An error of a page function the client calls is the page's: reported
    // like any other, without ending the page's call.
    function report(error) {
        setTimeout(function () { throw error; }, 0);
    }

    function callNamed(name, hasArgument, argument) {
        var parts = String(name).split('.');
        var owner = window, target;
        try {
            target = (parts[0] in window) ? window[parts[0]] : (0, eval)(parts[0]);
            for (var i = 1; i < parts.length; ++i) {
                owner = target;
                target = target[parts[i]];
            }
        } catch (e) { return; }
        if (typeof target !== 'function')
            return;
        try { target.apply(owner, hasArgument ? [argument] : []); } catch (e) { report(e); }
    }

    // A bridge answer handed over as data: the element write, then the call
    // of the named page function.
    function applyAnswer(id, value, write, name, argument, hasArgument) {
        if (write) {
            try {
                var element = document.getElementById(id);
                if (element) element.value = value;
            } catch (e) {}
        }
        if (name)
            callNamed(name, hasArgument, argument);
    }

    // One answer of a call: an element write, a page function, a property of
    // a page object or a script.
    var lastWritten = '';
    function applyItem(item) {
        if ('e' in item) {
            lastWritten = item.v;
            applyAnswer(item.e, item.v, true, '', '', false);
        } else if ('f' in item) {
            if ('w' in item)
                callNamed(item.f, true, item.w ? lastWritten.slice(1, -1) : lastWritten);
            else
                callNamed(item.f, 'a' in item, item.a);
        } else if ('o' in item) {
            try { var o = window[item.o]; if (o != null) o[item.n] = item.v; } catch (e) {}
        } else if ('s' in item) {
            try { (0, eval)(item.s); } catch (e) { report(e); }
        }
    }

    // Hands a call to the client and returns its value once the client has
    // answered, after applying what it wrote into the page. A call the client
    // cannot take (the page is unloading, its renderer is ending) returns the
    // empty value.
    function callClient(message, empty) {
        var text;
        try { text = ask.call(window, callMarker + toJson(message)); } catch (e) { return empty; }
        if (text == null)
            return empty;
        var reply;
        try {
            reply = fromJson(text);
            if (reply.p) {
                var request = new Request();
                open.call(request, 'GET', waitPrefix + reply.p, false);
                send.call(request);
                if (statusOf.call(request) !== 200)
                    return empty;
                reply = fromJson(responseText.call(request));
            }
        } catch (e) { return empty; }
        var items = reply.w || [];
        for (var i = 0; i < items.length; ++i)
            applyItem(items[i]);
        return reply.v == null ? empty : reply.v;
    }

    function myData() {
        try {
            var e = document.getElementById('MyData');
            return e && e.value != null ? String(e.value) : '';
        } catch (e) { return ''; }
    }

    function argument(value) {
        var kind = typeof value;
        if (kind === 'string' || kind === 'boolean' || (kind === 'number' && isFinite(value)))
            return value;
        if (value === null || value === undefined || kind === 'function' || kind === 'symbol' || kind === 'number')
            return null;
        try { return String(value); } catch (e) { return null; }
    }

    function operation(name, count, empty) {
        // Operations without a value return undefined, as a function without a result.
        if (empty === null)
            empty = undefined;
        return function () {
            var args = Array.prototype.slice.call(arguments, 0, count);
            // VBMache takes the request; the context travels as a second argument.
            if (name === 'VBMache')
                args = [args.length ? args[0] : '', myData()];
            while (args.length < count)
                args.push(null);
            return callClient({ o: name, a: args.map(argument) }, empty);
        };
    }

    if (operations) {
        var client = {};
        Object.keys(operations).forEach(function (name) {
            client[name] = operation(name, operations[name][0], operations[name][1]);
        });
        // State fields: read from the client at each read.
        properties.forEach(function (name) {
            Object.defineProperty(client, name, {
                enumerable: true,
                get: function () { return callClient({ p: name }, ''); }
            });
        });
        Object.freeze(client);
        var inject = function () {
            window.movarivb = client;
            try {
                var frame = window.frames['beh_safe_page'];
                if (!frame) {
                    var element = document.getElementById('beh_safe_page');
                    frame = element && element.contentWindow;
                }
                if (frame && frame.document)
                    frame.document.movarivb = client;
            } catch (e) {}
        };
        Object.defineProperty(window, '__movariInject', { value: inject });
        inject();

        // The page's own requests that have not ended yet (XMLHttpRequest and
        // fetch), so that the client can let a signing-out page finish them.
        var requestsInFlight = 0;
        var ended = function (flag) {
            if (!flag.done) { flag.done = true; --requestsInFlight; }
        };
        Request.prototype.send = function () {
            var flag = { done: false };
            ++requestsInFlight;
            this.addEventListener('loadend', function () { ended(flag); });
            try { return send.apply(this, arguments); } catch (e) { ended(flag); throw e; }
        };
        if (typeof window.fetch === 'function') {
            var pageFetch = window.fetch;
            window.fetch = function () {
                var flag = { done: false };
                ++requestsInFlight;
                try {
                    var answer = pageFetch.apply(this, arguments);
                    answer.then(function () { ended(flag); }, function () { ended(flag); });
                    return answer;
                } catch (e) { ended(flag); throw e; }
            };
        }
        Object.defineProperty(window, '__movari', {
            value: Object.freeze(Object.defineProperty({}, 'requestsInFlight', {
                get: function () { return requestsInFlight; }
            }))
        });
    }

    document.addEventListener('load', function (event) {
        var target = event.target;
        if (!target || !target.tagName)
            return;
        var tag = String(target.tagName).toUpperCase();
        if (tag !== 'IFRAME' && tag !== 'FRAME')
            return;
        var address = '';
        try { address = target.contentWindow.location.href; } catch (e) { address = target.src || ''; }
        whenReady(function () { host.frameLoaded(String(address)); });
    }, true);
    document.addEventListener('mousedown', function () {
        whenReady(function () { host.mouseDown(); });
    }, true);
})();
)JS";

} // namespace

// Reads the library from Qt's own resource path. When that cannot be opened the result is a null
// QString, which the template receives at %1 as empty text.
QString ClientBootstrap::webChannelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The whole resource is decoded as UTF-8 in one read.
    return QString::fromUtf8(file.readAll());
}

// With a null client, operations stays the JavaScript literal null and properties an empty array,
// so the page builds no movarivb and does not wrap XMLHttpRequest or fetch; it still reports frame
// loads and mouse presses.
QString ClientBootstrap::script(const QMetaObject* client) {
    // Inserted at %2 as literal script text, so it must stay valid JavaScript: "null" or a JSON
    // object.
    QString operations = QStringLiteral("null");
    QJsonArray properties;
    // propertyOffset skips properties declared by base classes, such as QObject's objectName, so
    // only the client class's own properties reach the page.
    if (client) {
        // Properties with a change signal: the channel keeps the page's copy of those current.
        for (int i = client->propertyOffset(); i < client->propertyCount(); ++i) {
            const QMetaProperty property = client->property(i);
            // Write-only or non-notifying properties are left out. Each listed name becomes a
            // getter on movarivb that asks the client at every read and gives "" when the call
            // cannot be answered.
            if (property.isReadable() && property.hasNotifySignal())
                properties.append(QString::fromLatin1(property.name()));
        }
        // Maps each method name to [parameter count, empty value]; for example, a method bool
        // Check(QString, int) gives "Check":[2,false].
        QJsonObject names;
        // methodOffset likewise skips inherited methods.
        for (int i = client->methodOffset(); i < client->methodCount(); ++i) {
            const QMetaMethod method = client->method(i);
            // Only QMetaMethod::Method entries, the Q_INVOKABLE methods, pass; slots, signals and
            // constructors are skipped, as are protected and private invokables.
            if (method.methodType() != QMetaMethod::Method || method.access() != QMetaMethod::Public)
                continue;
            // What the call returns when the client cannot answer it.
            QJsonValue empty;
            // A default QJsonValue is null, which the page turns into undefined, so a method
            // returning void or any type other than bool or QString returns undefined when the
            // client cannot answer; bool gives false and QString gives "".
            if (method.returnMetaType() == QMetaType::fromType<bool>())
                empty = false;
            else if (method.returnMetaType() == QMetaType::fromType<QString>())
                empty = QString();
            // Keyed by name alone: a later overload with the same name replaces the earlier entry,
            // so the page sees one count per name. The page passes at most that many arguments,
            // padding missing ones with null; for VBMache it replaces them with the request and
            // the MyData element's value before padding.
            names.insert(QString::fromLatin1(method.name()), QJsonArray{method.parameterCount(), empty});
        }
        // Compact JSON of an object is also a valid JavaScript object literal, which the template
        // relies on at %2; the same holds for the properties array at %3.
        operations = QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
    }
    // Static: the library is read once per process, on the first script built, and reused for
    // every later one.
    static const QString library = webChannelLibrary();
    // The multi-argument arg fills %1 to %5 in one pass, so percent signs inside the library or
    // the JSON are not expanded again. Marker and prefix go through jsStringLiteral to become
    // quoted JavaScript strings. The prefix is the wait scheme plus ':', so the page requests
    // "<scheme>:<ticket>", whose path PageCallWaits::requestStarted takes as the ticket.
    return QString::fromUtf8(BootstrapTemplate)
        .arg(library, operations, QString::fromUtf8(QJsonDocument(properties).toJson(QJsonDocument::Compact)),
             jsStringLiteral(QString::fromLatin1(PageCallWire::CallMarker)),
             jsStringLiteral(QString::fromLatin1(PageCallWire::WaitScheme) + QLatin1Char(':')));
}

} // namespace movari
