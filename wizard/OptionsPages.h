#pragma once
// The last two pages: Options, where the user names the program group and
// chooses the start-up and desktop shortcuts, and Ready, which the frame
// keeps for the Installing and Finished states and drives itself.

#include <string>

#include "product/SetupState.h"
#include "framework/Dialog.h"
#include "platform/System.h"

namespace wizard {

class CGroupDlg : public framework::CDialog {
public:
    CGroupDlg(framework::CDialog& frame, platform::System& system, product::SetupState& state);

    // The close request, on Next and on Back: refuses, after telling the
    // user why, while the group name cannot be used; otherwise stores the
    // three values.
    bool DestroyWindow() override;
    void DoDataExchange(framework::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    platform::System& system_;
    product::SetupState& state_;
    framework::CWnd m_edGroup;
    int m_bAutoStart = 0;
    int m_bDesktopIcon = 0;
    std::string m_strGroup;
};

class CStartDlg : public framework::CDialog {
public:
    CStartDlg(framework::CDialog& frame, platform::System& system, product::SetupState& state);
};

}  // namespace wizard
