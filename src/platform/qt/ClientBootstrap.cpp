#include "ClientBootstrap.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaProperty>

namespace movari {

namespace {

// The page-side part. %1: the Qt WebChannel library, %2: {name: argument
// count} of the client object, or null without one, %3: the names of its
// readable properties.
const char* const BootstrapTemplate = R"JS(
(function () {
    'use strict';
    if (window.top !== window || typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
    var transport = qt.webChannelTransport;
    %1
    var operations = %2;
    var properties = %3;
    var host = null, remote = null, pending = [];
    function whenReady(task) {
        if (host) { try { task(); } catch (e) {} } else pending.push(task);
    }
    new QWebChannel(transport, function (channel) {
        host = channel.objects.movarihost;
        remote = channel.objects.movarivb || null;
        if (host.answerReady) {
            host.answerReady.connect(applyAnswer);
            host.answersListening();
        }
        var tasks = pending;
        pending = [];
        tasks.forEach(function (task) { try { task(); } catch (e) {} });
    });

    // A bridge answer handed over as data: the element write, then the call
    // of the named page function. An error in that function is the page's and
    // is reported like any other.
    function applyAnswer(id, value, write, name, argument, hasArgument) {
        if (write) {
            try {
                var element = document.getElementById(id);
                if (element) element.value = value;
            } catch (e) {}
        }
        if (!name)
            return;
        var parts = String(name).split('.');
        var owner = window, target;
        try {
            target = (parts[0] in window) ? window[parts[0]] : (0, eval)(parts[0]);
            for (var i = 1; i < parts.length; ++i) {
                owner = target;
                target = target[parts[i]];
            }
        } catch (e) { return; }
        if (typeof target === 'function')
            target.apply(owner, hasArgument ? [argument] : []);
    }

    function myData() {
        try {
            var e = document.getElementById('MyData');
            return e && e.value != null ? String(e.value) : '';
        } catch (e) { return ''; }
    }

    // Each operation returns a promise of its value and also hands the value
    // to a function given as the last argument.
    function operation(name, count) {
        return function () {
            var args = Array.prototype.slice.call(arguments);
            var callback = null;
            if (args.length && typeof args[args.length - 1] === 'function')
                callback = args.pop();
            if (name === 'VBMache')
                args = [args.length ? args[0] : '', myData()];
            args = args.slice(0, count);
            while (args.length < count)
                args.push(null);
            for (var i = 0; i < args.length; ++i)
                if (args[i] === undefined || typeof args[i] === 'function' || typeof args[i] === 'symbol')
                    args[i] = null;
            return new Promise(function (resolve) {
                whenReady(function () {
                    if (!remote || typeof remote[name] !== 'function') { resolve(undefined); return; }
                    remote[name].apply(remote, args.concat([function (result) {
                        if (callback) { try { callback(result); } catch (e) {} }
                        resolve(result);
                    }]));
                });
            });
        };
    }

    if (operations) {
        var client = {};
        Object.keys(operations).forEach(function (name) {
            var count = operations[name];
            // VBMache takes the request; the context travels as a second argument.
            client[name] = operation(name, count);
        });
        // State fields read synchronously: the channel's copy of the client's
        // properties, refreshed on each change; empty text until connected.
        properties.forEach(function (name) {
            Object.defineProperty(client, name, {
                enumerable: true,
                get: function () {
                    var value = remote ? remote[name] : undefined;
                    return value == null ? '' : value;
                }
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

QString ClientBootstrap::webChannelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString ClientBootstrap::script(const QMetaObject* client) {
    QString operations = QStringLiteral("null");
    QJsonArray properties;
    if (client) {
        // Properties with a change signal: the channel keeps the page's copy of those current.
        for (int i = client->propertyOffset(); i < client->propertyCount(); ++i) {
            const QMetaProperty property = client->property(i);
            if (property.isReadable() && property.hasNotifySignal())
                properties.append(QString::fromLatin1(property.name()));
        }
        QJsonObject names;
        for (int i = client->methodOffset(); i < client->methodCount(); ++i) {
            const QMetaMethod method = client->method(i);
            if (method.methodType() != QMetaMethod::Method || method.access() != QMetaMethod::Public)
                continue;
            names.insert(QString::fromLatin1(method.name()), method.parameterCount());
        }
        operations = QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
    }
    static const QString library = webChannelLibrary();
    return QString::fromUtf8(BootstrapTemplate)
        .arg(library, operations, QString::fromUtf8(QJsonDocument(properties).toJson(QJsonDocument::Compact)));
}

} // namespace movari
