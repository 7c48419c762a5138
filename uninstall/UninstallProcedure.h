#pragma once
// The uninstallation of the product in one folder: registry, image-file
// associations, the shortcuts, folders and files that the logs record, the
// folder itself and the product's shortcuts under their standard names in
// the shell folders of every user. Silent throughout: a step that fails
// leaves its object in place and the next step runs.

#include <cstddef>
#include <string>

#include "platform/System.h"
#include "product/InstallLog.h"

namespace uninstall {

// Registry values are read into buffers of this size on the uninstall side.
inline constexpr std::size_t kUninstallValueBuffer = 512;

// True when the uninstaller may remove the installation in the folder: a
// full path (of a local drive or a share) that is the same place as the
// registered installation folder (any spelling of it, see SamePlace); or,
// with no installation registered (an interrupted uninstallation has
// removed the registration already), a folder whose install log shows that
// an installation wrote it (the entries an installation appends to the
// manifest). A folder that holds only a setup's manifest is never one: the
// uninstaller lies beside the setup in the unpacked product files too.
[[nodiscard]] bool MayUninstallFolder(platform::System& system, const std::string& folder);

// Removes the installation in the folder (a path ending in "\"). Does
// nothing when MayUninstallFolder refuses the folder. Logged files in use
// are moved aside and deleted at the next system start, and so is the
// folder when only they, the files that `waiting` names (already moved
// aside for the restart by the caller), or a process that has the folder
// open keep it.
void UninstallFolder(platform::System& system, const std::string& folder, product::DeferredDeletions waiting = {});

// Gives the eleven image extensions whose association names LumApp6.exe
// their saved association back ("LumAppOld"), or none, for the current user
// (HKEY_CLASSES_ROOT when the user's FileExts key cannot be opened), and
// tells the shell when any changed.
void RestoreImageAssociations(platform::System& system);

}  // namespace uninstall
