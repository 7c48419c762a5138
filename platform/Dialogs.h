#pragma once
// Dialogs and their controls, and the shell's folder browser: what the
// dialog framework needs of the window manager. Every operation mirrors one
// Win32 call (or one message sent to a window) with its success and failure
// cases; the framework builds dialog classes, data exchange and message maps
// on top of it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// A window: a dialog, one of its controls, or the folder browser (an HWND
// on Windows). 0 is no window.
using Window = std::uintptr_t;

// The value a modal dialog ends with (the INT_PTR of EndDialog).
using DialogResult = std::intptr_t;

// Standard command ids (IDOK, IDCANCEL) and notification codes.
namespace cmd {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int BnClicked = 0;     // BN_CLICKED
inline constexpr int EnChange = 0x300;  // EN_CHANGE
}  // namespace cmd

// BM_GETCHECK / BM_SETCHECK states.
namespace check {
inline constexpr int Unchecked = 0;
inline constexpr int Checked = 1;
inline constexpr int Indeterminate = 2;
}  // namespace check

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int Width() const { return right - left; }
    [[nodiscard]] int Height() const { return bottom - top; }
};

// Window style bits (WS_*).
namespace ws {
inline constexpr std::uint32_t Group = 0x00020000;
}  // namespace ws

// SetWindowPos flags (SWP_*).
namespace swp {
inline constexpr std::uint32_t NoSize = 0x0001;
inline constexpr std::uint32_t NoMove = 0x0002;
inline constexpr std::uint32_t NoZOrder = 0x0004;
inline constexpr std::uint32_t ShowWindow = 0x0040;
inline constexpr std::uint32_t HideWindow = 0x0080;
}  // namespace swp

// The stock cursors of LoadCursorA(NULL, ...).
enum class Cursor { Arrow, Wait };

// BROWSEINFOA flags (BIF_*).
namespace bif {
inline constexpr std::uint32_t ReturnOnlyFsDirs = 0x0001;
inline constexpr std::uint32_t EditBox = 0x0010;
inline constexpr std::uint32_t Validate = 0x0020;
inline constexpr std::uint32_t NewDialogStyle = 0x0040;
}  // namespace bif

// Messages of the folder browser's callback (BFFM_*, the ANSI forms).
namespace bffm {
inline constexpr std::uint32_t Initialized = 1;
inline constexpr std::uint32_t SelChanged = 2;
inline constexpr std::uint32_t ValidateFailed = 3;  // BFFM_VALIDATEFAILEDA
}  // namespace bffm

// The receiver of one dialog's messages: the framework's dialog object. The
// backend calls it from its dialog procedure.
class DialogEvents {
public:
    virtual ~DialogEvents() = default;
    // WM_INITDIALOG, the first message the dialog's window gets: true lets
    // the dialog manager give the focus to the first tab stop.
    virtual bool OnInitDialogMessage(Window dialog) = 0;
    // WM_COMMAND: a control's notification (id and code, BN_CLICKED for a
    // click), or IDOK / IDCANCEL from Enter, Escape or the close box.
    virtual void OnCommandMessage(int id, int code) = 0;
    // WM_NCDESTROY: the window has gone (destroyed itself, by its parent or
    // by the end of a modal dialog); the object must forget it.
    virtual void OnDestroyMessage() = 0;
};

// The folder browser's callback (BFFCALLBACK): the browser's window, the
// message, and a text: for BFFM_VALIDATEFAILEDA the text the user typed, for
// BFFM_SELCHANGED the path of the folder now selected (SHGetPathFromIDListA
// of the item, empty for an item that is no file-system folder), otherwise
// empty. Its result is the callback's: for a failed validation, nonzero
// keeps the browser open.
using BrowseCallback = std::function<int(Window browser, std::uint32_t message, const std::string& text)>;

// What BROWSEINFOA carries: the root is always the desktop, and the
// display-name buffer holds MAX_PATH (260) bytes.
struct BrowseInfo {
    Window owner = 0;
    std::string title;
    std::uint32_t flags = 0;
    BrowseCallback callback;
};

