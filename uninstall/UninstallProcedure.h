#pragma once
// The uninstallation of the product in one folder: registry, image-file
// associations, the shortcuts, folders and files that the logs record, the
// folder itself and the product's shortcuts under their standard names in
// the shell folders of every user. Silent throughout: a step that fails
// leaves its object in place and the next step runs.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/System.h"
#include "product/InstallLog.h"

namespace uninstall {

// Registry values are read into buffers of this size on the uninstall side.
inline constexpr std::size_t kUninstallValueBuffer = 512;
// How long the removal keeps trying to delete the installed uninstaller (the
// first stage, which may take a moment to end), and how long it waits
// between tries.
inline constexpr std::uint32_t kFirstStageDeleteTimeoutMs = 10000;
inline constexpr std::uint32_t kFirstStageDeleteRetryMs = 250;

// True when the uninstaller may remove the installation in the folder: a
// full path (of a local drive or a share) that is the same place as the
// registered installation folder (any spelling of it, see SamePlace); or,
// with no installation registered (an interrupted uninstallation has
// removed the registration already), a folder whose install log shows that
// an installation wrote it (the entries an installation appends to the
// manifest), or a folder that holds the uninstaller and nothing else (an
// interrupted uninstallation has removed everything but it). A folder that
// holds a setup's manifest alone is never one: the uninstaller lies beside
// the setup in the unpacked product files too.
[[nodiscard]] bool MayUninstallFolder(platform::System& system, const std::string& folder);

// Removes the installation in the folder (a path ending in "\"). Does
// nothing when MayUninstallFolder refuses the folder. The order keeps the
// removal restartable: associations, logged shortcuts and files, and the
// standard shortcut names first; then the registry (the registration
// among it), the install log, the installed uninstaller `uninstaller`
// (when given: left alone by the logged files, deleted here, retrying
// while the first stage still ends) and the folder last. Cut short at any
// point, the folder keeps an uninstaller that MayUninstallFolder accepts.
// Logged files in use are moved aside and deleted at the next system
// start, and so is the folder when only they or a process that has the
// folder open keep it.
void UninstallFolder(platform::System& system, const std::string& folder, const std::string& uninstaller = {});

// Gives the eleven image extensions whose association names LumApp6.exe
// their saved association back ("LumAppOld"), or none, for the current user
// (HKEY_CLASSES_ROOT when the user's FileExts key cannot be opened), and
// tells the shell when any changed.
void RestoreImageAssociations(platform::System& system);

}  // namespace uninstall
