#pragma once
// The Destination page: the scope of the installation (current user or all
// users) and the destination folder, which changes only through the folder
// browser. The page never refuses to close; the scope is stored when it
// closes, on Back as on Next, and a folder as soon as it is chosen.

#include <span>
#include <string>

#include "framework/Dialog.h"
#include "platform/System.h"
#include "product/SetupState.h"
#include "wizard/Destination.h"

namespace wizard {

class CFolderDlg : public framework::CDialog {
public:
    CFolderDlg(framework::CDialog& frame, platform::System& system, product::SetupState& state);

    [[nodiscard]] std::span<const framework::CommandMapEntry> GetMessageMap() const override;
    bool DestroyWindow() override;
    void DoDataExchange(framework::CDataExchange& dx) override;
    bool OnInitDialog() override;

    // The Browse button.
    void OnBrowse();
    // The folder browser's callback: preselects the destination, records
    // the folders the browser selects, and keeps the browser open with
    // string 13 when a typed name names no folder.
    int BrowseCallbackProc(platform::Window browser, std::uint32_t message, const std::string& text);
    // The hint line: string 19 when the destination holds a previous copy
    // (not on a fresh installation), else the template's text.
    void UpdateHint();

private:
    void ShowFolder();
    void TakeBrowsedFolder(const BrowsedFolder& result);

    platform::System& system_;
    product::SetupState& state_;
    std::string m_strHint;
    framework::CWnd m_stFolder;
    int m_nScope = -1;
    NewFolderWatch watch_;
    std::string openedAt_;  // the folder the browser was told to open at
};

}  // namespace wizard
