#include "wizard/FolderDlg.h"

#include <optional>

#include "res/ResourceIds.h"

namespace wizard {

namespace {

// Only file-system folders, an edit box with validation, and the resizable
// browser with its button for making a new folder.
constexpr std::uint32_t kBrowseFlags = platform::bif::ReturnOnlyFsDirs | platform::bif::EditBox |
                                       platform::bif::Validate | platform::bif::NewDialogStyle;
constexpr int kKeepBrowserOpen = 1;
constexpr int kAllUsersScope = 1;
// The buffer of the message box title.
constexpr std::size_t kTitleBuffer = 256;

const framework::CommandMapEntry kMessageMap[] = {
    framework::OnClicked(IDC_BROWSE, &CFolderDlg::OnBrowse),
};

}  // namespace

CFolderDlg::CFolderDlg(framework::CDialog& frame, platform::System& system, product::SetupState& state)
    : CDialog(IDD_FOLDER, frame), system_(system), state_(state) {}

std::span<const framework::CommandMapEntry> CFolderDlg::GetMessageMap() const { return kMessageMap; }

void CFolderDlg::DoDataExchange(framework::CDataExchange& dx) {
    framework::DDX_Control(dx, IDC_FOLDER, m_stFolder);
    framework::DDX_Radio(dx, IDC_CURRENT_USER, m_nScope);
}

bool CFolderDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strHint = GetDlgItemText(IDC_FOLDER_HINT);
    UpdateHint();
    ShowFolder();
    m_nScope = state_.allUsers;
    UpdateData(false);
    return true;
}

bool CFolderDlg::DestroyWindow() {
    UpdateData(true);
    state_.allUsers = m_nScope == kAllUsersScope ? 1 : 0;
    return CDialog::DestroyWindow();
}

void CFolderDlg::UpdateHint() {
    SetDlgItemText(IDC_FOLDER_HINT,
                   DestinationHoldsPreviousCopy(system_, state_) ? LoadString(IDS_PREVIOUS_COPY_FOLDER) : m_strHint);
}

void CFolderDlg::OnBrowse() {
    // 1. and 2. The browser needs the component system on this thread; the
    // shortcut step later finds it initialised.
    if (!state_.comInitialized) state_.comInitialized = !platform::hr::Failed(system_.shell.CoInitialize());
    platform::BrowseInfo info;
    info.owner = GetSafeHwnd();
    info.title = LoadString(IDS_SELECT_FOLDER);
    info.flags = kBrowseFlags;
    info.callback = [this](platform::Window browser, std::uint32_t message, const std::string& text) {
        return BrowseCallbackProc(browser, message, text);
    };

    // 3. and 4. A destination that does not exist yet is made for the browser
    // to preselect.
    const bool madeDestination = system_.files.CreateDirectory(state_.installDir);
    watch_ = NewFolderWatch();
    openedAt_.clear();
    const platform::ItemList items = Dialogs().BrowseForFolder(info);

    // 5. to 7. The choice is judged while the browser's folders still exist.
    std::optional<std::string> chosen;
    if (items != 0) chosen = Dialogs().PathFromItemList(items);
    // OK at the folder the browser opened at, a parent of a destination
    // that could not be made, is no choice: the destination stays.
    if (chosen && KeepsDestination(system_, state_.installDir, openedAt_, *chosen)) chosen.reset();
    std::optional<BrowsedFolder> result;
    if (chosen) result = DecideBrowsedFolder(system_, *chosen);

    // 8. The chosen folder goes again when the user made it in the browser
    // and left it empty; an empty folder that was there before is the
    // user's and stays. Then the destination made for the browser goes. The
    // installation makes the destination it needs.
    if (chosen && watch_.MadeWhileOpen(system_, *chosen)) (void)system_.files.RemoveDirectory(*chosen);
    if (madeDestination) (void)system_.files.RemoveDirectory(state_.installDir);

    // 9. to 11.
    if (result) TakeBrowsedFolder(*result);

    // 12.
    if (items != 0) Dialogs().FreeItemList(items);
}

void CFolderDlg::TakeBrowsedFolder(const BrowsedFolder& result) {
    if (result.choice != FolderChoice::Take) {
        MessageBox(FolderChoiceMessage(result.choice), platform::mb::Ok);
        return;
    }
    state_.installDir = result.folder;
    ShowFolder();
    UpdateHint();
}

int CFolderDlg::BrowseCallbackProc(platform::Window browser, std::uint32_t message, const std::string& text) {
    switch (message) {
        case platform::bffm::Initialized:
            // The destination, or its nearest existing parent when it could
            // not be made: the browser cannot open at a missing folder.
            openedAt_ = NearestExistingFolder(system_, state_.installDir);
            if (openedAt_.empty()) return 0;
            watch_.Selected(system_, openedAt_);
            // The browser finds the folder by walking its tree, matching each
            // folder of the path with what it knew of it; a folder on the way
            // that changed meanwhile fails the walk once, so it is tried again.
            if (!Dialogs().SetBrowserSelection(browser, openedAt_))
                (void)Dialogs().SetBrowserSelection(browser, openedAt_);
            return 0;
        case platform::bffm::SelChanged:
            if (!text.empty()) watch_.Selected(system_, text);
            return 0;
        case platform::bffm::ValidateFailed:
            // Owned by the browser, which stays open.
            Dialogs().MessageBox(browser, LoadString(IDS_INVALID_FOLDER),
                                 system_.resources.LoadString(IDS_APP_TITLE, kTitleBuffer),
                                 platform::mb::Ok | platform::mb::IconExclamation);
            return kKeepBrowserOpen;
        default:
            return 0;
    }
}

void CFolderDlg::ShowFolder() { m_stFolder.SetWindowText(ForDisplay(system_.codePage, state_.installDir)); }

}  // namespace wizard
