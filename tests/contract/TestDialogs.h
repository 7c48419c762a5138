#pragma once
// Small dialogs on the program's own templates for the tests of the dialog
// framework: a frame (the wizard frame's template) that shows one page beside
// its side picture, and two pages with a radio group, a check box, an edit
// box and a Browse button. They count what reaches them and carry hooks for
// a test to act inside a handler. The contract tests run them on both
// window managers; the unit tests run them on the simulation.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "framework/Dialog.h"
#include "res/ResourceIds.h"

namespace testdialogs {

using framework::CDataExchange;
using framework::CDialog;
using framework::CommandMapEntry;
using framework::OnClicked;

// The destination page's template: the scope radio group and Browse.
class ScopePage : public CDialog {
public:
    explicit ScopePage(CDialog& parent) : CDialog(IDD_FOLDER, parent) {}

    int m_nScope = 1;
    int browseClicks = 0;
    bool refuse = false;
    bool visibleDuringInit = true;
    bool defaultFocus = true;  // what OnInitDialog answers
    std::function<void()> onBrowse;

    bool OnInitDialog() override {
        visibleDuringInit = IsWindowVisible();
        const bool base = CDialog::OnInitDialog();
        return base && defaultFocus;
    }
    void DoDataExchange(CDataExchange& dx) override { framework::DDX_Radio(dx, IDC_CURRENT_USER, m_nScope); }
    // Stores the scope, then closes unless told to refuse.
    bool DestroyWindow() override {
        UpdateData(true);
        return !refuse && CDialog::DestroyWindow();
    }
    std::span<const CommandMapEntry> GetMessageMap() const override {
        static const CommandMapEntry kMap[] = {OnClicked(IDC_BROWSE, &ScopePage::OnBrowse)};
        return kMap;
    }
    void OnBrowse() {
        ++browseClicks;
        if (onBrowse) onBrowse();
    }
};

// The options page's template: two check boxes and the name box.
class OptionsPage : public CDialog {
public:
    explicit OptionsPage(CDialog& parent) : CDialog(IDD_GROUP, parent) {}

    int m_bAutoStart = 0;
    int m_bDesktopIcon = 1;
    std::string m_strGroup = "Lumetra 6";

    void DoDataExchange(CDataExchange& dx) override {
        framework::DDX_Check(dx, IDC_AUTO_START, m_bAutoStart);
        framework::DDX_Check(dx, IDC_DESKTOP_ICON, m_bDesktopIcon);
        framework::DDX_Text(dx, IDC_GROUP_NAME, m_strGroup);
    }
};

// The wizard frame's template with one page placed beside the side picture.
// OK asks the page to close and ends with IDOK; Cancel asks string 11 first.
template <typename Page>
class Frame : public CDialog {
public:
    Frame(platform::Dialogs& dialogs, platform::Resources& resources) : CDialog(dialogs, resources, IDD_SETUP) {}

    std::unique_ptr<Page> page;
    int okCalls = 0;
    int cancelCalls = 0;
    int backClicks = 0;
    std::function<void()> onBack;

    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        page = std::make_unique<Page>(*this);
        page->Create();
        CWnd picture = GetDlgItem(IDC_SIDE_PICTURE);
        picture.ShowWindow(true);
        const platform::Rect beside = ScreenToClient(picture.GetWindowRect());
        page->SetWindowPos(beside.right + 4, beside.top, 0, 0, platform::swp::NoSize | platform::swp::ShowWindow);
        GetDlgItem(IDC_NEXT).SetFocus();
        return false;
    }
    void OnOK() override {
        ++okCalls;
        if (page && !page->DestroyWindow()) return;
        EndDialog(platform::cmd::Ok);
    }
    void OnCancel() override {
        ++cancelCalls;
        const auto flags = platform::mb::YesNo | platform::mb::IconQuestion | platform::mb::DefButton2;
        if (MessageBox(IDS_CONFIRM_CANCEL, flags) == platform::answer::Yes) EndDialog(platform::cmd::Cancel);
    }
    std::span<const CommandMapEntry> GetMessageMap() const override {
        static const CommandMapEntry kMap[] = {OnClicked(IDC_BACK, &Frame::OnBack)};
        return kMap;
    }
    void OnBack() {
        ++backClicks;
        if (onBack) onBack();
    }
};

}  // namespace testdialogs
