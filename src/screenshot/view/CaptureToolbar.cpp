#include "screenshot/view/CaptureToolbar.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace movari {

namespace {
struct ButtonInfo {
    CaptureToolbar::Action action;
    const char* tip; // the button's tooltip, also the tool's caption
    const char* glyph;
    const char* name;
};
// Indexed by Action.
const ButtonInfo Buttons[9] = {
    {CaptureToolbar::Action::Undo, "撤销", "↶", "undoButton"},
    {CaptureToolbar::Action::Send, "复制退出", "✔", "sendButton"},
    {CaptureToolbar::Action::Save, "保存", "⇩", "saveButton"},
    {CaptureToolbar::Action::Exit, "退出截屏", "✖", "exitButton"},
    {CaptureToolbar::Action::Arrow, "添加箭头", "↗", "arrowButton"},
    {CaptureToolbar::Action::Text, "添加文字", "A", "textButton"},
    {CaptureToolbar::Action::Ellipse, "添加椎圆", "◯", "ellipseButton"},
    {CaptureToolbar::Action::Rectangle, "添加矩形", "▭", "rectangleButton"},
    {CaptureToolbar::Action::Redo, "重做", "↷", "redoButton"},
};
// Left to right, -1 a separator.
const int Order[] = {7, 6, 5, 4, -1, 0, 8, 2, -1, 3, 1};
} // namespace

CaptureToolbar::CaptureToolbar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("captureToolbar"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#captureToolbar { background: #DEEEFF; border: 1px solid #8080FF; }"
                                 "QToolButton { border: none; padding: 1px; }"
                                 "QToolButton:hover { background: #94D9FF; border: 1px solid #248FFB; }"));
    setCursor(Qt::ArrowCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(3);
    for (int index : Order) {
        if (index < 0) {
            layout->addSpacing(8);
            continue;
        }
        const ButtonInfo& info = Buttons[index];
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setToolTip(QString::fromUtf8(info.tip));
        button->setText(QString::fromUtf8(info.glyph));
        button->setFixedSize(20, 20);
        const Action action = info.action;
        connect(button, &QToolButton::clicked, this, [this, action] { Q_EMIT triggered(action); });
        m_buttons[index] = button;
        layout->addWidget(button);
    }
    // 3620 x 390 twips at 96 dots per inch.
    setFixedSize(241, 26);
}

QToolButton* CaptureToolbar::button(Action action) const {
    return m_buttons[static_cast<int>(action)];
}

} // namespace movari
