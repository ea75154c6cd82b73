#pragma once

#include "platform/Desktop.h"

class QWidget;

namespace movari {

// The desktop on Qt: QFileDialog and QDesktopServices.
class QtDesktop final : public Desktop {
public:
    explicit QtDesktop(QWidget* dialogParent = nullptr) : m_parent(dialogParent) {}

    // A window-modal QFileDialog opened with open(): the caller's event loop
    // goes on while the agent chooses.
    void chooseFile(std::function<void(const QString& path)> chosen) override;
    bool openUrl(const QString& url) override;

    // Which addresses openUrl passes on: http and https only.
    static bool isOpenable(const QString& url);

private:
    QWidget* m_parent;
};

} // namespace movari
