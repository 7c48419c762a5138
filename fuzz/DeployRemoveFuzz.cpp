// Deployment and removal on the simulated Windows: a manifest of any
// content is installed, another program then appends any lines to the
// installed log, and the installation is removed. Whatever the lines say,
// nothing outside the installation and setup folders changes, and no
// restart-time operation names a path outside them.
//
// Input: the manifest, a zero byte, the lines appended to the installed log.

#include <string>
#include <string_view>

#include "product/Paths.h"
#include "fuzz/FuzzInput.h"
#include "install/InstallProcedure.h"
#include "tests/unit/InstallFixtures.h"
#include "tests/unit/MachineSnapshot.h"
#include "product/InstallLog.h"
#include "uninstall/UninstallProcedure.h"

namespace {

constexpr const char* kInstallDir = "C:\\Program Files\\Lumetra 6";
constexpr const char* kOtherProgram = "C:\\Program Files\\Other\\other.exe";
constexpr const char* kOtherShortcut = "\\Other\\Other.lnk";

// Inside the folder: the folder itself or below it, in the path's full form
// and without letter case.
bool IsWithin(platform::CodePage& codePage, const std::string& path, const std::string& folder) {
    const std::string full = product::path::CanonicalPath(codePage, path, "C:\\");
    const std::string base = product::path::CanonicalPath(codePage, folder, "C:\\");
    return full == base || full.rfind(base + "\\", 0) == 0;
}

bool MayChange(platform::CodePage& codePage, const std::string& path) {
    return IsWithin(codePage, path, kInstallDir) || IsWithin(codePage, path, fixtures::kSetupFolder);
}

// The path of a snapshot item of the file system; empty for other items.
std::string FilePathOf(const std::string& item) {
    for (std::string_view kind : {"dir:", "file:"})
        if (item.rfind(kind, 0) == 0) return item.substr(kind.size());
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string manifest = input.Text('\0');
    const std::string appended = input.Rest();

    sim::Machine m;
    platform::System& system = m.System();
    fixtures::AddShellFolders(m);
    fixtures::AddSetupFolder(m, {6, 1, 3, 0}, {}, manifest);
    m.files.AddFolder(fixtures::kProgramFiles);
    m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\Samples\\a.png", "png");
    m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\sub\\b.dat", "dat");
    // Files of others that a log line might name.
    m.files.AddFile(kOtherProgram, "MZ other");
    m.files.AddFile(std::string(fixtures::kUserPrograms) + kOtherShortcut, "link");
    m.files.AddFile(std::string(fixtures::kCommonDesktop) + "\\Other.lnk", "link");
    m.registry.AddKey(platform::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    const fixtures::Snapshot before = fixtures::TakeSnapshot(m);

    product::SetupState state;
    state.installDir = kInstallDir;
    state.sourceDir = fixtures::kSetupFolder;
    state.groupName = "Lumetra 6";
    state.productVersion = {6, 1, 3, 0};
    state.freshInstall = 1;
    (void)install::InstallProduct(system, state);
    // Another program writes to the installed log, which lies in a folder
    // that users can often write.
    (void)system.files.AppendText(std::string(kInstallDir) + "\\OrvUnInst.log", appended);
    uninstall::UninstallFolder(system, std::string(kInstallDir) + "\\");

    const fixtures::Snapshot after = fixtures::TakeSnapshot(m);
    auto checkItem = [&](const std::string& item) {
        const std::string path = FilePathOf(item);
        if (path.empty()) return;
        const auto was = before.find(item);
        const auto is = after.find(item);
        const bool changed = was == before.end() || is == after.end() || was->second != is->second;
        fuzz::Check(!changed || MayChange(m.codePage, path), "changed outside: " + fuzz::Visible(path));
    };
    for (const auto& item : before) checkItem(item.first);
    for (const auto& item : after) checkItem(item.first);
    for (const auto& operation : m.files.PendingRestartOperations()) {
        fuzz::Check(MayChange(m.codePage, operation.from), "at restart: " + fuzz::Visible(operation.from));
        if (operation.to) fuzz::Check(MayChange(m.codePage, *operation.to), "at restart to: " + fuzz::Visible(*operation.to));
    }
    return 0;
}
