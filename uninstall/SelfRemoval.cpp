#include "uninstall/SelfRemoval.h"

#include "product/Paths.h"
#include "product/RestartOperations.h"
#include "res/ResourceIds.h"
#include "uninstall/UninstallProcedure.h"

namespace uninstall {

namespace {

constexpr std::size_t kMessageBufferSize = 256;
constexpr std::uint32_t kFirstStageWaitMs = 1000;
// The temporary copy is read back in pieces of this size.
constexpr std::size_t kCopyReadChunk = 65536;

// The running program's path; empty when it does not fit in the buffer
// (asked with one byte more, a path that fits comes back whole).
std::string OwnPath(platform::System& system) {
    const std::string path = system.env.ModuleFileName(kSelfPathBuffer + 1);
    return path.size() < kSelfPathBuffer ? path : std::string();
}

// The copy's own file goes at the next system start, and only when it is
// the temporary copy: a hand-started second stage elsewhere keeps its file.
void DeleteOwnFileAtRestart(platform::System& system) {
    const std::string own = OwnPath(system);
    if (own.empty()) return;
    if (product::path::SamePath(system.codePage, FolderPart(system.codePage, own), system.files.GetTempPath()))
        (void)product::DeleteAtRestart(system, own);
}

// The first stage ends right after starting the copy, but a slow end keeps
// its file in use for a while: keep trying, then leave it to the restart.
void DeleteFirstStage(platform::System& system, const std::string& path) {
    for (std::uint32_t waited = 0;; waited += kFirstStageDeleteRetryMs) {
        if (system.files.DeleteFile(path) || !system.files.Exists(path)) return;
        if (waited >= kFirstStageDeleteTimeoutMs) break;
        system.env.Sleep(kFirstStageDeleteRetryMs);
    }
    (void)product::DeleteAtRestart(system, path);
}

// A first-stage path that names a file in a folder of a local drive.
bool IsFirstStagePath(platform::CodePage& codePage, const std::string& path) {
    return product::path::IsAbsoluteLocalPath(codePage, path) && FolderPart(codePage, path).size() < path.size();
}

// True when the held file holds exactly the bytes of the program at ownPath.
bool HoldsThisProgram(platform::System& system, platform::HeldFileHandle held, const std::string& ownPath) {
    const std::optional<std::string> own = system.files.ReadFile(ownPath);
    if (!own) return false;
    std::string copy;
    for (;;) {
        const std::optional<std::string> chunk = system.files.ReadHeld(held, kCopyReadChunk);
        if (!chunk) return false;
        if (chunk->empty()) return copy == *own;
        copy += *chunk;
        if (copy.size() > own->size()) return false;
    }
}

// The framework's message box: the application title, an OK button and the
// warning icon that the framework adds to a notice without one.
void TellUninstalled(platform::System& system) {
    const std::string text = system.resources.LoadString(IDS_UNINSTALLED, kMessageBufferSize);
    const std::string title = system.resources.LoadString(IDS_APP_TITLE, kMessageBufferSize);
    (void)system.ui.MessageBox(text, title, platform::mb::Ok | platform::mb::IconExclamation);
}

}  // namespace

std::string QuotedArgument(const std::string& path) {
    if (path.find_first_of(" \t") == std::string::npos) return path;
    return "\"" + path + "\"";
}

std::string RelaunchCommandLine(const std::string& tempFile, const std::string& ownPath, bool silent) {
    std::string line = QuotedArgument(tempFile) + " " + product::kFinishRemovalArgument + " " + QuotedArgument(ownPath);
    if (silent) line += " -s";
    return line;
}

product::Outcome RelaunchFromTemp(platform::System& system, const product::SetupState& state) {
    // 1-2. A new temporary file.
    const std::string tempFolder = system.files.GetTempPath();
    if (tempFolder.empty() || tempFolder.size() >= kSelfPathBuffer) return product::Returned(kRelaunchFailed);
    const std::optional<std::string> tempFile = system.files.GetTempFileName(tempFolder, kTempPrefix);
    if (!tempFile) return product::Returned(kRelaunchFailed);

    // 3-4. The program copied onto it, then held open so that nobody can
    // write, rename or delete it until the copy has started from it. Another
    // process of this user could have replaced the file between the copy
    // and the hold, so what is held must be this program, byte for byte.
    const std::string ownPath = OwnPath(system);
    const bool copied = tempFile->size() < kSelfPathBuffer && !ownPath.empty() &&
                        system.files.CopyFile(ownPath, *tempFile, platform::IfExists::Overwrite);
    platform::ScopedHeldFile held(system.files, copied ? system.files.OpenHeld(*tempFile) : platform::HeldFileHandle{});
    const bool ready = held && HoldsThisProgram(system, held.Get(), ownPath);

    // 5-7. The copy started from the held file, which the started program
    // now holds as its image; the first stage ends there.
    if (ready && system.processes.StartProgram(RelaunchCommandLine(*tempFile, ownPath, state.silent != 0), ""))
        return product::EndAtOnce(0);

    // 8. Nothing runs from the temporary file: it goes.
    held.Reset();
    (void)system.files.DeleteFile(*tempFile);
    return product::Returned(kRelaunchFailed);
}

product::Outcome FinishRemoval(platform::System& system, const product::SetupState& state, const std::string& firstStagePath) {
    // 1-2. Let the first stage end; the copy's own file goes at the next start.
    system.env.Sleep(kFirstStageWaitMs);
    DeleteOwnFileAtRestart(system);

    // 3. The installation folder, with its trailing backslash.
    if (!IsFirstStagePath(system.codePage, firstStagePath)) return product::EndNormally(kRemovalRefused);
    const std::string folder = FolderPart(system.codePage, firstStagePath);
    if (!IsRegisteredInstallFolder(system, folder)) return product::EndNormally(kRemovalRefused);

    // 4-5. The uninstaller, then the installation.
    DeleteFirstStage(system, firstStagePath);
    UninstallFolder(system, folder);

    // 6. The closing message.
    if (!state.silent) TellUninstalled(system);
    return product::EndNormally(kRemovalDone);
}

std::string FolderPart(platform::CodePage& codePage, const std::string& path) {
    const std::size_t last = product::path::LastSeparator(codePage, path);
    // "C:name" has the drive as its folder part.
    if (last == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
    return path.substr(0, last + 1);
}

}  // namespace uninstall
