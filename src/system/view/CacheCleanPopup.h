#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace movari {

// The pop-up of "清理缓存": first the question with "开始" and "关闭"; after
// "开始" the countdown text, the second line and a close button "结束" that
// becomes "清理完成" at the end. Closing it at any time stops the countdown
// (declined); the cleaning goes on.
class CacheCleanPopup : public QWidget {
    Q_OBJECT
public:
    explicit CacheCleanPopup(double dpi = 96.0, QWidget* parent = nullptr);

    // Shows the question 1000 twips below and 900 right of the main window's top-left corner.
    void ask(const QRect& mainWindow);
    // Switches to the countdown: yes button hidden, close button "结束".
    void showCountdown();
    void setText(const QString& text);
    void showDone();

    QString text() const;
    QString secondLine() const;
    QPushButton* startButton() const { return m_start; }
    QPushButton* closeButton() const { return m_close; }

Q_SIGNALS:
    void startRequested();
    void closed();

private:
    double m_dpi;
    QLabel* m_text = nullptr;
    QLabel* m_second = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace movari
