#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QMovie;

namespace movari {

class LoadingSpinner;

// Covers the console while it changes mode: the caption and an animated
// picture, "loading.gif" from the program directory, or a spinner of our own
// when that file is missing or not a picture.
class ModeSwitchOverlay final : public QWidget {
    Q_OBJECT
public:
    static inline const QString LoadingPictureFile = QStringLiteral("\\loading.gif");
    static inline const QString Caption = QStringLiteral("模式读取切换中...");

    ModeSwitchOverlay(const QString& programDir, QWidget* parent = nullptr);

    // Places the overlay and the picture (pixels, the picture inside the overlay).
    void place(QRect overlay, QRect picture);
    bool usesLoadingPicture() const { return m_movie != nullptr; }
    QWidget* picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* m_caption = nullptr;
    QLabel* m_movieLabel = nullptr;
    QMovie* m_movie = nullptr;
    LoadingSpinner* m_spinner = nullptr;
};

} // namespace movari
