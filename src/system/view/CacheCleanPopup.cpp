/*
 * Builds the "清理缓存" pop-up as a stay-on-top tool window whose size and position are given in twips
 * and turned into pixels at the dpi it was created with. ask puts it back into the question state
 * and shows it. showCountdown, setText and showDone then move it through the countdown that the
 * caller drives. "关闭" hides it and emits closed, whatever state it is in.
 */
#include "CacheCleanPopup.h"

#include "system/Maintenance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace movari {

namespace {
// Converts twips to pixels at 1440 twips per inch, rounding to nearest by adding 0.5 before
// truncating; at 96 dpi, 3900 twips gives 260 pixels and 1800 gives 120.
int twips(int value, double dpi) {
    return int(value * dpi / 1440.0 + 0.5);
}
} // namespace

CacheCleanPopup::CacheCleanPopup(double dpi, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_dpi(dpi) {
    setObjectName(QStringLiteral("cacheCleanPopup"));
    setWindowTitle(QStringLiteral("提示"));
    setFixedSize(twips(3900, dpi), twips(1800, dpi));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("cacheCleanText"));
    m_text->setWordWrap(true);
    m_second = new QLabel(this);
    m_second->setObjectName(QStringLiteral("cacheCleanSecondLine"));
    // Stays hidden until showCountdown; ask hides it again each time.
    m_second->hide();
    auto* buttons = new QHBoxLayout;
    m_start = new QPushButton(CacheCleanCountdown::StartButton, this);
    m_start->setObjectName(QStringLiteral("cacheCleanStart"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("cacheCleanClose"));
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_close);
    layout->addWidget(m_text);
    layout->addWidget(m_second);
    layout->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, &CacheCleanPopup::startRequested);
    connect(m_close, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });
}

void CacheCleanPopup::ask(const QRect& mainWindow) {
    m_text->setText(CacheCleanCountdown::Question);
    m_second->hide();
    m_start->show();
    m_close->setText(QStringLiteral("关闭"));
    // At 96 dpi the offset is 60 pixels right and 67 down (1000 × 96 / 1440 = 66.7, rounded).
    move(mainWindow.left() + twips(900, m_dpi), mainWindow.top() + twips(1000, m_dpi));
    show();
    raise();
}

void CacheCleanPopup::showCountdown() {
    m_second->setText(CacheCleanCountdown::SecondLine);
    m_second->show();
    m_start->hide();
    m_close->setText(CacheCleanCountdown::EndButton);
}

void CacheCleanPopup::setText(const QString& text) {
    m_text->setText(text);
}

void CacheCleanPopup::showDone() {
    m_close->setText(CacheCleanCountdown::DoneButton);
}

QString CacheCleanPopup::text() const {
    return m_text->text();
}

QString CacheCleanPopup::secondLine() const {
    // isVisible is false while the pop-up itself is hidden too, so a closed pop-up reports no
    // second line.
    return m_second->isVisible() ? m_second->text() : QString();
}

} // namespace movari
