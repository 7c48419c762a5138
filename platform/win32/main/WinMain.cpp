// The entry point of setup.exe: the real Windows behind the seam, handed to
// the setup's own process logic.
#include "platform/win32/WinApi.h"

#include "app/SetupApp.h"
#include "platform/win32/SystemLibraries.h"
#include "platform/win32/Win32System.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // First of all: no library that this process loads later may come from
    // the folder the setup was started in, which is often a download folder.
    platform::win32::RestrictLibrarySearch();
    static platform::win32::Win32System windows;
    return app::RunSetupProcess(windows.System());
}
