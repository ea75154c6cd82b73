#pragma once

#include "keyboard/KeyboardInput.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace movari {

// The borderless password keyboard under the login window's password
// box. Positions and sizes are in twips, converted with the display's DPI.
class KeyboardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int WidthTwips = 5610;
    static constexpr int HeightTwips = 1485;

    explicit KeyboardWindow(QWidget* parent = nullptr, double dpi = 96.0);
    ~KeyboardWindow() override;

    // Initialize: caption and the box the keys type into.
    void initialize(QLineEdit* target, const QString& caption);

    KeyboardInput& input() { return m_input; }

    // The captions of the key rows, left to right.
    static QStringList digitRow();
    static QStringList letterRow1();
    static QStringList letterRow2();

Q_SIGNALS:
    // The close picture was clicked; the keyboard is hidden.
    void closedByUser();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class LineEditTarget;
    QRect twipsRect(int left, int top, int width, int height) const;
    void addKey(const QString& caption, int left, int top);

    double m_dpi;
    KeyboardInput m_input;
    std::unique_ptr<LineEditTarget> m_target;
    QCheckBox* m_upperCase = nullptr;
};

} // namespace movari
