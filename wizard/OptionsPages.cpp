/*
 * Holds the Options page, which loads the group name and the two shortcut choices from the setup
 * state when it opens. When it is asked to close, it stores them back only after the group name
 * passes CheckGroupName. The Ready page's class only passes the frame to its base.
 */
#include "wizard/OptionsPages.h"

#include "res/ResourceIds.h"
#include "wizard/GroupName.h"

namespace wizard {

CGroupDlg::CGroupDlg(framework::CDialog& frame, platform::System& system, product::SetupState& state)
    : CDialog(IDD_GROUP, frame), system_(system), state_(state) {}

void CGroupDlg::DoDataExchange(framework::CDataExchange& dx) {
    framework::DDX_Control(dx, IDC_GROUP_NAME, m_edGroup);
    framework::DDX_Check(dx, IDC_AUTO_START, m_bAutoStart);
    framework::DDX_Check(dx, IDC_DESKTOP_ICON, m_bDesktopIcon);
    framework::DDX_Text(dx, IDC_GROUP_NAME, m_strGroup);
}

bool CGroupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bAutoStart = state_.autoStart;
    m_bDesktopIcon = state_.desktopIcon;
    m_strGroup = state_.groupName;
    UpdateData(false);
    return true;
}

bool CGroupDlg::DestroyWindow() {
    // When the controls cannot be read, the page stays open and nothing is stored.
    if (!UpdateData(true)) return false;
    // The name is checked as the installation will use it, and stored so.
    const GroupCheck check = CheckGroupName(system_, m_strGroup);
    if (check.verdict != GroupVerdict::Accepted) {
        MessageBox(GroupVerdictMessage(check.verdict), platform::mb::Ok);
        return false;
    }
    // Storing comes after every refusal, so a page that stays open leaves the setup state
    // unchanged.
    state_.autoStart = m_bAutoStart;
    state_.desktopIcon = m_bDesktopIcon;
    state_.groupName = check.name;
    return CDialog::DestroyWindow();
}

// The unused parameters keep the constructor shape that Make<Page> in the page table uses to build
// every page.
CStartDlg::CStartDlg(framework::CDialog& frame, platform::System&, product::SetupState&) : CDialog(IDD_START, frame) {}

}  // namespace wizard
