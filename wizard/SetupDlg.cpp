#include "wizard/SetupDlg.h"

#include "install/InstallDriver.h"
#include "res/ResourceIds.h"
#include "wizard/FolderDlg.h"
#include "wizard/OptionsPages.h"
#include "wizard/WelcomePages.h"

namespace wizard {

namespace {

using framework::CDialog;

constexpr std::uint32_t kConfirmCancelFlags =
    platform::mb::YesNo | platform::mb::IconQuestion | platform::mb::DefButton2;

// The pages in their order: the template each is created from, and how it is built.
struct PageEntry {
    int templateId;
    std::unique_ptr<CDialog> (*make)(CDialog& frame, platform::System& system, product::SetupState& state);
};

template <typename Page>
std::unique_ptr<CDialog> Make(CDialog& frame, platform::System& system, product::SetupState& state) {
    return std::make_unique<Page>(frame, system, state);
}

constexpr PageEntry kPages[] = {
    {IDD_INTO, &Make<CIntoDlg>},     {IDD_AGREEMENT, &Make<CAgreementDlg>}, {IDD_FOLDER, &Make<CFolderDlg>},
    {IDD_GROUP, &Make<CGroupDlg>},   {IDD_START, &Make<CStartDlg>},
};

// The finished page's two lines: success only when the installation is
// complete; otherwise what is wrong and how to complete it.
struct FinishedTexts {
    std::uint32_t line;  // control 1010
    std::uint32_t hint;  // control 1011
};

const FinishedTexts& FinishedTextsFor(product::Installation installation) {
    static constexpr FinishedTexts kComplete{IDS_INSTALLED, IDS_PRESS_FINISH};
    static constexpr FinishedTexts kIncomplete{IDS_INSTALL_INCOMPLETE, IDS_INSTALL_INCOMPLETE_HINT};
    return installation == product::Installation::Complete ? kComplete : kIncomplete;
}

const framework::CommandMapEntry kMessageMap[] = {
    framework::OnClicked(IDC_BACK, &CSetupDlg::OnBack),
};

}  // namespace

CSetupDlg::CSetupDlg(platform::System& system, product::SetupState& state)
    : CDialog(system.dialogs, system.resources, IDD_SETUP), system_(system), state_(state) {}

// The page still shown goes with the frame, before the frame's own window.
CSetupDlg::~CSetupDlg() { m_pPage.reset(); }

std::span<const framework::CommandMapEntry> CSetupDlg::GetMessageMap() const { return kMessageMap; }

void CSetupDlg::DoDataExchange(framework::CDataExchange& dx) {
    framework::DDX_Control(dx, IDC_CANCEL, m_btnCancel);
    framework::DDX_Control(dx, IDC_SIDE_PICTURE, m_stPicture);
    framework::DDX_Control(dx, IDC_BACK, m_btnBack);
    framework::DDX_Control(dx, IDC_NEXT, m_btnNext);
}

bool CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    state_.nextCaption = m_btnNext.GetWindowText();
    state_.cancelCaption = m_btnCancel.GetWindowText();
    NextStep();
    // The Next step has given the focus to the Next button already.
    return false;
}

// A command that reaches the frame while the installation runs (posted by
// another program, or through a message box's own loop) is not acted on.
void CSetupDlg::OnOK() {
    if (m_bInstalling) return;
    NextStep();
}

// Back exists on the Agreement to Ready pages only; once the installation
// has begun it is disabled, and a command sent all the same does nothing.
void CSetupDlg::OnBack() {
    if (m_nPage < kAgreementPosition || m_nPage > kReadyPosition) return;
    m_nPage -= 2;
    if (!NextStep()) m_nPage += 2;
}

void CSetupDlg::OnCancel() {
    // Once the installation has begun there is nothing left to cancel.
    if (m_nPage >= kInstallingPosition) return;
    if (MessageBox(IDS_CONFIRM_CANCEL, kConfirmCancelFlags) == platform::answer::Yes) EndDialog(platform::cmd::Cancel);
}

