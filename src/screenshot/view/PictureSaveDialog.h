#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QWidget;

namespace movari {

// "保存为": asks for a file name without waiting for the answer, writes the
// picture in the chosen format, tells the agent when writing failed, then runs done.
class PictureSaveDialog {
public:
    static void open(const QString& directory, const QImage& picture, std::function<void()> done);
    static QStringList nameFilters();
};

} // namespace movari