// An item list (PIDLIST_ABSOLUTE) that the folder browser returns; 0 is none.
using ItemList = std::uintptr_t;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // DialogBoxParamA(own module, template, owner, the dialog procedure,
    // events): runs the dialog's modal loop; the value passed to EndDialog,
    // or -1 when the dialog cannot be created.
    virtual DialogResult RunModal(int templateId, Window owner, DialogEvents& events) = 0;
    // CreateDialogParamA(own module, template, parent, the dialog procedure,
    // events): a modeless dialog, its WM_INITDIALOG already handled; 0 when
    // it cannot be created. A template without WS_VISIBLE stays hidden.
    virtual Window CreateModeless(int templateId, Window parent, DialogEvents& events) = 0;
    // EndDialog(dialog, result): the modal loop ends when the handler returns.
    virtual bool EndDialog(Window dialog, DialogResult result) = 0;
    // DestroyWindow(window): destroys it and its children; false when it is
    // no window.
    virtual bool DestroyWindow(Window window) = 0;

    // GetDlgItem(dialog, id): the dialog's child with that id, or 0.
    [[nodiscard]] virtual Window GetItem(Window dialog, int id) = 0;
    // GetWindow(window, GW_HWNDNEXT): the next sibling in z-order (a
    // dialog's controls come in template order); 0 after the last.
    [[nodiscard]] virtual Window GetNextSibling(Window window) = 0;
    // GetWindowLongA(window, GWL_STYLE): the window's style bits.
    [[nodiscard]] virtual std::uint32_t GetStyle(Window window) = 0;
    // SendMessageA(WM_GETDLGCODE) & DLGC_RADIOBUTTON: the control is a
    // radio button, which the dialog manager groups between WS_GROUP marks.
    [[nodiscard]] virtual bool IsRadioButton(Window window) = 0;
    // GetWindowTextLengthA then GetWindowTextA: the whole caption or text.
    [[nodiscard]] virtual std::string GetText(Window window) = 0;
    // SetWindowTextA(window, text).
    virtual bool SetText(Window window, const std::string& text) = 0;
    // ShowWindow(window, SW_SHOW or SW_HIDE): true when it was visible before.
    virtual bool Show(Window window, bool show) = 0;
    // IsWindowVisible: the window and every parent have WS_VISIBLE.
    [[nodiscard]] virtual bool IsVisible(Window window) = 0;
    // EnableWindow(window, enable): true when it was disabled before.
    virtual bool Enable(Window window, bool enable) = 0;
    // IsWindowEnabled.
    [[nodiscard]] virtual bool IsEnabled(Window window) = 0;
    // SendMessageA(button, BM_GETCHECK): 0, 1 or 2.
    [[nodiscard]] virtual int GetCheck(Window button) = 0;
    // SendMessageA(button, BM_SETCHECK, state).
    virtual void SetCheck(Window button, int state) = 0;
    // SetFocus(window): the window that had the focus, or 0.
    virtual Window SetFocus(Window window) = 0;
    // GetFocus: the window with the keyboard focus in this thread, or 0.
    [[nodiscard]] virtual Window GetFocus() = 0;
    // GetWindowRect: the window's rectangle in screen coordinates (pixels).
    [[nodiscard]] virtual Rect GetWindowRect(Window window) = 0;
    // ScreenToClient(window, point).
    [[nodiscard]] virtual Point ScreenToClient(Window window, Point point) = 0;
    // SetWindowPos(window, HWND_TOP, x, y, width, height, flags): x and y in
    // the parent's client coordinates for a child window.
    virtual bool SetWindowPos(Window window, int x, int y, int width, int height, std::uint32_t flags) = 0;
    // UpdateWindow(window): paints what is invalid now, without waiting for
    // the message loop.
    virtual bool UpdateWindow(Window window) = 0;
    // SetCursor(LoadCursorA(NULL, IDC_ARROW or IDC_WAIT)).
    virtual void SetCursor(Cursor cursor) = 0;
    // SendMessageA(edit, EM_SETSEL, start, end); start -1 removes the selection.
    virtual void SetEditSelection(Window edit, int start, int end) = 0;
    // SendMessageA(edit, EM_SCROLLCARET).
    virtual void ScrollCaret(Window edit) = 0;
    // PeekMessageA with PM_REMOVE over the keyboard and then the mouse
    // messages until none is left: input queued while the thread was busy
    // is dropped.
    virtual void DiscardInput() = 0;

    // MessageBoxA(owner, text, title, flags): the id of the button pressed.
    // The box is owned by the owner's top-level window, which is disabled
    // while it shows.
    virtual int MessageBox(Window owner, const std::string& text, const std::string& title, std::uint32_t flags) = 0;

    // SHBrowseForFolderA: the item list of the folder chosen, or 0 when the
    // user cancelled. The callback gets BFFM_INITIALIZED once the browser is
    // shown and BFFM_VALIDATEFAILEDA when a typed name names no folder.
    virtual ItemList BrowseForFolder(const BrowseInfo& info) = 0;
    // SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, path): selects the
    // folder given as a path; false when the browser found no such folder.
    virtual bool SetBrowserSelection(Window browser, const std::string& path) = 0;
    // SHGetPathFromIDListA: the path (at most 259 bytes), or nothing for an
    // item that is not a file-system folder.
    [[nodiscard]] virtual std::optional<std::string> PathFromItemList(ItemList items) = 0;
    // SHGetMalloc, then the allocator's Free(items) and Release: false when
    // there is no allocator (the list is then not released).
    virtual bool FreeItemList(ItemList items) = 0;
};

}  // namespace platform
