// Generic Windows code only: each operation is one call of the window
// manager or the shell with its result passed on. The dialog procedure and
// the browser's callback only forward to the C++ objects.
#include "platform/win32/Win32Dialogs.h"

#include "platform/win32/WinApi.h"

#include <vector>

namespace platform::win32 {

namespace {

HWND AsHwnd(Window window) { return reinterpret_cast<HWND>(window); }
Window AsWindow(HWND hwnd) { return reinterpret_cast<Window>(hwnd); }
LPITEMIDLIST AsItems(ItemList items) { return reinterpret_cast<LPITEMIDLIST>(items); }

// The one dialog procedure: WM_INITDIALOG brings the C++ object, which is
// kept in the window's DWLP_USER slot for every later message.
INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam carries the DialogEvents pointer given to DialogBoxParamA or CreateDialogParamA; it
    // is stored before the read below so that WM_INITDIALOG itself reaches the object.
    if (message == WM_INITDIALOG) SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    auto* events = reinterpret_cast<DialogEvents*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find an empty slot and get the default handling.
    if (events == nullptr) return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        // TRUE lets the system set the focus to the first control; FALSE leaves the focus to
        // whatever the object set.
        return events->OnInitDialogMessage(AsWindow(hwnd)) ? TRUE : FALSE;
    case WM_COMMAND:
        // LOWORD is the control or command id, HIWORD the notification code.
        events->OnCommandMessage(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NCDESTROY:
        // Cleared before the object is told, so no later message reaches an object that may be
        // gone.
        SetWindowLongPtrA(hwnd, DWLP_USER, 0);
        events->OnDestroyMessage();
        return FALSE;
    default:
        return FALSE;
    }
}

// The text that goes with a callback message: the typed name of a failed
// validation, or the path of a new selection.
std::string CallbackText(UINT message, LPARAM lParam) {
    // For BFFM_VALIDATEFAILEDA the lParam is the name the user typed.
    if (message == BFFM_VALIDATEFAILEDA && lParam != 0) return reinterpret_cast<const char*>(lParam);
    char path[MAX_PATH] = {};
    // Items without a file-system path, and every other message, give an empty text.
    if (message == BFFM_SELCHANGED && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) return path;
    return {};
}

// The browser's callback: the BrowseInfo travels as the callback parameter.
int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM lParam, LPARAM data) {
    const auto* info = reinterpret_cast<const BrowseInfo*>(data);
    // Without a BrowseInfo or a callback, each message is answered with 0.
    if (info == nullptr || !info->callback) return 0;
    return info->callback(AsWindow(hwnd), message, CallbackText(message, lParam));
}

}  // namespace

DialogResult Win32Dialogs::RunModal(int templateId, Window owner, DialogEvents& events) {
    // Blocks until EndDialog and returns the result passed to it; events must outlive the call.
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), AsHwnd(owner), DialogProcedure,
                           reinterpret_cast<LPARAM>(&events));
}

// Returns at once, so events must outlive the window itself, up to its WM_NCDESTROY.
Window Win32Dialogs::CreateModeless(int templateId, Window parent, DialogEvents& events) {
    return AsWindow(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), AsHwnd(parent),
                                       DialogProcedure, reinterpret_cast<LPARAM>(&events)));
}

bool Win32Dialogs::EndDialog(Window dialog, DialogResult result) { return ::EndDialog(AsHwnd(dialog), result) != 0; }

bool Win32Dialogs::DestroyWindow(Window window) { return ::DestroyWindow(AsHwnd(window)) != 0; }

Window Win32Dialogs::GetItem(Window dialog, int id) { return AsWindow(GetDlgItem(AsHwnd(dialog), id)); }

Window Win32Dialogs::GetNextSibling(Window window) { return AsWindow(GetWindow(AsHwnd(window), GW_HWNDNEXT)); }

std::uint32_t Win32Dialogs::GetStyle(Window window) {
    return static_cast<std::uint32_t>(GetWindowLongA(AsHwnd(window), GWL_STYLE));
}

