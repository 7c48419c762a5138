#pragma once
// The wizard frame: the modal dialog through which an interactive
// installation runs. It shows the five pages in their fixed order, keeps its
// Back, Next and Cancel buttons in step with the page shown, runs the
// installation from the Ready page and turns that page into the finished
// page. It ends with IDOK once the user presses Finish after the
// installation, and with IDCANCEL once the user confirms a cancel.

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "framework/Dialog.h"
#include "install/InstallDriver.h"
#include "platform/System.h"
#include "product/SetupState.h"

namespace wizard {

// Positions in the page sequence (m_nPage).
inline constexpr int kWelcomePosition = 0;
inline constexpr int kAgreementPosition = 1;
inline constexpr int kReadyPosition = 4;
inline constexpr int kInstallingPosition = 5;

// The page's left edge lies this many pixels right of the side picture.
inline constexpr int kPageGap = 4;

class CSetupDlg : public framework::CDialog {
public:
    CSetupDlg(platform::System& system, product::SetupState& state);
    ~CSetupDlg() override;

    [[nodiscard]] std::span<const framework::CommandMapEntry> GetMessageMap() const override;
    void DoDataExchange(framework::CDataExchange& dx) override;
    bool OnInitDialog() override;
    // The Next step: the Next button, Enter, and Finish.
    void OnOK() override;
    // The Cancel button (captioned "No" on the Agreement page), Escape and
    // the close box: asks, and ends with IDCANCEL on Yes. Does nothing from
    // the installation on.
    void OnCancel() override;
    void OnBack();

    // The position in the page sequence and the page shown, for the walks.
    [[nodiscard]] int Position() const { return m_nPage; }
    [[nodiscard]] framework::CDialog* Page() const { return m_pPage.get(); }
    // How complete the installation run from the Ready page is.
    [[nodiscard]] product::Installation Outcome() const { return m_installation; }

private:
    // Leaves the current page and acts on the next position; false when the
    // page refused to close, leaving everything as it was.
    bool NextStep();
    void ShowPage();
    void ShowAgreementPage();
    void PlacePage();
    void RunInstallation();
    void Finish();
    void SetButtonCaptions(const std::string& next, const std::string& cancel);

    platform::System& system_;
    product::SetupState& state_;

    framework::CWnd m_btnCancel;
    framework::CWnd m_stPicture;
    framework::CWnd m_btnBack;
    framework::CWnd m_btnNext;
    int m_nPage = -1;
    std::unique_ptr<framework::CDialog> m_pPage;
    std::string m_strCaption;
    bool m_bInstalling = false;
    product::Installation m_installation = product::Installation::Complete;
};

// The wizard's entry point for the install driver: runs the frame modally;
// how complete the installation is when the frame ended with IDOK (the
// user pressed Finish after it), none when it ended with IDCANCEL.
[[nodiscard]] std::optional<product::Installation> RunSetupWizard(platform::System& system, product::SetupState& state);

}  // namespace wizard
