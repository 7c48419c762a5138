#include "wizard/WelcomePages.h"

#include "res/ResourceIds.h"
#include "wizard/PageTexts.h"

namespace wizard {

namespace {

// The Agreement page's place in the frame's client area.
constexpr int kAgreementLeft = 4;
constexpr int kAgreementTop = 4;

}  // namespace

CIntoDlg::CIntoDlg(framework::CDialog& frame, platform::System&, product::SetupState& state)
    : CDialog(IDD_INTO, frame), state_(state) {}

void CIntoDlg::DoDataExchange(framework::CDataExchange& dx) {
    framework::DDX_Control(dx, IDC_VERSION_LINE, m_stVersion);
}

bool CIntoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_stVersion.SetWindowText(FormatVersionLine(m_stVersion.GetWindowText(), state_.productVersion));
    return true;
}

CAgreementDlg::CAgreementDlg(framework::CDialog& frame, platform::System& system, product::SetupState&)
    : CDialog(IDD_AGREEMENT, frame), system_(system) {}

void CAgreementDlg::DoDataExchange(framework::CDataExchange& dx) {
    framework::DDX_Control(dx, IDC_AGREEMENT_TEXT, m_edAgreement);
    framework::DDX_Text(dx, IDC_AGREEMENT_TEXT, m_strAgreement);
}

bool CAgreementDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strAgreement = ReadAgreementText(system_);
    UpdateData(false);
    // No text selected, and the text shown from its beginning.
    Dialogs().SetEditSelection(m_edAgreement.GetSafeHwnd(), -1, 0);
    Dialogs().ScrollCaret(m_edAgreement.GetSafeHwnd());
    SetWindowPos(kAgreementLeft, kAgreementTop, 0, 0, platform::swp::NoSize | platform::swp::ShowWindow);
    UpdateData(false);
    // The focus stays on the frame's button ("Yes"): in the box, all of the
    // text would be selected.
    return false;
}

}  // namespace wizard
