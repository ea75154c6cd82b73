/*
 * Implements AgentQuestions for tests without showing any window. Each call is first recorded in a
 * public list or counter, then answered from a public setting. A test sets dialogAnswer,
 * trustCertificates, savePath or printToPdf before it drives the browsers, and afterwards reads
 * dialogs, certificates, saveSuggestions, printDialogs and notices. Every answer is given
 * synchronously inside the call.
 */
#pragma once

// Answers the browsers' questions to the agent as a test scripts them, and
// records what was asked (owner, texts, what was offered).

#include "platform/qt/AgentQuestions.h"

#include <QPrinter>
#include <QStringList>

#include <functional>
#include <vector>

namespace movari {

class FakeAgentQuestions final : public AgentQuestions {
public:
    struct Dialog {
        QWidget* owner;
        DialogKind kind;
        QString title;
        QString text;
        bool offeredStop;
    };
    struct Certificate {
        QWidget* owner;
        CertificateQuestion question;
    };

    // Scripted answers.
    std::function<DialogAnswer(const Dialog&)> dialogAnswer = [](const Dialog&) { return DialogAnswer{true, {}, false}; };
    bool trustCertificates = false;
    QString savePath;        // "" cancels the save dialog
    QString printToPdf;      // "" cancels the print dialog

    std::vector<Dialog> dialogs;
    std::vector<Certificate> certificates;
    QStringList saveSuggestions;
    QStringList notices;
    int printDialogs = 0;

    DialogAnswer pageDialog(QWidget* owner, DialogKind kind, const QString& title, const QString& text, const QString&,
                            bool offerStop) override {
        // The dialog is stored first, so the scripted answer sees the same record that the test
        // later inspects in dialogs.
        dialogs.push_back({owner, kind, title, text, offerStop});
        return dialogAnswer(dialogs.back());
    }
    void certificate(QWidget* owner, const CertificateQuestion& question, std::function<void(bool)> answer) override {
        certificates.push_back({owner, question});
        // The answer callback runs before certificate returns, so callers see the decision
        // immediately rather than later from the event loop.
        answer(trustCertificates);
    }
    QString saveFile(QWidget*, const QString& suggestedPath) override {
        saveSuggestions << suggestedPath;
        return savePath;
    }
    bool choosePrinter(QWidget*, QPrinter& printer) override {
        ++printDialogs;
        // An empty printToPdf reports a cancelled dialog; otherwise the printer is redirected to
        // that PDF file and the print goes ahead.
        if (printToPdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdf);
        return true;
    }
    // Notices are kept as "title:text", e.g. title "Saved" and text "done" become "Saved:done".
    void tell(QWidget*, const QString& title, const QString& text) override { notices << title + QLatin1Char(':') + text; }
};

} // namespace movari
