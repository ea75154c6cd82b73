#pragma once

#include <QTimer>
#include <QWidget>

namespace movari {

// A small animated picture of our own: a ring of dots whose brightness runs
// round, shown while the console changes mode when no loading picture ships.
class LoadingSpinner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Dots = 12;
    static constexpr int FrameMs = 80;

    explicit LoadingSpinner(QWidget* parent = nullptr);
    int frame() const { return m_frame; }
    bool animating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};

} // namespace movari
