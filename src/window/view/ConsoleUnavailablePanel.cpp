/*
 * Builds a centred message and reload button between two stretches, and keeps the panel hidden
 * until showMessage is called. showMessage sets the text, covers the parent's whole rectangle and
 * raises the panel above its siblings. The panel filters its parent's events so that it follows
 * the parent's resizes. A click on the button is passed on as reloadRequested.
 */
#include "window/view/ConsoleUnavailablePanel.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace movari {

ConsoleUnavailablePanel::ConsoleUnavailablePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("consoleUnavailablePanel"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("consoleUnavailableMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    auto* button = new QPushButton(ReloadCaption, this);
    button->setObjectName(QStringLiteral("consoleReloadButton"));
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(button, &QPushButton::clicked, this, &ConsoleUnavailablePanel::reloadRequested);
    // Without a parent no filter is installed, and the panel keeps whatever geometry it is given.
    if (parent)
        parent->installEventFilter(this);
    hide();
}

void ConsoleUnavailablePanel::showMessage(const QString& text) {
    m_message->setText(text);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
}

bool ConsoleUnavailablePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The base result is returned, so the parent still receives its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace movari
