#pragma once
// The application object: its start-up hook decides the run mode from the
// command line and the program's own file name, asks the uninstall
// confirmation and hands the run over.

#include <span>
#include <string>
#include <vector>

#include "app/Handovers.h"
#include "framework/Application.h"
#include "instances/InstanceManager.h"
#include "product/Outcome.h"
#include "product/SetupState.h"

namespace app {

// The argument tests of start-up, as plain decisions on the argument list
// (argument 0 is the program's path).
[[nodiscard]] bool HasSilentFlag(const std::vector<std::string>& arguments);
[[nodiscard]] bool IsFinishRemoval(const std::vector<std::string>& arguments);
// Install mode: "-install" as argument 1, or "setup.exe" anywhere in the
// lower-cased program path.
[[nodiscard]] bool IsInstallMode(platform::CodePage& codePage, const std::vector<std::string>& arguments,
                                 const std::string& programPath);

// String numbers that start-up uses.
inline constexpr std::uint32_t kIdsMessageTitle = 2;
inline constexpr std::uint32_t kIdsUninstallConfirm = 6;

class CSetupApp : public framework::Application {
public:
    CSetupApp(platform::System& system, product::SetupState& state, Handovers handovers);
    ~CSetupApp() override;
    [[nodiscard]] std::span<const framework::MessageMapEntry> GetMessageMap() const override;
    [[nodiscard]] bool InitInstance() override;

    // The end of the process that a hand-over asked for; Ending::None when
    // start-up simply returned.
    [[nodiscard]] const product::Outcome& RequestedEnd() const { return requestedEnd_; }

private:
    [[nodiscard]] bool ConfirmUninstall(const std::string& title);
    void TellListBusy(const std::string& title);
    // Keeps the end a hand-over asked for; true when it asked for one.
    [[nodiscard]] bool EndsProcess(const product::Outcome& outcome);

    product::SetupState& state_;
    Handovers handovers_;
    product::Outcome requestedEnd_;
};

// The process-wide objects, built in this order when the process starts and
// destroyed in the reverse order when it ends normally. Never destroyed when
// the process ends at once.
class ProcessObjects {
public:
    ProcessObjects(platform::System& system, Handovers handovers);
    explicit ProcessObjects(platform::System& system);

    // The shared instance list object comes first, before the application
    // object, so that it is destroyed last: this process is listed from
    // before start-up until after the application object has gone.
    instances::COXInstanceManager instanceList;
    // The application keeps a reference to the state built after it; it
    // reads the state only from start-up on.
    CSetupApp application;
    product::SetupState state;
};

// Everything the process does and its one exit: builds the process-wide
// objects, runs the application, and ends as a hand-over asked (at once:
// Processes::EndProcessAtOnce before anything is destroyed) or returns the
// exit code after the objects are destroyed in reverse order.
[[nodiscard]] int RunSetupProcess(platform::System& system);
// The same with other hand-overs (tests); the application object holds
// the only copy of them.
[[nodiscard]] int RunSetupProcess(platform::System& system, Handovers handovers);

}  // namespace app
