#pragma once

#include <QtGlobal>

namespace movari {

// Screenshots asked for by the console page ("jietu1", "closejietu").
class CaptureOperations {
public:
    virtual ~CaptureOperations() = default;
    enum class Mode { KeepWindow, WithoutWindow };
    // Starts a screenshot, with the console window left as it is or minimised first.
    virtual void startCapture(Mode mode) = 0;
    // Closes the socket of a screenshot upload in progress.
    virtual void closeUpload() = 0;
};

} // namespace movari
