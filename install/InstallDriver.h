#pragma once
// The whole of an installing run after start-up: folders and options from
// the registry and the command line, the version check and its questions,
// the damaged-setup stop, the installation (silently or through the wizard),
// then the maker's web page and the product start.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/System.h"
#include "product/Outcome.h"
#include "product/SetupState.h"

namespace install {

// The exit codes of an installation, for unattended deployment: 0
// when it is complete, kExitDamagedSetup when the setup folder lacks the
// manifest or a versioned product executable (nothing changed),
// kExitIncomplete when the installation ran but is not complete (nothing
// done is undone), kExitFolderTooLong when the "-instdir" folder cannot
// hold the installation (nothing changed), kExitSystemFolder when the
// "-instdir" folder is one that no installation may take (a drive root, the
// Windows folder or one below it, Program Files itself, the profiles folder
// or a profile's own: product::IsSystemFolder; nothing changed), and
// product::kExitCancelled when the user declined a version question or
// cancelled the wizard (nothing installed).
inline constexpr int kExitDamagedSetup = 1;
inline constexpr int kExitIncomplete = 2;
inline constexpr int kExitFolderTooLong = 3;
inline constexpr int kExitSystemFolder = 7;


// The four parts of a version as one number: major x 1000000 + minor x 10000
// + third x 100 + fourth, in unsigned 32-bit arithmetic (wrapping).
[[nodiscard]] std::uint32_t VersionNumber(const product::ProductVersion& version);

// The "-instdir" folder of the arguments, made full against the current
// folder: the last one given wins, and it is empty when none is given or it
// names no existing folder (a file counts as missing). A folder too long to
// hold the installation is returned unchecked (see product::InstallLogFitsIn).
[[nodiscard]] std::string InstallFolderArgument(platform::System& system, const std::vector<std::string>& arguments);

// Applies the command-line options after the program name to the state;
// returns the "-instdir" folder, made full against the current folder
// (empty when none is given or it names no existing folder; a file counts
// as missing). A folder too long to hold the installation is returned
// unchecked (see product::InstallLogFitsIn).
std::string ApplyCommandLineOptions(platform::System& system, const std::vector<std::string>& arguments,
                                    product::SetupState& state);

// The query text of the first "URL=http://" line of an Internet shortcut:
// from its first "?" to the end of the line as read, line break included.
[[nodiscard]] std::string ReadHomePageQuery(platform::System& system, const std::string& path);

// The web page to open after an installation: the install script with the
// query after a fresh installation that has one, else the "installed" page.
[[nodiscard]] std::string WebPageAfterInstall(bool upgrade, const std::string& query);

// What the wizard asks of the installation; the wizard reaches install/
// through these alone.
// The installation itself, run by the wizard's last page (InstallProduct):
// how complete it is.
[[nodiscard]] product::Installation InstallFromWizard(platform::System& system, product::SetupState& state);
// The program-group page's check: every shortcut of a group of that name
// fits below the programs folder of either scope (GroupLinksFit).
[[nodiscard]] bool GroupShortcutsFit(platform::System& system, const std::string& group);

// The wizard's entry point: runs the modal frame, whose last page installs;
// how complete the installation is when the user finished the wizard after
// it, none when the wizard was cancelled.
using RunWizard = std::function<std::optional<product::Installation>()>;

// The installing run's decision before anything is asked, closed or
// written: in a silent run, an "-instdir" folder too long to hold the
// installation ends the process normally with kExitFolderTooLong; an
// "-instdir" folder that no installation may take ends it with
// kExitSystemFolder, after a message unless the run is silent; otherwise
// start-up goes on (Returned(0)).
[[nodiscard]] product::Outcome PlanInstallation(platform::System& system, const product::SetupState& state);

// Returns 0 when a complete installation ran. When the user declined a
// question or cancelled the wizard, the process is to end normally with
// product::kExitCancelled. An incomplete installation, silent or through the
// wizard, ends the process (normally) with kExitIncomplete, and a damaged
// setup with kExitDamagedSetup.
[[nodiscard]] product::Outcome RunInstallDriver(platform::System& system, product::SetupState& state,
                                            const RunWizard& runWizard);

// Shows message 18 and opens the maker's home page; the process is then to
// end with exit code 1.
[[nodiscard]] product::Outcome ReportDamagedSetup(platform::System& system);

}  // namespace install
