/*
 * Declares the Windows implementation of platform::Dialogs: dialogs built from resource templates
 * of the running module, one shared dialog procedure that hands each message to the dialog's
 * DialogEvents object, and the shell's folder browser, whose item list the caller turns into a
 * path and frees.
 */
#pragma once
// Dialogs on the real window manager: dialogs from the .rc templates of the
// program's own module, one dialog procedure that forwards each message to
// the dialog's C++ object, and the shell's folder browser.

#include "platform/Dialogs.h"

namespace platform::win32 {

// Holds no state of its own; every method works only on the handles and values it is given.
class Win32Dialogs final : public platform::Dialogs {
public:
    DialogResult RunModal(int templateId, Window owner, DialogEvents& events) override;
    Window CreateModeless(int templateId, Window parent, DialogEvents& events) override;
    bool EndDialog(Window dialog, DialogResult result) override;
    bool DestroyWindow(Window window) override;
    Window GetItem(Window dialog, int id) override;
    Window GetNextSibling(Window window) override;
    std::uint32_t GetStyle(Window window) override;
    bool IsRadioButton(Window window) override;
    std::string GetText(Window window) override;
    bool SetText(Window window, const std::string& text) override;
    // True means the window was visible before the call, not that the call worked.
    bool Show(Window window, bool show) override;
    bool IsVisible(Window window) override;
    // True means the window was disabled before the call, not that the call worked.
    bool Enable(Window window, bool enable) override;
    bool IsEnabled(Window window) override;
    int GetCheck(Window button) override;
    void SetCheck(Window button, int state) override;
    Window SetFocus(Window window) override;
    Window GetFocus() override;
    Rect GetWindowRect(Window window) override;
    Point ScreenToClient(Window window, Point point) override;
    bool SetWindowPos(Window window, int x, int y, int width, int height, std::uint32_t flags) override;
    bool UpdateWindow(Window window) override;
    void SetCursor(Cursor cursor) override;
    void SetEditSelection(Window edit, int start, int end) override;
    void ScrollCaret(Window edit) override;
    void DiscardInput() override;
    int MessageBox(Window owner, const std::string& text, const std::string& title, std::uint32_t flags) override;
    // The list returned must be given to FreeItemList; nullptr when the user cancels.
    ItemList BrowseForFolder(const BrowseInfo& info) override;
    bool SetBrowserSelection(Window browser, const std::string& path) override;
    std::optional<std::string> PathFromItemList(ItemList items) override;
    // False when the shell allocator cannot be obtained, and then nothing is freed.
    bool FreeItemList(ItemList items) override;
};

}  // namespace platform::win32
