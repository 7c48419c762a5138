#pragma once
// The four operations to which start-up hands each run mode over. They are
// bound in one place (BindHandovers) so that start-up can be run with
// doubles that record their calls.

#include <functional>
#include <string>
#include <vector>

#include "instances/CloseRunningInstances.h"
#include "instances/InstanceManager.h"
#include "platform/System.h"
#include "product/Outcome.h"
#include "product/SetupState.h"

namespace app {

struct Handovers {
    // Counts and closes the other running copies of the product; asks first
    // in install mode. Says whether to go on, or why to stop: the user
    // declined (already told why), or the list of copies stayed locked.
    std::function<instances::Closing(bool installMode, const std::vector<std::string>& arguments, const std::string& title)>
        closeRunningInstances;
    // The whole installing run: returns 0 when an installation ran, 1 when
    // it ended without installing; a damaged setup ends the process
    // normally with exit code 1.
    std::function<product::Outcome()> runInstallDriver;
    // The installation's decision before it asks or closes anything:
    // returns to go on, or ends the process normally (nothing changed) when
    // its "-instdir" folder is one that no installation may take.
    std::function<product::Outcome()> planInstall;
    // The uninstaller's decision before it asks or closes anything: returns
    // to go on, or ends the process normally (nothing changed) when its
    // folder is no installation that it may remove.
    std::function<product::Outcome()> planRemoval;
    // Starts the temporary copy of the uninstaller and ends the process at
    // once with exit code 0; when the copy cannot be started, the process
    // ends normally with the uninstaller's failure code.
    std::function<product::Outcome()> relaunchFromTemp;
    // Removes the installation of the first-stage uninstaller at that path
    // and ends the process normally with exit code 0.
    std::function<product::Outcome(const std::string& firstStagePath)> finishRemoval;
};

// The real operations of each run mode, working on this system and state
// and on the process's membership of the shared instance list.
[[nodiscard]] Handovers BindHandovers(platform::System& system, product::SetupState& state,
                                      instances::COXInstanceManager& instanceList);

}  // namespace app