bool CSetupDlg::NextStep() {
    // 1. The page shown must agree to close; the Ready page stays for the
    // Installing and Finished states.
    if (m_pPage && m_nPage < kReadyPosition) {
        if (!m_pPage->DestroyWindow()) return false;
        m_pPage.reset();
    }
    // 2. to 4.
    ++m_nPage;
    if (m_strCaption.empty()) m_strCaption = GetWindowText();
    if (m_nPage != kAgreementPosition) SetButtonCaptions(state_.nextCaption, state_.cancelCaption);
    // 5.
    if (m_nPage < kInstallingPosition) {
        ShowPage();
    } else if (m_nPage == kInstallingPosition) {
        RunInstallation();
    } else {
        Finish();
    }
    return true;
}

void CSetupDlg::ShowPage() {
    if (m_nPage == kAgreementPosition) {
        ShowAgreementPage();
        return;
    }
    const PageEntry& entry = kPages[m_nPage];
    m_pPage = entry.make(*this, system_, state_);
    m_pPage->Create();
    if (m_nPage == kWelcomePosition) m_btnBack.ShowWindow(false);
    PlacePage();
}

// The Agreement page places and shows itself, over the side picture.
void CSetupDlg::ShowAgreementPage() {
    SetButtonCaptions(LoadString(IDS_YES), LoadString(IDS_NO));
    m_btnBack.ShowWindow(true);
    m_stPicture.ShowWindow(false);
    m_pPage = kPages[kAgreementPosition].make(*this, system_, state_);
    m_pPage->Create();
    SetWindowText(LoadString(IDS_ACCEPT_AGREEMENT));
}

void CSetupDlg::PlacePage() {
    SetWindowText(m_strCaption);
    m_stPicture.ShowWindow(true);
    m_btnNext.EnableWindow(true);
    m_btnNext.SetFocus();
    const platform::Rect picture = ScreenToClient(m_stPicture.GetWindowRect());
    m_pPage->SetWindowPos(picture.right + kPageGap, picture.top, 0, 0, platform::swp::NoSize | platform::swp::ShowWindow);
}

void CSetupDlg::RunInstallation() {
    // 1. to 3. Show that the installation runs, and lock the frame.
    m_pPage->GetDlgItem(IDC_READY).ShowWindow(false);
    m_pPage->GetDlgItem(IDC_READY_HINT).ShowWindow(false);
    m_pPage->GetDlgItem(IDC_INSTALLING).ShowWindow(true);
    m_pPage->UpdateWindow();
    m_btnBack.EnableWindow(false);
    m_btnNext.EnableWindow(false);
    m_btnCancel.EnableWindow(false);
    SetCursor(platform::Cursor::Wait);

    // 4. The installation takes the thread until it is done.
    m_bInstalling = true;
    m_installation = install::InstallFromWizard(system_, state_);
    m_bInstalling = false;

    // 5. to 8. The finished page. Input typed while the thread was busy is
    // dropped, so that no queued Enter presses Finish unseen.
    Dialogs().DiscardInput();
    SetCursor(platform::Cursor::Arrow);
    m_btnNext.EnableWindow(true);
    m_btnNext.SetWindowText(LoadString(IDS_FINISH_BUTTON));
    m_pPage->GetDlgItem(IDC_INSTALLING).ShowWindow(false);
    m_pPage->GetDlgItem(IDC_RUN_AFTER).ShowWindow(true);
    const FinishedTexts& texts = FinishedTextsFor(m_installation);
    m_pPage->SetDlgItemText(IDC_READY, LoadString(texts.line));
    m_pPage->SetDlgItemText(IDC_READY_HINT, LoadString(texts.hint));
    m_pPage->GetDlgItem(IDC_READY).ShowWindow(true);
    m_pPage->GetDlgItem(IDC_READY_HINT).ShowWindow(true);
    m_btnNext.SetFocus();
}

void CSetupDlg::Finish() {
    // The Run box decides, whatever the command line said.
    state_.runAfter = m_pPage->GetDlgItem(IDC_RUN_AFTER).GetCheck() == platform::check::Checked ? 1 : 0;
    CDialog::OnOK();
}

void CSetupDlg::SetButtonCaptions(const std::string& next, const std::string& cancel) {
    m_btnNext.SetWindowText(next);
    m_btnCancel.SetWindowText(cancel);
}

std::optional<product::Installation> RunSetupWizard(platform::System& system, product::SetupState& state) {
    CSetupDlg frame(system, state);
    if (frame.DoModal() != platform::cmd::Ok) return std::nullopt;
    return frame.Outcome();
}

}  // namespace wizard
