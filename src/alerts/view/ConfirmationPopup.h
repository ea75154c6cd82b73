#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>

class QLabel;
class QPushButton;

namespace movari {

// The three small borderless confirmation windows:
// - a question of the client's own; the answer is "1" after "确定", "0" after "关闭".
// - the console's confirmation; "确定" runs the confirmed script in the console.
// - the same for the secondary browser window; "是" / "否", and "提示" closes.
// A question asked while another one is up waits for it to be answered, then
// shows in its turn: each keeps its own answer and script.
class ConfirmationPopup : public QWidget {
    Q_OBJECT
public:
    enum class Kind { ClientQuestion, ConsoleConfirmation, SecondaryConfirmation };

    static constexpr int WidthTwips = 3900;
    static constexpr int HeightTwips = 1800;

    explicit ConfirmationPopup(Kind kind, double dpi = 96.0, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

    // The text, placed 1000 twips below and 900 right of the main
    // window's top-left corner, shown modally; answer gets true after "确定".
    // The answer field holds this question's answer until the next one shows.
    void askModal(const QString& text, const QRect& mainWindow, std::function<void(bool)> answer = {});
    QString answer() const { return m_answer; }
    void resetAnswer() { m_answer = QStringLiteral("0"); }

    // A confirmation: text and script, shown without blocking.
    void showConfirmation(const QString& text, const QString& script, const QRect& parentWindow, bool parentMinimised);
    QString confirmedScript() const { return m_confirmedScript; }

    // Re-centre on the parent after it moved or was resized.
    void recentre(const QRect& parentWindow);

    // Runs the confirmed script in the console (or the secondary window's page).
    void setScriptRunner(std::function<void(const QString&)> run) { m_runScript = std::move(run); }
    // "关闭" of the client's question also stops the cache-cleaning timer of the main window.
    void setOnDeclined(std::function<void()> declined) { m_onDeclined = std::move(declined); }

    QString text() const;
    // Questions waiting behind the one shown.
    int waiting() const { return int(m_waiting.size()); }

    // Placement rules, in pixels at the pop-up's DPI.
    static QPoint modalPosition(const QRect& mainWindow, double dpi);
    // Centred horizontally on the parent, top = parent's top + 2800 twips.
    static QPoint centredPosition(const QRect& parentWindow, QSize popup, double dpi);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Question {
        QString text;
        QRect anchor;
        bool anchorMinimised = false;
        QString script;
        std::function<void(bool)> answer;
    };
    void showQuestion(Question question);
    // The shown question is done: the window closes and the next one shows.
    void finishQuestion();
    void showNextQuestion();
    void confirmPressed();
    void declinePressed();
    bool hiddenAboveScreen(const QRect& window) const;

    Kind m_kind;
    double m_dpi;
    QLabel* m_title = nullptr; // "提示"
    QLabel* m_text = nullptr;
    QLabel* m_handle = nullptr; // drag handle
    QPushButton* m_confirm = nullptr;
    QPushButton* m_decline = nullptr;
    QString m_answer = QStringLiteral("0");
    QString m_confirmedScript;
    std::function<void(const QString&)> m_runScript;
    std::function<void()> m_onDeclined;
    std::function<void(bool)> m_onAnswer;
    std::deque<Question> m_waiting;
    bool m_asking = false;
};

} // namespace movari