bool Win32Dialogs::IsRadioButton(Window window) {
    return (SendMessageA(AsHwnd(window), WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

std::string Win32Dialogs::GetText(Window window) {
    const int length = GetWindowTextLengthA(AsHwnd(window));
    // Zero or a failure gives an empty text without a second call.
    if (length <= 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    // The length can be larger than the text; the string is cut to the count actually copied.
    const int copied = GetWindowTextA(AsHwnd(window), buffer.data(), length + 1);
    return std::string(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

bool Win32Dialogs::SetText(Window window, const std::string& text) {
    return SetWindowTextA(AsHwnd(window), text.c_str()) != 0;
}

// ShowWindow answers whether the window was visible before, not whether the call worked.
bool Win32Dialogs::Show(Window window, bool show) { return ShowWindow(AsHwnd(window), show ? SW_SHOW : SW_HIDE) != 0; }

bool Win32Dialogs::IsVisible(Window window) { return IsWindowVisible(AsHwnd(window)) != 0; }

// EnableWindow answers whether the window was disabled before, not whether the call worked.
bool Win32Dialogs::Enable(Window window, bool enable) { return EnableWindow(AsHwnd(window), enable ? TRUE : FALSE) != 0; }

bool Win32Dialogs::IsEnabled(Window window) { return IsWindowEnabled(AsHwnd(window)) != 0; }

int Win32Dialogs::GetCheck(Window button) {
    return static_cast<int>(SendMessageA(AsHwnd(button), BM_GETCHECK, 0, 0));
}

void Win32Dialogs::SetCheck(Window button, int state) {
    SendMessageA(AsHwnd(button), BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

Window Win32Dialogs::SetFocus(Window window) { return AsWindow(::SetFocus(AsHwnd(window))); }

Window Win32Dialogs::GetFocus() { return AsWindow(::GetFocus()); }

Rect Win32Dialogs::GetWindowRect(Window window) {
    RECT rect = {};
    ::GetWindowRect(AsHwnd(window), &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

Point Win32Dialogs::ScreenToClient(Window window, Point point) {
    POINT converted = {point.x, point.y};
    ::ScreenToClient(AsHwnd(window), &converted);
    return {converted.x, converted.y};
}

bool Win32Dialogs::SetWindowPos(Window window, int x, int y, int width, int height, std::uint32_t flags) {
    // HWND_TOP is applied unless the flags carry SWP_NOZORDER.
    return ::SetWindowPos(AsHwnd(window), HWND_TOP, x, y, width, height, flags) != 0;
}

bool Win32Dialogs::UpdateWindow(Window window) { return ::UpdateWindow(AsHwnd(window)) != 0; }

void Win32Dialogs::SetCursor(Cursor cursor) {
    ::SetCursor(LoadCursorA(nullptr, cursor == Cursor::Wait ? IDC_WAIT : IDC_ARROW));
}

void Win32Dialogs::SetEditSelection(Window edit, int start, int end) {
    SendMessageA(AsHwnd(edit), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void Win32Dialogs::ScrollCaret(Window edit) { SendMessageA(AsHwnd(edit), EM_SCROLLCARET, 0, 0); }

void Win32Dialogs::DiscardInput() {
    MSG message;
    // Drops every queued keyboard message and then every mouse message, so input made during a
    // long operation does not reach the dialog.
    while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

int Win32Dialogs::MessageBox(Window owner, const std::string& text, const std::string& title, std::uint32_t flags) {
    return MessageBoxA(AsHwnd(owner), text.c_str(), title.c_str(), flags);
}

ItemList Win32Dialogs::BrowseForFolder(const BrowseInfo& info) {
    char displayName[MAX_PATH] = {};
    BROWSEINFOA browse = {};
    browse.hwndOwner = AsHwnd(info.owner);
    browse.pidlRoot = nullptr;
    // The buffer receives the chosen item's display name, which is not passed back.
    browse.pszDisplayName = displayName;
    browse.lpszTitle = info.title.c_str();
    browse.ulFlags = info.flags;
    browse.lpfn = BrowseCallback;
    // The address of info lets BrowseCallback reach the caller's callback; info lives for the
    // whole call since the browser is modal.
    browse.lParam = reinterpret_cast<LPARAM>(&info);
    // A non-null list belongs to the caller, who turns it into a path with PathFromItemList and
    // frees it with FreeItemList.
    return reinterpret_cast<ItemList>(SHBrowseForFolderA(&browse));
}

bool Win32Dialogs::SetBrowserSelection(Window browser, const std::string& path) {
    // TRUE marks lParam as a path string rather than an item list.
    return SendMessageA(AsHwnd(browser), BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str())) != 0;
}

std::optional<std::string> Win32Dialogs::PathFromItemList(ItemList items) {
    char path[MAX_PATH] = {};
    if (!SHGetPathFromIDListA(AsItems(items), path)) return std::nullopt;
    return std::string(path);
}

bool Win32Dialogs::FreeItemList(ItemList items) {
    IMalloc* allocator = nullptr;
    // Without the shell allocator nothing is freed and false comes back.
    if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr) return false;
    allocator->Free(AsItems(items));
    allocator->Release();
    return true;
}

}  // namespace platform::win32
