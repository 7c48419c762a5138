#pragma once
// The dialog framework's dialog side: windows and controls found by id,
// dialog classes with overridable initialisation, data exchange, OK, Cancel
// and close request, command message maps and message boxes owned by the
// dialog. Dialogs reach windows only through platform::Dialogs, so the same
// dialog class runs on the real window manager and on the simulation.

#include <cstdint>
#include <span>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Resources.h"
#include "platform/Ui.h"

namespace framework {

using platform::DialogResult;
using platform::Window;

// A window of the dialog framework: a dialog or a control bound by id. It
// holds the window's handle and the backend, and does not own the window.
// Operations on a window that is not there fail quietly, as Win32 calls do
// on a NULL window.
class CWnd {
public:
    CWnd() = default;
    CWnd(platform::Dialogs& dialogs, Window window) : dialogs_(&dialogs), hwnd_(window) {}

    [[nodiscard]] Window GetSafeHwnd() const { return hwnd_; }
    [[nodiscard]] bool IsWindow() const { return dialogs_ != nullptr && hwnd_ != 0; }

    [[nodiscard]] std::string GetWindowText() const;
    void SetWindowText(const std::string& text);
    // SW_SHOW / SW_HIDE.
    void ShowWindow(bool show);
    [[nodiscard]] bool IsWindowVisible() const;
    void EnableWindow(bool enable);
    [[nodiscard]] bool IsWindowEnabled() const;
    // BM_GETCHECK / BM_SETCHECK: 1 checked, 0 unchecked.
    [[nodiscard]] int GetCheck() const;
    void SetCheck(int state);
    void SetFocus();
    // Screen coordinates.
    [[nodiscard]] platform::Rect GetWindowRect() const;
    [[nodiscard]] platform::Point ScreenToClient(platform::Point point) const;
    [[nodiscard]] platform::Rect ScreenToClient(platform::Rect rect) const;
    // SetWindowPos with HWND_TOP; x and y in the parent's client coordinates.
    void SetWindowPos(int x, int y, int width, int height, std::uint32_t flags);
    // Paints now, without waiting for the message loop.
    void UpdateWindow();

protected:
    void Attach(platform::Dialogs& dialogs, Window window) {
        dialogs_ = &dialogs;
        hwnd_ = window;
    }
    void Detach() { hwnd_ = 0; }
    [[nodiscard]] platform::Dialogs* Backend() const { return dialogs_; }

private:
    platform::Dialogs* dialogs_ = nullptr;
    Window hwnd_ = 0;
};

class CDialog;
class CDataExchange;

// One entry of a dialog's command message map: a command id, its
// notification code and the member that handles it.
struct CommandMapEntry {
    int id;
    int code;
    void (CDialog::*handler)();
};

// An entry for a click (BN_CLICKED) on control `id`, handled by a member of
// a class derived from CDialog:
//   static const CommandMapEntry kMap[] = {OnClicked(IDC_BACK, &CSetupDlg::OnBack)};
template <typename Derived>
inline CommandMapEntry OnClicked(int id, void (Derived::*handler)()) {
    return CommandMapEntry{id, platform::cmd::BnClicked, static_cast<void (CDialog::*)()>(handler)};
}

// A dialog from a template of the program's own module: either modal (no
// parent, DoModal) or a modeless child of another dialog (Create).
class CDialog : public CWnd, private platform::DialogEvents {
public:
    // A top-level dialog: the window manager and the program's strings.
    CDialog(platform::Dialogs& dialogs, platform::Resources& resources, int templateId);
    // A child dialog of `parent`, created later with Create().
    CDialog(int templateId, CDialog& parent);
    // Destroys the dialog's window if it is still there.
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog modally and returns the value given to EndDialog, or
    // -1 when the dialog cannot be created.
    DialogResult DoModal();
    // Creates the child dialog inside its parent from the template; its
    // OnInitDialog runs during the creation. False when it cannot be created.
    bool Create();
    // The close request: destroys the dialog's window and returns true. A
    // derived dialog may store its values first, or refuse (return false,
    // after telling the user why).
    virtual bool DestroyWindow();
    // Ends the modal loop with `result` once the current handler returns.
    void EndDialog(DialogResult result);

    // WM_INITDIALOG: moves the data into the controls. True lets the dialog
    // manager give the focus to the first tab stop; false keeps the focus
    // where OnInitDialog put it.
    virtual bool OnInitDialog();
    // Binds controls and exchanges data with them; the base binds nothing.
    virtual void DoDataExchange(CDataExchange& dx);
    // IDOK: moves the data from the controls, then ends with IDOK.
    virtual void OnOK();
    // IDCANCEL: ends with IDCANCEL.
    virtual void OnCancel();
    // The dialog's own command entries; IDOK and IDCANCEL need none.
    [[nodiscard]] virtual std::span<const CommandMapEntry> GetMessageMap() const;

    // Data exchange: from the controls into the members (true) or from the
    // members into the controls (false). False when an exchange failed.
    bool UpdateData(bool saveAndValidate = true);

    // The control with this id, or a CWnd that is no window.
    [[nodiscard]] CWnd GetDlgItem(int id) const;
    // The text of control `id`, or empty.
    [[nodiscard]] std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text);

    // A message box owned by this dialog (by its top-level window), titled
    // with the application's title. A box whose flags name no icon gets the
    // framework's default: the warning icon for a notice, the question mark
    // for a Yes/No question. The id of the button pressed.
    int MessageBox(const std::string& text, std::uint32_t flags = platform::mb::Ok);
    // The same with the text of string `stringId` of the program's table.
    int MessageBox(std::uint32_t stringId, std::uint32_t flags = platform::mb::Ok);
    // String `stringId` of the program's own string table.
    [[nodiscard]] std::string LoadString(std::uint32_t stringId) const;

    // The wait cursor or the arrow.
    void SetCursor(platform::Cursor cursor);

    [[nodiscard]] int TemplateId() const { return templateId_; }
    [[nodiscard]] CDialog* Parent() const { return parent_; }
    [[nodiscard]] platform::Dialogs& Dialogs() const { return dialogs_; }
    [[nodiscard]] platform::Resources& Resources() const { return resources_; }

private:
    bool OnInitDialogMessage(Window dialog) override;
    void OnCommandMessage(int id, int code) override;
    void OnDestroyMessage() override;
    bool RunMessageMap(int id, int code);

    platform::Dialogs& dialogs_;
    platform::Resources& resources_;
    int templateId_;
    CDialog* parent_ = nullptr;
};

// One run of data exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate) : m_pDlgWnd(&dialog), m_bSaveAndValidate(saveAndValidate) {}

    // Marks the exchange as failed; UpdateData then returns false.
    void Fail() { failed_ = true; }
    [[nodiscard]] bool Failed() const { return failed_; }

    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;

private:
    bool failed_ = false;
};

// Binds `control` to the dialog's control `id`; fails when there is none.
void DDX_Control(CDataExchange& dx, int id, CWnd& control);
// The control's whole text and `value`.
void DDX_Text(CDataExchange& dx, int id, std::string& value);
// A check box's state (0 unchecked, 1 checked, 2 indeterminate) and `value`.
void DDX_Check(CDataExchange& dx, int id, int& value);
// A radio group that starts at control `firstId` (which carries WS_GROUP) and
// runs through the radio buttons that follow it among the dialog's live
// controls up to the next control with WS_GROUP: `value` is the index of
// the checked button, -1 when none is checked. Towards the controls it
// checks that button and clears the others. Fails when the dialog has no
// control `firstId`.
void DDX_Radio(CDataExchange& dx, int firstId, int& value);

}  // namespace framework
