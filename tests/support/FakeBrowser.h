#pragma once

#include "platform/Browser.h"
#include "pagerecorder/RecordingPage.h"

#include <QStringList>

#include <functional>

// A browser without an engine: records where it was sent and lets the test
// (or a scripted server) complete or fail each load.
class FakeBrowser final : public movari::Browser {
public:
    using Server = std::function<void(FakeBrowser&, const QUrl&)>;

    void navigate(const QUrl& url) override {
        m_url = url;
        m_busy = true;
        visited.push_back(url);
        if (server)
            server(*this, url);
    }
    void stop() override {
        m_busy = false;
        ++stops;
    }
    QUrl url() const override { return m_url; }
    bool isBusy() const override { return m_busy; }
    movari::Page& page() override { return recording; }
    void readDocumentHtml(std::function<void(QString)> done) override { done(html); }

    // The current load ends with this document.
    void finish(const QString& markup, const QMap<QString, QString>& elements = {},
                const QMap<QString, QString>& properties = {}) {
        html = markup;
        recording.elements = elements;
        recording.properties = properties;
        m_busy = false;
        Q_EMIT documentComplete(m_url, true);
    }
    // The current load fails (the engine's error page).
    void fail() {
        m_busy = false;
        Q_EMIT navigationFailed(m_url);
    }
    // The page's renderer process ends (crash, kill): the load never completes.
    void endRenderer() {
        m_busy = false;
        Q_EMIT renderProcessEnded(QStringLiteral("killed"));
    }

    QStringList scripts() const {
        QStringList out;
        for (const auto& e : recording.events)
            if (e.kind == movari::RecordingPage::Event::Script)
                out << e.value;
        return out;
    }

    Server server;
    QString html;
    movari::RecordingPage recording;
    QList<QUrl> visited;
    int stops = 0;

private:
    QUrl m_url;
    bool m_busy = false;
};
