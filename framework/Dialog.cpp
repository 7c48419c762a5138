/*
 * Implements the framework's window wrappers and dialogs on top of platform::Dialogs. CWnd
 * forwards a call to the backend only while it holds both a backend and a non-zero handle;
 * otherwise it returns an empty value. CDialog gets its handle when the backend reports
 * WM_INITDIALOG and loses it on destroy. In between, DoModal or Create, command routing (first the
 * dialog's map, then OnOK or OnCancel) and UpdateData can run. The DDX functions are called from
 * DoDataExchange with a CDataExchange that records whether any control was missing.
 */
#include "framework/Dialog.h"

#include <vector>

#include "framework/Application.h"
#include "res/ResourceTables.h"

namespace framework {

namespace {

// CString::LoadString reads a string whole; the program's longest is far
// shorter than this.
constexpr std::size_t kStringBufferSize = 1024;

}  // namespace

// --- CWnd --------------------------------------------------------------------

std::string CWnd::GetWindowText() const { return IsWindow() ? dialogs_->GetText(hwnd_) : std::string(); }

void CWnd::SetWindowText(const std::string& text) {
    if (IsWindow()) dialogs_->SetText(hwnd_, text);
}

void CWnd::ShowWindow(bool show) {
    if (IsWindow()) dialogs_->Show(hwnd_, show);
}

bool CWnd::IsWindowVisible() const { return IsWindow() && dialogs_->IsVisible(hwnd_); }

void CWnd::EnableWindow(bool enable) {
    if (IsWindow()) dialogs_->Enable(hwnd_, enable);
}

bool CWnd::IsWindowEnabled() const { return IsWindow() && dialogs_->IsEnabled(hwnd_); }

// Without a window the state reads as unchecked.
int CWnd::GetCheck() const { return IsWindow() ? dialogs_->GetCheck(hwnd_) : platform::check::Unchecked; }

void CWnd::SetCheck(int state) {
    if (IsWindow()) dialogs_->SetCheck(hwnd_, state);
}

void CWnd::SetFocus() {
    if (IsWindow()) dialogs_->SetFocus(hwnd_);
}

platform::Rect CWnd::GetWindowRect() const { return IsWindow() ? dialogs_->GetWindowRect(hwnd_) : platform::Rect{}; }

// Without a window the point comes back unchanged, so the Rect overload then returns the rect as
// given.
platform::Point CWnd::ScreenToClient(platform::Point point) const {
    return IsWindow() ? dialogs_->ScreenToClient(hwnd_, point) : point;
}

platform::Rect CWnd::ScreenToClient(platform::Rect rect) const {
    // Each corner goes through the point conversion on its own.
    const platform::Point topLeft = ScreenToClient(platform::Point{rect.left, rect.top});
    const platform::Point bottomRight = ScreenToClient(platform::Point{rect.right, rect.bottom});
    return platform::Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::SetWindowPos(int x, int y, int width, int height, std::uint32_t flags) {
    if (IsWindow()) dialogs_->SetWindowPos(hwnd_, x, y, width, height, flags);
}

void CWnd::UpdateWindow() {
    if (IsWindow()) dialogs_->UpdateWindow(hwnd_);
}

// --- CDialog -----------------------------------------------------------------

CDialog::CDialog(platform::Dialogs& dialogs, platform::Resources& resources, int templateId)
    : dialogs_(dialogs), resources_(resources), templateId_(templateId) {}

CDialog::CDialog(int templateId, CDialog& parent)
    : dialogs_(parent.dialogs_), resources_(parent.resources_), templateId_(templateId), parent_(&parent) {}

CDialog::~CDialog() {
    // Destroying the window sends WM_NCDESTROY, which detaches it from this
    // object before the object goes.
    if (GetSafeHwnd() != 0) dialogs_.DestroyWindow(GetSafeHwnd());
}

DialogResult CDialog::DoModal() {
    // A top-level dialog passes 0 as its owner.
    const Window owner = parent_ != nullptr ? parent_->GetSafeHwnd() : 0;
    return dialogs_.RunModal(templateId_, owner, *this);
}

bool CDialog::Create() {
    // Only a dialog built with the parent constructor can be created modeless, and only once:
    // while its window exists, a second call returns false.
    if (parent_ == nullptr || GetSafeHwnd() != 0) return false;
    return dialogs_.CreateModeless(templateId_, parent_->GetSafeHwnd(), *this) != 0;
}

bool CDialog::DestroyWindow() {
    // With no window there is nothing to destroy, so the close request reports false.
    if (GetSafeHwnd() == 0) return false;
    return dialogs_.DestroyWindow(GetSafeHwnd());
}

void CDialog::EndDialog(DialogResult result) {
    if (GetSafeHwnd() != 0) dialogs_.EndDialog(GetSafeHwnd(), result);
}

bool CDialog::OnInitDialog() {
    // The result of the exchange is ignored here, so initialisation goes on even when a bound
    // control is missing.
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange& /*dx*/) {}

void CDialog::OnOK() {
    // A failed exchange keeps the dialog open, and this method shows no message about it.
    if (!UpdateData(true)) return;
    EndDialog(platform::cmd::Ok);
}

void CDialog::OnCancel() { EndDialog(platform::cmd::Cancel); }

std::span<const CommandMapEntry> CDialog::GetMessageMap() const { return {}; }

bool CDialog::UpdateData(bool saveAndValidate) {
    // Each call uses a fresh CDataExchange, so a failure from an earlier exchange never carries
    // over.
    CDataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

CWnd CDialog::GetDlgItem(int id) const {
    if (GetSafeHwnd() == 0) return CWnd();
    const Window control = dialogs_.GetItem(GetSafeHwnd(), id);
    // A zero handle from the backend becomes a default CWnd, whose calls do nothing.
    return control == 0 ? CWnd() : CWnd(dialogs_, control);
}

std::string CDialog::GetDlgItemText(int id) const { return GetDlgItem(id).GetWindowText(); }

void CDialog::SetDlgItemText(int id, const std::string& text) { GetDlgItem(id).SetWindowText(text); }

int CDialog::MessageBox(const std::string& text, std::uint32_t flags) {
    // The caption is loaded again on every call rather than taken from Application::Title.
    const std::string title = LoadString(AFX_IDS_APP_TITLE);
    return dialogs_.MessageBox(GetSafeHwnd(), text, title, WithDefaultIcon(flags));
}

int CDialog::MessageBox(std::uint32_t stringId, std::uint32_t flags) { return MessageBox(LoadString(stringId), flags); }

std::string CDialog::LoadString(std::uint32_t stringId) const { return resources_.LoadString(stringId, kStringBufferSize); }

void CDialog::SetCursor(platform::Cursor cursor) { dialogs_.SetCursor(cursor); }

bool CDialog::OnInitDialogMessage(Window dialog) {
    // The handle is attached before OnInitDialog runs, so GetDlgItem and UpdateData already work
    // inside it.
    Attach(dialogs_, dialog);
    return OnInitDialog();
}

// A command goes to the dialog's own map first; IDOK and IDCANCEL then
// reach OnOK and OnCancel, as the framework's base dialog maps them.
void CDialog::OnCommandMessage(int id, int code) {
    // A map entry for IDOK or IDCANCEL with the click code takes the place of the default OnOK or
    // OnCancel.
    if (RunMessageMap(id, code)) return;
    // Only clicks reach the defaults; any other notification from the OK or Cancel control is
    // dropped.
    if (code != platform::cmd::BnClicked) return;
    if (id == platform::cmd::Ok) OnOK();
    if (id == platform::cmd::Cancel) OnCancel();
}

// Once the handle is cleared, later calls, including the destructor's DestroyWindow, skip the
// backend.
void CDialog::OnDestroyMessage() { Detach(); }

bool CDialog::RunMessageMap(int id, int code) {
    for (const auto& entry : GetMessageMap()) {
        // Both the id and the notification code must match, and the first match wins.
        if (entry.id == id && entry.code == code) {
            (this->*entry.handler)();
            return true;
        }
    }
    return false;
}

// --- Data exchange -----------------------------------------------------------

void DDX_Control(CDataExchange& dx, int id, CWnd& control) {
    // The member is overwritten even when the control is missing, so it becomes a CWnd that is no
    // window.
    control = dx.m_pDlgWnd->GetDlgItem(id);
    if (!control.IsWindow()) dx.Fail();
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
    CWnd control = dx.m_pDlgWnd->GetDlgItem(id);
    if (!control.IsWindow()) return dx.Fail();
    if (dx.m_bSaveAndValidate) {
        value = control.GetWindowText();
    } else {
        control.SetWindowText(value);
    }
}

void DDX_Check(CDataExchange& dx, int id, int& value) {
    CWnd control = dx.m_pDlgWnd->GetDlgItem(id);
    if (!control.IsWindow()) return dx.Fail();
    if (dx.m_bSaveAndValidate) {
        value = control.GetCheck();
    } else {
        control.SetCheck(value);
    }
}

namespace {

// The templates' radio buttons are all automatic ones.
bool IsRadioButton(const res::ControlTemplate& control) {
    // A button counts only when its style type is the automatic radio button; any other radio
    // style is left out of the group.
    return control.className == "Button" && (control.style & RES_BS_TYPEMASK) == RES_BS_AUTORADIOBUTTON;
}

// The radio buttons of the group that starts at `firstId`, in template order.
std::vector<int> RadioGroup(const res::DialogTemplate& dialog, int firstId) {
    std::vector<int> ids;
    bool inGroup = false;
    for (const auto& control : dialog.controls) {
        // The first control's own WS_GROUP is never tested, because inGroup is still false at that
        // check; the next control that carries WS_GROUP ends the group.
        if (inGroup && (control.style & RES_WS_GROUP) != 0) break;
        if (!inGroup && control.id != firstId) continue;
        inGroup = true;
        // Non-radio controls inside the group are skipped, so indices count radio buttons only.
        // For example, radio A, a static and then radio B give B the index 1.
        if (IsRadioButton(control)) ids.push_back(control.id);
    }
    return ids;
}

}  // namespace

void DDX_Radio(CDataExchange& dx, int firstId, int& value) {
    // The group's members come from the dialog's resource template; the live window is asked only
    // for each button's check state.
    const res::DialogTemplate* dialog = res::FindDialog(dx.m_pDlgWnd->TemplateId());
    if (dialog == nullptr || res::FindControl(*dialog, firstId) == nullptr) return dx.Fail();
    const std::vector<int> group = RadioGroup(*dialog, firstId);
    if (dx.m_bSaveAndValidate) {
        // The value stays -1 when no button in the group is checked; otherwise the first checked
        // button gives it.
        value = -1;
        for (std::size_t index = 0; index < group.size(); ++index) {
            if (dx.m_pDlgWnd->GetDlgItem(group[index]).GetCheck() == platform::check::Checked) {
                value = static_cast<int>(index);
                break;
            }
        }
        return;
    }
    for (std::size_t index = 0; index < group.size(); ++index) {
        // A value outside the group's range, such as -1, clears every button.
        const bool checked = static_cast<int>(index) == value;
        dx.m_pDlgWnd->GetDlgItem(group[index]).SetCheck(checked ? platform::check::Checked : platform::check::Unchecked);
    }
}

}  // namespace framework
