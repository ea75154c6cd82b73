#pragma once

#include <QWidget>

class QLabel;

namespace movari {

// Covers the console area when the console page cannot be shown: a short
// message and the "重新加载" button. It follows its parent's size.
class ConsoleUnavailablePanel final : public QWidget {
    Q_OBJECT
public:
    static inline const QString ReloadCaption = QStringLiteral("重新加载");

    explicit ConsoleUnavailablePanel(QWidget* parent);

    void showMessage(const QString& text);

Q_SIGNALS:
    void reloadRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_message = nullptr;
};

} // namespace movari
