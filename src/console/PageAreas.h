#pragma once

// The areas that serve the console page's operations. The page-callable
// object forwards each operation to the interface of its area; an area that
// is not given (nullptr) answers as a client that cannot do it: nothing
// happens, false or "" is returned.

#include "alerts/AlertOperations.h"
#include "console/SecondaryWindowOperations.h"
#include "screenshot/CaptureOperations.h"
#include "system/PresenceOperations.h"
#include "system/SystemOperations.h"
#include "upload/FileSendingOperations.h"
#include "window/ConsoleWindowOperations.h"

namespace movari {

struct PageAreas {
    ConsoleWindowOperations* window = nullptr;
    PresenceOperations* presence = nullptr;
    AlertOperations* alerts = nullptr;
    CaptureOperations* capture = nullptr;
    FileSendingOperations* files = nullptr;
    SecondaryWindowOperations* windows = nullptr;
    SystemOperations* system = nullptr;
};

} // namespace movari
