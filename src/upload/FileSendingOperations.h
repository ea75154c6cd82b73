#pragma once

#include <QString>
#include <QtGlobal>

namespace movari {

// File sending asked for by the console page ("showupload").
class FileSendingOperations {
public:
    virtual ~FileSendingOperations() = default;
    // Opens the send-file dialog for the upload address.
    virtual void openSendFileDialog(const QString& uploadAddress) = 0;
};

} // namespace movari
