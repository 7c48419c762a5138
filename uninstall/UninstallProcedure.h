#pragma once
// The uninstallation of the product in one folder: registry, image-file
// associations, the shortcuts, folders and files that the logs record, the
// folder itself and the product's shortcuts under their standard names in
// the shell folders of every user. Silent throughout: a step that fails
// leaves its object in place and the next step runs.

#include <cstddef>
#include <string>

#include "platform/System.h"

namespace uninstall {

// Registry values are read into buffers of this size on the uninstall side.
inline constexpr std::size_t kUninstallValueBuffer = 512;

// True when the folder may be uninstalled: no installation is registered,
// or the registered installation folder is this one under any spelling of
// it (product::SamePlace: an 8.3 name, "/", letter case, "." and "..",
// trailing dots). The uninstaller also lies beside
// the setup in the unpacked product files; started there it must not take
// that folder, or the registered installation, for its own.
[[nodiscard]] bool IsRegisteredInstallFolder(platform::System& system, const std::string& folder);

// Removes the installation in the folder (a path ending in "\"). Does
// nothing when the folder is not the registered installation folder (see
// IsRegisteredInstallFolder). Logged files in use are deleted at the next
// system start, and so is the folder when only they keep it.
void UninstallFolder(platform::System& system, const std::string& folder);

// Gives the eleven image extensions whose association names LumApp6.exe
// their saved association back ("LumAppOld"), or none, for the current user
// (HKEY_CLASSES_ROOT when the user's FileExts key cannot be opened), and
// tells the shell when any changed.
void RestoreImageAssociations(platform::System& system);

}  // namespace uninstall
