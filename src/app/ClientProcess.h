#pragma once

namespace movari {

// Process-wide settings of every program that runs the client (the client
// itself, its README pictures and the benchmarks that measure it), in two steps
// around the QApplication, so that all of them run the client the same way.

// Before the QApplication exists: the allocator's give-back limits, the
// display platform (DisplayPlatform), the shared OpenGL contexts the browser
// engine needs and the scheme of the page's calls.
void prepareClientProcess();

// Right after the QApplication exists: the client lives on in the tray when its
// last window closes, its Chinese text takes the Simplified Chinese face, and
// Qt's own dialogs and menus speak Chinese.
void prepareClientApplication();

} // namespace movari
