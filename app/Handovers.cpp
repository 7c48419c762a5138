#include "app/Handovers.h"

#include "install/InstallDriver.h"
#include "instances/CloseRunningInstances.h"
#include "uninstall/SelfRemoval.h"
#include "wizard/SetupDlg.h"

namespace app {

// The run modes' own operations arrive one by one; until an operation is
// there, its entry does the least that keeps its contract: nothing is
// installed, nothing removed, and the run ends without claiming success.
Handovers BindHandovers([[maybe_unused]] platform::System& system, [[maybe_unused]] product::SetupState& state,
                        instances::COXInstanceManager& instanceList) {
    Handovers handovers;
    handovers.closeRunningInstances = [&system, &instanceList](bool installMode,
                                                               const std::vector<std::string>& arguments,
                                                               const std::string& title) {
        return instances::CloseRunningInstances(system, instanceList, installMode, arguments, title);
    };
    // An interactive run goes through the wizard, whose last page installs.
    handovers.runInstallDriver = [&system, &state] {
        return install::RunInstallDriver(system, state,
                                         [&system, &state] { return wizard::RunSetupWizard(system, state); });
    };
    handovers.planInstall = [&system, &state] { return install::PlanInstallation(system, state); };
    handovers.planRemoval = [&system, &state] { return uninstall::PlanRemoval(system, state); };
    handovers.relaunchFromTemp = [&system, &state] { return uninstall::RelaunchFromTemp(system, state); };
    handovers.finishRemoval = [&system, &state](const std::string& firstStagePath) {
        return uninstall::FinishRemoval(system, state, firstStagePath);
    };
    return handovers;
}

}  // namespace app
