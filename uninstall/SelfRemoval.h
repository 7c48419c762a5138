#pragma once
// The uninstaller's removal of itself. The installed OrvUnInst.exe cannot
// delete its own file, so the first stage copies the program to a new
// temporary file and starts that copy with "-delself" and the uninstaller's
// path; the copy, the second stage, removes the installation and the
// uninstaller and leaves its own file to the next system start.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/System.h"
#include "product/Outcome.h"
#include "product/Product.h"
#include "product/SetupState.h"
#include "uninstall/UninstallProcedure.h"

namespace uninstall {

// The prefix of the temporary file that receives the copy.
inline constexpr const char* kTempPrefix = "uni";
// The exit code of a first stage whose temporary copy could not be made or
// started: nothing was uninstalled.
inline constexpr int kRelaunchFailed = 5;
// The uninstaller's exit codes: the removal ran, or the folder is not an
// installation that it may remove (see MayUninstallFolder) and nothing was
// changed. Both stages end with kRemovalRefused when they refuse.
inline constexpr int kRemovalDone = 0;
inline constexpr int kRemovalRefused = 4;

// A path as one argument of the copy's command line: in double quotes when
// it holds a blank or a tab, bare otherwise.
[[nodiscard]] std::string QuotedArgument(const std::string& path);

// The copy's command line: the temporary file, "-delself", the
// uninstaller's own path and, for a silent run, "-s", joined by blanks.
[[nodiscard]] std::string RelaunchCommandLine(const std::string& tempFile, const std::string& ownPath, bool silent);

// The first stage's decision, made before it asks anything or closes any
// running copy: the installation in the running program's own folder may
// be removed (Returned(0): start-up goes on), or not; then nothing is
// changed, the user is told so unless the run is silent, and the process is
// to end normally with kRemovalRefused.
[[nodiscard]] product::Outcome PlanRemoval(platform::System& system, const product::SetupState& state);

// The first stage: copies the running program to a new "uni*.tmp" file in
// the temporary folder and starts it with RelaunchCommandLine, with the
// temporary folder as its current folder, so that the copy never holds the
// installation folder open; on success the process is to end at once with
// exit code 0. From before the check that the file holds this program until
// the start, the file is held open so that it cannot be replaced: an
// elevated uninstaller never starts a file that another process put there.
// When a step fails (no temporary folder or file, a path that does not fit
// in 260 bytes, a failed copy, hold, check or start), the process is to end
// normally with kRelaunchFailed, and a temporary file made by then is deleted.
[[nodiscard]] product::Outcome RelaunchFromTemp(platform::System& system, const product::SetupState& state);

// The second stage, with the first stage's path as received in argument 2.
// Leaves the installation folder as its current folder first (for the
// temporary folder), so that neither it nor a process it makes the shell
// start holds that folder open. Waits a second, has its own file deleted at
// the next system start when it lies in the temporary folder, uninstalls
// its folder, the first stage's file last but the folder (see
// UninstallFolder: cut short, the first stage can be run again) and,
// unless silent, says so with string 20. The process is then to end normally with
// kRemovalDone, or with kRemovalRefused, nothing changed, when the path is
// no full path with a file name or MayUninstallFolder refuses its folder.
[[nodiscard]] product::Outcome FinishRemoval(platform::System& system, const product::SetupState& state,
                                const std::string& firstStagePath);

// The folder part of a path, up to and including its last "\" or "/";
// empty when there is none.
[[nodiscard]] std::string FolderPart(platform::CodePage& codePage, const std::string& path);

}  // namespace uninstall
