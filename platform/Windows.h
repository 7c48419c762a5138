#pragma once
// Other programs' top-level windows as the setup meets them: enumerating
// them, asking whose they are, reading their owner, style and title, and
// posting them messages. Every operation mirrors one Win32 call (named in
// its comment).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ObjectHandle.h"
#include "platform/Processes.h"

namespace platform {

struct WindowTag;
// A window handle (HWND). It is not owned: a window ends with its thread.
using WindowHandle = ObjectHandle<WindowTag>;

using ThreadId = std::uint32_t;

// Messages and styles the setup uses with other programs' windows.
inline constexpr std::uint32_t kWmClose = 0x0010;          // WM_CLOSE
inline constexpr std::uint32_t kWsExToolWindow = 0x80;     // WS_EX_TOOLWINDOW

// GetWindowThreadProcessId's two results; both 0 for a window that is gone.
struct WindowOwnerIds {
    ProcessId process = 0;
    ThreadId thread = 0;
};

class Windows {
public:
    virtual ~Windows() = default;

    // EnumWindows(callback, 0): calls visit with every top-level window in
    // z-order, the topmost first, until visit returns false.
    virtual void EnumWindows(const std::function<bool(WindowHandle)>& visit) = 0;
    // GetWindowThreadProcessId(window, &process): the process and thread
    // that made the window.
    [[nodiscard]] virtual WindowOwnerIds GetWindowThreadProcessId(WindowHandle window) = 0;
    // GetWindow(window, GW_OWNER): the owner window, none for an unowned one.
    [[nodiscard]] virtual WindowHandle GetOwner(WindowHandle window) = 0;
    // GetWindowLongA(window, GWL_EXSTYLE): the extended style (WS_EX_*).
    [[nodiscard]] virtual std::uint32_t GetExStyle(WindowHandle window) = 0;
    // GetWindowTextA(window, buffer, bufferSize): the title, cut to
    // bufferSize - 1 bytes; empty when it cannot be read. For another
    // process's window the system answers from its own copy of the title,
    // without sending the window a message.
    [[nodiscard]] virtual std::string GetWindowText(WindowHandle window, std::size_t bufferSize) = 0;
    // PostMessageA(window, message, wParam, lParam): queues the message and
    // returns without waiting; false when the window is gone.
    [[nodiscard]] virtual bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam) = 0;
};

}  // namespace platform
