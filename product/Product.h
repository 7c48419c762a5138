#pragma once
// The product's facts that installation and uninstallation share: the names
// of its files, the registry keys it writes and reads, and the shell
// folders that hold its shortcuts. Each is written here once.

#include "platform/Registry.h"

namespace product {

// The argument with which the uninstaller's temporary copy is started to
// finish the removal, followed by the installed uninstaller's path.
inline constexpr const char* kFinishRemovalArgument = "-delself";

// The product's name as a folder and shortcut name: the default
// installation folder below Program Files, the folder added below a chosen
// folder with other content, the default program group and the standard
// name of its shortcuts.
inline constexpr const char* kProductFolderName = "Lumetra 6";

// The product's executable, in the setup folder and in the installation folder.
inline constexpr const char* kProductExecutable = "LumApp6.exe";
// The uninstaller: this program, copied into the installation folder.
inline constexpr const char* kUninstallerName = "OrvUnInst.exe";
// The manifest in the setup folder and, copied, the install log in the installation folder.
inline constexpr const char* kInstallLogName = "OrvUnInst.log";
// The install log of older installations.
inline constexpr const char* kOldInstallLogName = "install.log";
// The files that the program group's shortcuts open besides the product and the uninstaller.
inline constexpr const char* kManualName = "LumApp6Man.chm";
inline constexpr const char* kReadmeName = "readme.txt";

// The product's own key: "Path" and "AllUsers".
inline constexpr const char* kProductKey = "SOFTWARE\\Orvane\\Lumetra 6";
inline constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumApp6.exe";
inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra 6";
inline constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The Shell Folders values that name an installation's shortcut folders, by scope.
struct ShellFolderNames {
    platform::RegKey root;
    const char* programs;
    const char* desktop;
    const char* startup;
};
inline constexpr ShellFolderNames kAllUsersFolders{platform::kLocalMachine, "Common Programs", "Common Desktop",
                                                   "Common Startup"};
inline constexpr ShellFolderNames kCurrentUserFolders{platform::kCurrentUser, "Programs", "Desktop", "Startup"};

[[nodiscard]] constexpr const ShellFolderNames& ShellFoldersFor(bool allUsers) {
    return allUsers ? kAllUsersFolders : kCurrentUserFolders;
}

}  // namespace product
