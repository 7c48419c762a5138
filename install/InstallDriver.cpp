#include "install/InstallDriver.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "install/Detection.h"
#include "install/InstallProcedure.h"
#include "install/Shortcuts.h"
#include "platform/PathLimits.h"
#include "platform/Text.h"
#include "product/InstallLog.h"
#include "product/Paths.h"
#include "product/Registration.h"
#include "product/SystemFolders.h"
#include "res/ResourceIds.h"
#include "res/ResourceTables.h"

namespace install {

namespace {

constexpr std::size_t kTitleBufferSize = 256;
constexpr std::size_t kMessageBufferSize = 1024;
constexpr std::size_t kHomePageLineBufferSize = platform::kPathBufferBytes;

const std::string kProductExe = std::string("\\") + product::kProductExecutable;
const std::string kManifest = std::string("\\") + product::kInstallLogName;
constexpr const char* kHomePageFile = "\\HomePage.url";
constexpr const char* kInstallScriptPage = "/lmqx/InstScript.asp";
constexpr const char* kInstalledPage = "/lmqx/installed.asp";

constexpr std::uint32_t kQuestionFlags = platform::mb::YesNo | platform::mb::IconQuestion;
constexpr std::uint32_t kErrorFlags = platform::mb::Ok | platform::mb::IconError;

enum class Switch { RunAfter, AllUsers, AutoStart, NoDesktopIcon };

// The options that match in any letter case, and what each one sets.
struct OptionRule {
    const char* name;
    Switch effect;
};
constexpr OptionRule kSwitches[] = {
    {"-runafter", Switch::RunAfter},
    {"-allusers", Switch::AllUsers},
    {"-autostart", Switch::AutoStart},
    {"-nodeskico", Switch::NoDesktopIcon},
};

void Apply(Switch effect, product::SetupState& state) {
    switch (effect) {
        case Switch::RunAfter: state.runAfter = 1; break;
        case Switch::AllUsers: state.allUsers = 1; break;
        case Switch::AutoStart: state.autoStart = 1; break;
        case Switch::NoDesktopIcon: state.desktopIcon = 0; break;
    }
}

// printf-style formatting of a string-table text with the given numbers.
template <typename... Args>
std::string Format(const std::string& format, Args... args) {
    std::vector<char> buffer(kMessageBufferSize, '\0');
    int length = std::snprintf(buffer.data(), buffer.size(), format.c_str(), args...);
    if (length < 0) return {};
    return std::string(buffer.data(), std::min(static_cast<std::size_t>(length), buffer.size() - 1));
}

int Ask(platform::System& system, const std::string& text, std::uint32_t flags) {
    const std::string title = system.resources.LoadString(IDS_APP_TITLE, kTitleBufferSize);
    return system.ui.MessageBox(text, title, flags);
}

// The version question before replacing an installation of the same or a
// newer version; true to go on.
bool ConfirmReinstallOrDowngrade(platform::System& system, const product::ProductVersion& installed,
                                 const product::ProductVersion& offered) {
    const std::uint32_t have = VersionNumber(installed);
    const std::uint32_t want = VersionNumber(offered);
    std::string text;
    if (have > want) {
        text = Format(system.resources.LoadString(IDS_DOWNGRADE, kMessageBufferSize), installed.major,
                      installed.minor, installed.third, installed.fourth, offered.major, offered.minor, offered.third,
                      offered.fourth);
    } else {
        text = Format(system.resources.LoadString(IDS_REINSTALL, kMessageBufferSize), installed.major,
                      installed.minor, installed.third, installed.fourth);
    }
    return Ask(system, text, kQuestionFlags) == platform::answer::Yes;
}

bool SetupIsDamaged(platform::System& system, const product::SetupState& state) {
    return state.productVersion.major == 0 || !system.files.Exists(state.sourceDir + kManifest);
}

// The product's command line: its path in double quotes, so that a folder
// with blanks can never start another program (such as C:\Program.exe).
std::string ProductCommandLine(const std::string& installDir) { return "\"" + installDir + kProductExe + "\""; }

// The "-instdir" folder in its full form (see product::path::FullPath): a drive
// root keeps its backslash, trailing blanks and dots are gone. Empty unless
// it names an existing folder; a folder too long to hold the installation
// is kept, unchecked, for the driver to refuse.
std::string InstallFolderOption(platform::System& system, const std::string& argument) {
    const std::string folder = product::path::FullPath(system.codePage, argument, system.files.GetCurrentDirectory());
    if (folder.empty() || !product::InstallLogFitsIn(system.codePage, folder)) return folder;
    const std::optional<std::uint32_t> attributes = system.files.GetFileAttributes(folder);
    if (!attributes || (*attributes & platform::attr::Directory) == 0) return {};
    return folder;
}

}  // namespace

std::uint32_t VersionNumber(const product::ProductVersion& version) {
    return version.major * 1000000u + version.minor * 10000u + version.third * 100u + version.fourth;
}

std::string InstallFolderArgument(platform::System& system, const std::vector<std::string>& arguments) {
    std::string folder;
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-instdir") folder = InstallFolderOption(system, arguments[i + 1]);
    }
    return folder;
}

std::string ApplyCommandLineOptions(platform::System& system, const std::vector<std::string>& arguments,
                                    product::SetupState& state) {
    // The folder argument is examined as an option itself too.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        for (const auto& rule : kSwitches) {
            if (platform::text::EqualsNoCase(arguments[i], rule.name)) Apply(rule.effect, state);
        }
    }
    return InstallFolderArgument(system, arguments);
}

