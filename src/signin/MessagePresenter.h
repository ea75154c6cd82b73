#pragma once

#include <QString>

#include <functional>

namespace movari {

// Short notices and questions to the agent. The real one shows message boxes
// and the confirmation pop-up; tests record what would have been shown.
class MessagePresenter {
public:
    enum class Icon { Information, Exclamation, Critical };

    virtual ~MessagePresenter() = default;

    // A message box that closes itself after closeAfterMs (0: it stays until the agent closes it).
    virtual void showTimedMessage(const QString& text, const QString& caption, Icon icon, int closeAfterMs) = 0;
    // The client's own yes/no pop-up; answer(true) after "确定", answer(false) after "关闭".
    virtual void confirm(const QString& text, std::function<void(bool)> answer) = 0;
};

} // namespace movari
