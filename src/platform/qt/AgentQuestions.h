#pragma once

// What the client's browsers ask the agent: the page's script dialogs, a
// certificate to trust, where to save a download, the printer. The windows
// are WidgetAgentQuestions; tests answer with a fake.

#include "platform/qt/CertificateTrust.h"

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace movari {

class AgentQuestions {
public:
    virtual ~AgentQuestions() = default;

    enum class DialogKind { Alert, Confirm, Prompt };
    struct DialogAnswer {
        bool accepted = false; // "确定" (an alert has nothing else)
        QString text;          // what the agent typed into a prompt
        bool stopPage = false; // the agent stopped the page's further dialogs
    };
    // A page's alert, confirm or prompt, owned by its window; the page waits for it.
    // offerStop: the dialog offers to stop the page's dialogs.
    virtual DialogAnswer pageDialog(QWidget* owner, DialogKind kind, const QString& title, const QString& text,
                                    const QString& value, bool offerStop) = 0;
    // Whether to trust a certificate; answered later through answer(trust).
    virtual void certificate(QWidget* owner, const CertificateQuestion& question,
                             std::function<void(bool trust)> answer) = 0;
    // Where to save a download, starting from suggestedPath; "" when the agent cancels.
    virtual QString saveFile(QWidget* owner, const QString& suggestedPath) = 0;
    // The desktop's print dialog for printer; false when the agent cancels.
    virtual bool choosePrinter(QWidget* owner, QPrinter& printer) = 0;
    // A short notice that does not wait (a certificate refused, a print that failed).
    virtual void tell(QWidget* owner, const QString& title, const QString& text) = 0;
};

// The real windows: Qt's message boxes, input dialog, file dialog and print dialog, in Chinese.
class WidgetAgentQuestions final : public AgentQuestions {
public:
    DialogAnswer pageDialog(QWidget* owner, DialogKind kind, const QString& title, const QString& text,
                            const QString& value, bool offerStop) override;
    void certificate(QWidget* owner, const CertificateQuestion& question,
                     std::function<void(bool trust)> answer) override;
    QString saveFile(QWidget* owner, const QString& suggestedPath) override;
    bool choosePrinter(QWidget* owner, QPrinter& printer) override;
    void tell(QWidget* owner, const QString& title, const QString& text) override;
};

} // namespace movari
