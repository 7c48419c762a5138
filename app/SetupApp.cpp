#include "app/SetupApp.h"

#include "platform/PathLimits.h"
#include "platform/Text.h"
#include "product/Product.h"
#include "res/ResourceIds.h"

namespace app {

namespace {

// Buffers of the texts that start-up loads.
constexpr std::size_t kTitleBufferSize = 128;
constexpr std::size_t kMessageBufferSize = 256;

// The uninstall confirmation: Yes and No, the exclamation icon, No the
// default button (MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 0x134).
constexpr std::uint32_t kConfirmFlags = platform::mb::YesNo | platform::mb::IconExclamation | platform::mb::DefButton2;

// The notice that the list of running copies stayed locked: OK and the error icon.
constexpr std::uint32_t kListBusyFlags = platform::mb::Ok | platform::mb::IconError;

const framework::MessageMapEntry kMessageMap[] = {
    {framework::ID_HELP, &framework::Application::OnHelp},
};

}  // namespace

bool HasSilentFlag(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (platform::text::EqualsNoCase(arguments[i], "-s")) return true;
    }
    return false;
}

bool IsFinishRemoval(const std::vector<std::string>& arguments) {
    return arguments.size() >= 3 && arguments[1] == product::kFinishRemovalArgument;
}

bool IsInstallMode(platform::CodePage& codePage, const std::vector<std::string>& arguments,
                   const std::string& programPath) {
    if (arguments.size() >= 2 && platform::text::EqualsNoCase(arguments[1], "-install")) return true;
    return platform::text::FindText(codePage, platform::text::ToLower(codePage, programPath), "setup.exe") !=
           platform::text::npos;
}

CSetupApp::CSetupApp(platform::System& system, product::SetupState& state, Handovers handovers)
    : framework::Application(system), state_(state), handovers_(std::move(handovers)) {}

CSetupApp::~CSetupApp() = default;

std::span<const framework::MessageMapEntry> CSetupApp::GetMessageMap() const { return kMessageMap; }

bool CSetupApp::InitInstance() {
    const std::vector<std::string> arguments = system_.env.Arguments();

    // 1. Silent flag.
    state_.silent = HasSilentFlag(arguments) ? 1 : 0;

    // 2. Finish removal, before any resource set-up or question.
    if (IsFinishRemoval(arguments)) return !EndsProcess(handovers_.finishRemoval(arguments[2]));

    // 3. Resources come from this executable.
    system_.resources.UseOwnModule();
    const std::string title = system_.resources.LoadString(kIdsMessageTitle, kTitleBufferSize);

    // 4. Run mode.
    const bool installMode = IsInstallMode(system_.codePage, arguments, system_.env.ModuleFileName(platform::kPathBufferBytes));

    // 5. Each run mode decides what it may touch before it asks or closes
    // anything: the installation its "-instdir" folder, the uninstaller its
    // own folder. The uninstall confirmation follows; a refusal or a No
    // changes nothing and ends with its own exit code.
    if (EndsProcess(installMode ? handovers_.planInstall() : handovers_.planRemoval())) return false;
    if (!installMode && !state_.silent && !ConfirmUninstall(title))
        return !EndsProcess(product::EndNormally(product::kExitCancelled));

    // 6. Running copies of the product. When their list stays locked, the
    // copies cannot be found, so nothing may be touched.
    const instances::Closing closing = handovers_.closeRunningInstances(installMode, arguments, title);
    if (closing == instances::Closing::Declined)
        return EndsProcess(product::EndNormally(instances::kExitCopiesKeptOpen));
    if (closing == instances::Closing::ListBusy) {
        if (!state_.silent) TellListBusy(title);
        return !EndsProcess(product::EndNormally(instances::kExitListBusy));
    }

    // 7. Dispatch.
    if (installMode) {
        const product::Outcome installed = handovers_.runInstallDriver();
        return !EndsProcess(installed) && installed.value != 0;
    }
    (void)EndsProcess(handovers_.relaunchFromTemp());
    return false;
}

bool CSetupApp::EndsProcess(const product::Outcome& outcome) {
    if (outcome.ending == product::Ending::None) return false;
    requestedEnd_ = outcome;
    return true;
}

void CSetupApp::TellListBusy(const std::string& title) {
    const std::string text = system_.resources.LoadString(IDS_LIST_BUSY, kMessageBufferSize);
    (void)system_.ui.MessageBox(text, title, kListBusyFlags);
}

bool CSetupApp::ConfirmUninstall(const std::string& title) {
    const std::string text = system_.resources.LoadString(kIdsUninstallConfirm, kMessageBufferSize);
    return system_.ui.MessageBox(text, title, kConfirmFlags) == platform::answer::Yes;
}

ProcessObjects::ProcessObjects(platform::System& system, Handovers handovers)
    : instanceList(system), application(system, state, std::move(handovers)) {
    product::ResolveIsWow64Process(state, system.env);
}

ProcessObjects::ProcessObjects(platform::System& system)
    : instanceList(system), application(system, state, BindHandovers(system, state, instanceList)) {
    product::ResolveIsWow64Process(state, system.env);
}

namespace {

// The one exit: an end at once leaves before anything is destroyed; any
// other end returns its code, and the caller's scope destroys the objects.
int Finish(platform::System& system, ProcessObjects& objects) {
    const int returned = framework::RunApplication(objects.application);
    const product::Outcome& end = objects.application.RequestedEnd();
    if (end.ending == product::Ending::AtOnce) system.processes.EndProcessAtOnce(end.value);
    return end.ending == product::Ending::Normally ? end.value : returned;
}

}  // namespace

int RunSetupProcess(platform::System& system) {
    ProcessObjects objects(system);
    return Finish(system, objects);
}

int RunSetupProcess(platform::System& system, Handovers handovers) {
    ProcessObjects objects(system, std::move(handovers));
    return Finish(system, objects);
}

}  // namespace app
