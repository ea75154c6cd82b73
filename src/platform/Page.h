#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

namespace movari {

// A bridge answer as data: an optional element write, then an optional call of
// a page function, named by a dotted name, with one text argument or none.
struct PageAnswer {
    bool writeElement = false;
    QString elementId;
    QString elementValue;
    QString function;
    bool hasArgument = false;
    QString argument;
};

class Page;

// A synchronous call of the page that the client answers later, after the
// call's own turn on the window's thread: a request that waits for a server,
// a file dialog or a download. The page's script stays inside its call (its
// renderer waits; the client's windows do not) until finish() is called or
// the last handle goes. Answers written to page() reach the page before its
// call returns, in their order, after those written during the call itself.
// Used on the window's thread only.
class DeferredCall {
public:
    virtual ~DeferredCall() = default;
    // Where the call's answers go: element writes, page function calls, scripts.
    virtual Page& page() = 0;
    // Ends the call; value is what the page's call returns (nothing: the
    // operation's empty value). Later calls do nothing.
    virtual void finish(const QVariant& value = QVariant()) = 0;
};

// The console page as the logic sees it. Every call is guarded by the
// implementation: a missing document, element or property, or a script error,
// is ignored, and a value read stays empty. Reads are asynchronous: the
// callback runs on the calling thread, inside the call or later.
class Page {
public:
    virtual ~Page() = default;

    // Runs JavaScript in the page's global scope; no result is read.
    virtual void runScript(const QString& script) = 0;

    // Writes the value of the element with the given id.
    virtual void setElementValue(const QString& id, const QString& value) = 0;

    // Reads the value of the element with the given id ("" when absent).
    virtual void readElementValue(const QString& id, std::function<void(QString)> done) = 0;

    // Reads another property of the element with the given id ("innerHTML",
    // "outerHTML", "className"; "" when absent). Pages that only know values
    // answer "value" reads and "" for everything else.
    virtual void readElementProperty(const QString& id, const QString& property, std::function<void(QString)> done) {
        if (property == QLatin1String("value"))
            readElementValue(id, std::move(done));
        else
            done(QString());
    }

    // Reads window.<object>.<name> ("mvclient", "ad") as text ("" when absent).
    virtual void readProperty(const QString& object, const QString& name, std::function<void(QString)> done) = 0;

    // Writes window.<object>.<name>; numbers are written as numbers when the
    // text is a small integer, as the page compares them with ==.
    virtual void setProperty(const QString& object, const QString& name, const QString& value) = 0;

    // Hands a bridge answer to the page as data, in order with the answers
    // before it, without compiling any script text. False when this page
    // cannot; the caller then writes the element and runs the call as script.
    virtual bool deliverAnswer(const PageAnswer& answer) {
        Q_UNUSED(answer);
        return false;
    }

    // While the page's synchronous call is being served: a handle that keeps
    // the call waiting until it finishes (DeferredCall). nullptr outside a
    // call, and for pages that cannot wait; the caller then answers through
    // the page itself.
    virtual std::shared_ptr<DeferredCall> deferCall() { return nullptr; }
};

} // namespace movari
