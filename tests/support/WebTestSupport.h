#pragma once

#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace movari::webtest {

// Runs the event loop until cond is true or the time is up; returns cond().
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 60000);

// Evaluates a script in the browser's page and waits for its text result.
QString evaluate(WebEngineBrowser& browser, const QString& script, int timeoutMs = 60000);

// Signs the demo account in over plain HTTP (both stages) and returns the
// console address it yields ("" on failure).
QUrl signInOverHttp(const demo::DemoService& service, const QString& account, const QString& password);

// GET of a URL on 127.0.0.1; returns the body ("" on failure).
QByteArray httpGet(const QUrl& url, int* status = nullptr, QByteArray* location = nullptr);

} // namespace movari::webtest
