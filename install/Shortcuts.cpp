#include "install/Shortcuts.h"

#include "install/Detection.h"
#include "platform/PathLimits.h"
#include "platform/Text.h"
#include "product/InstallLog.h"
#include "product/Paths.h"
#include "product/Product.h"
#include "product/Registration.h"
#include "res/ResourceIds.h"

namespace install {

namespace {


constexpr const char* kAppData = "%APPDATA%";
constexpr std::size_t kNameBufferSize = 256;
// The shell link's target limit: the 512-byte target buffer with its
// terminating zero. Its own path goes in a path buffer.
constexpr std::size_t kMaxTarget = 511;
// Shorter "Common Programs" values cannot name a real folder.
constexpr std::size_t kMinAllUsersProgramsLength = 4;

// The four shortcuts of the program group, in the order they are made.
struct GroupShortcut {
    std::uint32_t nameId;
    const char* targetName;
    bool workInAppData;
};
constexpr GroupShortcut kGroupShortcuts[] = {
    {IDS_PRODUCT_NAME, product::kProductExecutable, true},
    {IDS_HELP_SHORTCUT, product::kManualName, false},
    {IDS_ABOUT_SHORTCUT, product::kReadmeName, false},
    {IDS_UNINSTALL_SHORTCUT, product::kUninstallerName, false},
};

std::string InInstallFolder(platform::System& system, const product::SetupState& state, const char* name) {
    return product::path::Join(system.codePage, state.installDir, name);
}

std::string LinkName(platform::System& system, std::uint32_t nameId) {
    return system.resources.LoadString(nameId, kNameBufferSize) + ".lnk";
}

std::optional<std::string> AppDataIf(bool wanted) {
    return wanted ? std::optional<std::string>(kAppData) : std::nullopt;
}

void Notify(platform::System& system, const std::string& text) {
    (void)system.ui.MessageBox(text, system.resources.LoadString(IDS_APP_TITLE, kNameBufferSize), platform::mb::Ok);
}

std::string StripOneQuoteEachEnd(std::string target) {
    if (!target.empty() && target.front() == '"') target.erase(0, 1);
    if (!target.empty() && target.back() == '"') target.pop_back();
    return target;
}

std::string ProgramsFolder(platform::System& system, product::SetupState& state) {
    if (state.allUsers) {
        std::string common =
            product::ReadRegString(system, product::kAllUsersFolders.root, product::kShellFoldersKey, product::kAllUsersFolders.programs);
        if (common.size() >= kMinAllUsersProgramsLength) return common;
        state.allUsers = 0;
    }
    return product::ReadRegString(system, product::kCurrentUserFolders.root, product::kShellFoldersKey,
                         product::kCurrentUserFolders.programs);
}

// Creates each level of the group name below the programs folder but the last.
void CreateIntermediateGroupFolders(platform::System& system, const std::string& programs, const std::string& group) {
    for (std::size_t at = platform::text::FindChar(system.codePage, group, '\\'); at != platform::text::npos;
         at = platform::text::FindChar(system.codePage, group, '\\', at + 1)) {
        if (at > 0) (void)system.files.CreateDirectory(programs + "\\" + group.substr(0, at));
    }
}

// CreateShortcut, telling also whether the log gained the shortcut's entry.
struct SavedShortcut {
    platform::HResult saved;
    bool logged;  // true also when nothing was saved, so nothing was to be logged
};

SavedShortcut SaveShortcut(platform::System& system, product::SetupState& state, const std::string& target,
                           const std::string& linkPath, const std::optional<std::string>& workingFolder) {
    // Paths past the link's buffers are not saved rather than cut.
    if (!platform::FitsInPathBuffer(linkPath.size()) || target.size() > kMaxTarget) return {platform::hr::Fail, true};

    // 1. The component system, once per process. An initialisation that
    // failed is not remembered, so the next shortcut tries again instead of
    // every later one failing too.
    if (!state.comInitialized) state.comInitialized = !platform::hr::Failed(system.shell.CoInitialize());

    // 2. and 3. The link object and its persist-file interface, each
    // released when this function returns, whichever way it does.
    platform::ScopedComObject<platform::ShellLinkObject> link(system.shell);
    platform::HResult result = system.shell.CreateShellLink(link.Receive());
    if (platform::hr::Failed(result)) return {result, true};
    platform::ScopedComObject<platform::PersistFileObject> file(system.shell);
    result = system.shell.QueryPersistFile(link.Get(), file.Receive());
    if (platform::hr::Failed(result)) return {result, true};

    // 4. to 8. Path, empty description, working folder.
    if (platform::hr::Failed(system.shell.SetLinkPath(link.Get(), StripOneQuoteEachEnd(target))))
        Notify(system, "SetPath failed!");
    if (platform::hr::Failed(system.shell.SetLinkDescription(link.Get(), ""))) Notify(system, "SetDescription failed!");
    if (workingFolder) (void)system.shell.SetLinkWorkingDirectory(link.Get(), *workingFolder);

    // 9. and 10. Save, and log what was saved.
    result = system.shell.SaveLink(file.Get(), linkPath);
    const bool logged = platform::hr::Failed(result) ||
                        product::AppendLogLine(system, InInstallFolder(system, state, product::kInstallLogName),
                                                 std::string(product::TagOf(product::LogEntryKind::ShellLink)) +
                                                     linkPath);

    // 11. Both interfaces are released on the way out, the file's first.
    return {result, logged};
}

// A shell folder that cannot be read is empty; its shortcuts are then not
// made, rather than put at the root of the current drive.
// True when the log gained every entry due.
bool CreateProductShortcutIn(platform::System& system, product::SetupState& state, const char* folderValue) {
    const product::ShellFolderNames& names = product::ShellFoldersFor(state.allUsers != 0);
    const std::string folder = product::ReadRegString(system, names.root, product::kShellFoldersKey, folderValue);
    if (folder.empty()) return true;
    return SaveShortcut(system, state, InInstallFolder(system, state, product::kProductExecutable),
                        folder + "\\" + LinkName(system, IDS_PRODUCT_NAME), AppDataIf(true))
        .logged;
}

// Steps 3. to 6.: the group folder, and the four group shortcuts when it
// exists. The folder is logged with "Made Dir: " only when this call made
// it, as CreateDirectory itself tells: a folder that was there already (an
// earlier group of the same name, another program's group, a folder of the
// system) is not this installation's and its uninstallation must leave it.
// True when the log gained every entry due.
bool CreateGroupShortcuts(platform::System& system, product::SetupState& state, const std::string& programs) {
    CreateIntermediateGroupFolders(system, programs, state.groupName);
    const std::string groupFolder = programs + "\\" + state.groupName;
    const bool made = system.files.CreateDirectory(groupFolder);
    bool logged = !made || product::AppendLogLine(system, InInstallFolder(system, state, product::kInstallLogName),
                                                  std::string(product::TagOf(product::LogEntryKind::MadeDir)) +
                                                      groupFolder);
    if (!system.files.Exists(groupFolder)) return logged;
    for (const auto& shortcut : kGroupShortcuts) {
        logged = SaveShortcut(system, state, InInstallFolder(system, state, shortcut.targetName),
                              groupFolder + "\\" + LinkName(system, shortcut.nameId),
                              AppDataIf(shortcut.workInAppData))
                     .logged &&
                 logged;
    }
    return logged;
}

}  // namespace

bool CreateProgramShortcuts(platform::System& system, product::SetupState& state) {
    // 1. The programs folder, and with it the scope.
    const std::string programs = ProgramsFolder(system, state);

    // 2. The group name, trimmed in place.
    product::NormalizePath(system.codePage, state.groupName);

    // 3. to 6. The program group, only below a programs folder that could be read.
    bool logged = programs.empty() || CreateGroupShortcuts(system, state, programs);

    // 7. and 8. Desktop and start-up shortcuts.
    const product::ShellFolderNames& folders = product::ShellFoldersFor(state.allUsers != 0);
    if (state.desktopIcon) logged = CreateProductShortcutIn(system, state, folders.desktop) && logged;
    if (state.autoStart) logged = CreateProductShortcutIn(system, state, folders.startup) && logged;
    return logged;
}

bool GroupLinksFit(platform::System& system, const std::string& group) {
    for (const product::ShellFolderNames* names : {&product::kAllUsersFolders, &product::kCurrentUserFolders}) {
        const std::string programs = product::ReadRegString(system, names->root, product::kShellFoldersKey, names->programs);
        for (const auto& shortcut : kGroupShortcuts) {
            const std::string linkPath = programs + "\\" + group + "\\" + LinkName(system, shortcut.nameId);
            if (!platform::FitsInPathBuffer(linkPath.size())) return false;
        }
    }
    return true;
}

platform::HResult CreateShortcut(platform::System& system, product::SetupState& state, const std::string& target,
                                 const std::string& linkPath, const std::optional<std::string>& workingFolder) {
    return SaveShortcut(system, state, target, linkPath, workingFolder).saved;
}

}  // namespace install
