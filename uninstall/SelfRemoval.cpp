#include "uninstall/SelfRemoval.h"

#include "platform/PathLimits.h"
#include "product/Paths.h"
#include "product/Place.h"
#include "product/RestartOperations.h"
#include "res/ResourceIds.h"
#include "product/InstallLog.h"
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
    const std::string path = system.env.ModuleFileName(platform::kPathBufferBytes + 1);
    return platform::FitsInPathBuffer(path.size()) ? path : std::string();
}

// The copy's own file goes at the next system start, and only when it is
// the temporary copy: a hand-started second stage elsewhere keeps its file.
void DeleteOwnFileAtRestart(platform::System& system) {
    const std::string own = OwnPath(system);
    if (own.empty()) return;
    if (product::SamePlace(system, FolderPart(system.codePage, own), system.files.GetTempPath()))
        (void)product::DeleteAtRestart(system, own);
}

// A first-stage path that names a file in a folder of a local drive or a share.
bool IsFirstStagePath(platform::CodePage& codePage, const std::string& path) {
    return product::path::IsAbsolutePath(codePage, path) && FolderPart(codePage, path).size() < path.size();
}

// The folder of a first-stage path that the uninstaller may remove; none otherwise.
std::optional<std::string> RemovableFolderOf(platform::System& system, const std::string& path) {
    if (!IsFirstStagePath(system.codePage, path)) return std::nullopt;
    std::string folder = FolderPart(system.codePage, path);
    if (!MayUninstallFolder(system, folder)) return std::nullopt;
    return folder;
}

// The refusal, with start-up's title, an OK button and the error icon.
void TellRefused(platform::System& system) {
    const std::string text = system.resources.LoadString(IDS_NOT_INSTALLED_HERE, kMessageBufferSize);
    const std::string title = system.resources.LoadString(IDS_SETUP_TITLE, kMessageBufferSize);
    (void)system.ui.MessageBox(text, title, platform::mb::Ok | platform::mb::IconError);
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

product::Outcome PlanRemoval(platform::System& system, const product::SetupState& state) {
    if (RemovableFolderOf(system, OwnPath(system))) return product::Returned(0);
    if (!state.silent) TellRefused(system);
    return product::EndNormally(kRemovalRefused);
}

product::Outcome RelaunchFromTemp(platform::System& system, const product::SetupState& state) {
    // 1-2. A new temporary file.
    const std::string tempFolder = system.files.GetTempPath();
    if (tempFolder.empty() || !platform::FitsInPathBuffer(tempFolder.size())) return product::EndNormally(kRelaunchFailed);
    const std::optional<std::string> tempFile = system.files.GetTempFileName(tempFolder, kTempPrefix);
    if (!tempFile) return product::EndNormally(kRelaunchFailed);

    // 3-4. The program copied onto it, then held open so that nobody can
    // write, rename or delete it until the copy has started from it. Another
    // process of this user could have replaced the file between the copy
    // and the hold, so what is held must be this program, byte for byte.
    const std::string ownPath = OwnPath(system);
    const bool copied = platform::FitsInPathBuffer(tempFile->size()) && !ownPath.empty() &&
                        system.files.CopyFile(ownPath, *tempFile, platform::IfExists::Overwrite);
    platform::ScopedHeldFile held(system.files, copied ? system.files.OpenHeld(*tempFile) : platform::HeldFileHandle{});
    const bool ready = held && HoldsThisProgram(system, held.Get(), ownPath);

    // 5-7. The copy started from the held file, which the started program
    // now holds as its image, with the temporary folder as its current
    // folder; the first stage ends there.
    if (ready && system.processes.StartProgram(RelaunchCommandLine(*tempFile, ownPath, state.silent != 0), tempFolder))
        return product::EndAtOnce(0);

    // 8. Nothing runs from the temporary file: it goes.
    held.Reset();
    (void)system.files.DeleteFile(*tempFile);
    return product::EndNormally(kRelaunchFailed);
}

product::Outcome FinishRemoval(platform::System& system, const product::SetupState& state, const std::string& firstStagePath) {
    // Whatever folder it was started in, the copy holds none of the installation open.
    (void)system.files.SetCurrentDirectory(system.files.GetTempPath());

    // 1-2. Let the first stage end; the copy's own file goes at the next start.
    system.env.Sleep(kFirstStageWaitMs);
    DeleteOwnFileAtRestart(system);

    // 3. The installation folder, with its trailing backslash, checked again:
    // the second stage can be started by hand.
    const std::optional<std::string> folder = RemovableFolderOf(system, firstStagePath);
    if (!folder) return product::EndNormally(kRemovalRefused);

    // 4-5. The installation, with the uninstaller last but the folder.
    UninstallFolder(system, *folder, firstStagePath);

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
