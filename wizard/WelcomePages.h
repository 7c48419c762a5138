#pragma once
// The first two pages: Welcome, which states the version to be installed,
// and Agreement, which shows the licence text and takes the place of the
// side picture. Neither stores anything, and neither refuses to close.

#include <string>

#include "product/SetupState.h"
#include "framework/Dialog.h"
#include "platform/System.h"

namespace wizard {

class CIntoDlg : public framework::CDialog {
public:
    CIntoDlg(framework::CDialog& frame, platform::System& system, product::SetupState& state);

    void DoDataExchange(framework::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    product::SetupState& state_;
    framework::CWnd m_stVersion;
};

class CAgreementDlg : public framework::CDialog {
public:
    CAgreementDlg(framework::CDialog& frame, platform::System& system, product::SetupState& state);

    void DoDataExchange(framework::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    platform::System& system_;
    framework::CWnd m_edAgreement;
    std::string m_strAgreement;
};

}  // namespace wizard
