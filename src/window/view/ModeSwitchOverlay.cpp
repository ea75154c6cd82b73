/*
 * Builds the mode-switch cover once. It holds the caption label, plus either a label playing the
 * loading movie or a LoadingSpinner when the file is absent or cannot be read as a movie. place
 * sets the overlay and picture rectangles and puts the caption just above the picture. The movie
 * plays only while the overlay is shown; the spinner runs its own timer.
 */
#include "window/view/ModeSwitchOverlay.h"

#include "core/ProgramDirectory.h"
#include "window/WindowLog.h"
#include "window/view/LoadingSpinner.h"

#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QPainter>

namespace movari {

ModeSwitchOverlay::ModeSwitchOverlay(const QString& programDir, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("modeSwitchOverlay"));
    m_caption = new QLabel(Caption, this);
    m_caption->setObjectName(QStringLiteral("modeSwitchCaption"));
    m_caption->setAlignment(Qt::AlignCenter);

    const QString file = programFile(programDir, LoadingPictureFile);
    if (QFileInfo::exists(file)) {
        auto* movie = new QMovie(file, QByteArray(), this);
        // When the file exists but is not a valid movie, the movie is deleted and the spinner is
        // used instead.
        if (movie->isValid()) {
            m_movie = movie;
            m_movieLabel = new QLabel(this);
            m_movieLabel->setObjectName(QStringLiteral("loadingPicture"));
            m_movieLabel->setAlignment(Qt::AlignCenter);
            m_movieLabel->setMovie(m_movie);
        } else {
            qCWarning(lcWindow) << "not a picture, drawing our own instead:" << file;
            delete movie;
        }
    }
    if (!m_movie)
        m_spinner = new LoadingSpinner(this);
    hide();
}

QWidget* ModeSwitchOverlay::picture() const {
    if (m_movieLabel)
        return m_movieLabel;
    return m_spinner;
}

void ModeSwitchOverlay::place(QRect overlay, QRect picture) {
    setGeometry(overlay);
    this->picture()->setGeometry(picture);
    const int captionHeight = m_caption->sizeHint().height();
    // For example, a picture whose top is at 100 and a caption 20 high put the caption at y 76,
    // across the overlay's full width. A picture near the top clamps the caption to 0.
    m_caption->setGeometry(0, qMax(0, picture.top() - captionHeight - 4), overlay.width(), captionHeight);
}

void ModeSwitchOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The movie runs only while the overlay is shown, so a hidden overlay produces no frames.
    if (m_movie)
        m_movie->start();
}

void ModeSwitchOverlay::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_movie)
        m_movie->stop();
}

void ModeSwitchOverlay::paintEvent(QPaintEvent*) {
    // Opaque, so the reloading page does not show through.
    QPainter(this).fillRect(rect(), palette().window());
}

} // namespace movari