std::string ReadHomePageQuery(platform::System& system, const std::string& path) {
    platform::ScopedFile file(system.files, system.files.OpenText(path));
    if (!file) return {};
    std::string query;
    std::string line;
    while (system.files.ReadLine(file.Get(), kHomePageLineBufferSize, line)) {
        line.resize(std::min(line.find('\0'), line.size()));  // the text ends at a zero byte
        if (line.rfind("URL=http://", 0) != 0) continue;
        std::size_t mark = platform::text::FindChar(system.codePage, line, '?');
        if (mark != platform::text::npos) query = line.substr(mark);
        break;
    }
    return query;
}

std::string WebPageAfterInstall(bool upgrade, const std::string& query) {
    const std::string site(res::kMakerWebSite);
    if (!upgrade && !query.empty()) return site + kInstallScriptPage + query;
    return site + kInstalledPage;
}

product::Outcome ReportDamagedSetup(platform::System& system) {
    Ask(system, system.resources.LoadString(IDS_SETUP_DAMAGED, kMessageBufferSize), kErrorFlags);
    system.shell.OpenDocument(std::string(res::kMakerWebSite));
    return product::EndNormally(kExitDamagedSetup);
}

product::Outcome PlanInstallation(platform::System& system, const product::SetupState& state) {
    const std::string folder = InstallFolderArgument(system, system.env.Arguments());
    if (folder.empty()) return product::Returned(0);
    // A silent run cannot take a folder too long to hold the installation
    // (the wizard offers the default folder instead): it ends before the
    // running copies are asked about.
    if (state.silent && !product::InstallLogFitsIn(system.codePage, folder))
        return product::EndNormally(kExitFolderTooLong);
    if (!product::IsSystemFolder(system, folder)) return product::Returned(0);
    if (!state.silent) Ask(system, system.resources.LoadString(IDS_SYSTEM_FOLDER, kMessageBufferSize), kErrorFlags);
    return product::EndNormally(kExitSystemFolder);
}

product::Outcome RunInstallDriver(platform::System& system, product::SetupState& state, const RunWizard& runWizard) {
    // 1. Folders.
    state.upgrade = 0;
    state.installDir = product::FindPreviousInstallFolder(system);
    state.sourceDir = GetSetupFolder(system);
    if (state.installDir.empty()) {
        state.installDir = product::GetProgramFilesFolder(system) + "\\" + product::kProductFolderName;
        state.freshInstall = 1;
    }

    // 2. and 3. Options; a valid "-instdir" folder replaces the destination.
    // One too long to hold the installation stops a silent run before
    // anything changes; the wizard offers the default folder instead.
    const std::string folder = ApplyCommandLineOptions(system, system.env.Arguments(), state);
    if (!folder.empty() && !product::InstallLogFitsIn(system.codePage, folder)) {
        if (state.silent) return product::EndNormally(kExitFolderTooLong);
    } else if (!folder.empty()) {
        state.installDir = folder;
    }

    // 4. The default program group.
    state.groupName = product::kProductFolderName;

    // 5. and 6. Versions: the installed one against the one in the setup folder.
    if (!state.freshInstall) {
        ReadFileVersion(system, state, state.installDir + kProductExe);
        const product::ProductVersion installed = state.productVersion;
        ReadFileVersion(system, state, state.sourceDir + kProductExe);
        if (state.silent || VersionNumber(installed) < VersionNumber(state.productVersion)) {
            state.upgrade = 1;
        } else if (!ConfirmReinstallOrDowngrade(system, installed, state.productVersion)) {
            return product::EndNormally(product::kExitCancelled);
        }
        state.allUsers = ReadPreviousScope(system) ? 1 : 0;
        RecoverGroupName(system, state);
    } else {
        ReadFileVersion(system, state, state.sourceDir + kProductExe);
    }

    // 7. Damaged setup.
    if (SetupIsDamaged(system, state)) return ReportDamagedSetup(system);

    // 8. Installation.
    Installation installation = Installation::Complete;
    if (state.silent) {
        if (state.freshInstall) state.allUsers = 1;
        installation = InstallProduct(system, state);
    } else {
        const std::optional<Installation> finished = runWizard();
        if (!finished) return product::EndNormally(product::kExitCancelled);
        installation = *finished;
    }

    // 9. The installation folder becomes current.
    (void)system.files.SetCurrentDirectory(state.installDir);

    // 10. Web page.
    if (!state.silent && (state.freshInstall || state.upgrade)) {
        const std::string query = ReadHomePageQuery(system, state.installDir + kHomePageFile);
        system.shell.OpenDocument(WebPageAfterInstall(state.upgrade != 0, query));
    }

    // 11. Product start.
    if (state.runAfter) (void)system.processes.StartProgram(ProductCommandLine(state.installDir), state.installDir);

    // 12. An incomplete installation, silent or not, tells so by its exit code.
    if (installation == Installation::Incomplete) return product::EndNormally(kExitIncomplete);
    return product::Returned(0);
}

product::Installation InstallFromWizard(platform::System& system, product::SetupState& state) {
    return InstallProduct(system, state);
}

bool GroupShortcutsFit(platform::System& system, const std::string& group) { return GroupLinksFit(system, group); }

}  // namespace install
