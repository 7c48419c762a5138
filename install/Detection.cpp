/*
 * Answers what the install driver needs to know before installing: the folder the setup runs from,
 * the file version of an executable, whether an earlier installation was for all users, and which
 * program group it used. The first two work from the module path and the version resource, and the
 * third reads one registry value. RecoverGroupName opens the installation's log and checks its
 * shortcut entries against the programs and start-up folders of the state's scope. It needs
 * state.installDir and state.allUsers set before it is called.
 */
#include "install/Detection.h"

#include "product/Paths.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "product/InstallLog.h"
#include "product/Registration.h"

namespace install {

namespace {

namespace text = platform::text;

// The group of a shortcut in the programs folder: the lower-case link path
// must begin with the programs folder and hold the start-up folder nowhere.
std::optional<std::string> GroupOfLink(platform::CodePage& codePage, const std::string& link,
                                       const std::string& programs, const std::string& startup) {
    const std::string lower = text::ToLower(codePage, link);
    // The programs folder arrives lower-case and ending in a backslash, so this prefix test
    // ignores case.
    if (lower.compare(0, programs.size(), programs) != 0) return std::nullopt;
    if (text::FindText(codePage, lower, startup) != text::npos) return std::nullopt;
    // The remainder is cut from the original link, not the lower-cased copy, so the group keeps
    // its own letter case.
    return product::path::ParentFolder(codePage, std::string_view(link).substr(programs.size()));
}

}  // namespace

std::string GetSetupFolder(platform::System& system) {
    const std::string program = system.env.ModuleFileName(kModulePathBuffer);
    const std::size_t slash = text::FindLastChar(system.codePage, program, '\\');
    // For "C:\Setup\setup.exe" the slash is at 8, giving "C:\Setup".
    return slash == text::npos ? std::string() : program.substr(0, slash);
}

void ReadFileVersion(platform::System& system, product::SetupState& state, const std::string& path) {
    // Resetting first means every early return leaves all four parts 0.
    state.productVersion = product::ProductVersion{};
    auto& modules = system.modules;
    const std::uint32_t size = modules.GetFileVersionInfoSize(path);
    if (size == 0) return;
    std::string block;
    if (!modules.GetFileVersionInfo(path, size, block)) return;
    const auto info = modules.QueryRootVersion(block);
    if (!info) return;
    // The high and low 16 bits of each word are split, so fileVersionMS 0x00020005 gives major 2
    // and minor 5.
    state.productVersion.major = info->fileVersionMS >> 16;
    state.productVersion.minor = info->fileVersionMS & 0xFFFFu;
    state.productVersion.third = info->fileVersionLS >> 16;
    state.productVersion.fourth = info->fileVersionLS & 0xFFFFu;
}

bool ReadPreviousScope(platform::System& system) {
    return product::ReadRegString(system, platform::kLocalMachine, product::kProductKey, "AllUsers") == "B";
}

void RecoverGroupName(platform::System& system, product::SetupState& state) {
    auto& files = system.files;
    auto inInstallFolder = [&](const char* name) { return product::path::Join(system.codePage, state.installDir, name); };
    platform::FileHandle opened = files.OpenText(inInstallFolder(product::kInstallLogName));
    if (!opened) opened = files.OpenText(inInstallFolder(product::kOldInstallLogName));
    if (!opened) return;
    // The log is closed when this scope ends, on every path out.
    const platform::ScopedFile log(files, opened);

    const product::ShellFolderNames& scope = product::ShellFoldersFor(state.allUsers != 0);
    std::string programs = product::ReadRegString(system, scope.root, product::kShellFoldersKey, scope.programs);
    std::string startup = product::ReadRegString(system, scope.root, product::kShellFoldersKey, scope.startup);
    // An empty programs folder becomes a lone backslash; the start-up folder
    // stays as read, so an empty one occurs in every line and every line is
    // passed by.
    if (!text::EndsWithChar(system.codePage, programs, '\\')) programs += '\\';
    // Both folders are lower-cased to match the lower-cased link in GroupOfLink.
    programs = text::ToLower(system.codePage, programs);
    startup = text::ToLower(system.codePage, startup);

    const std::string_view tag = product::TagOf(product::LogEntryKind::ShellLink);
    std::string line;
    while (product::ReadLogLine(system, log.Get(), line)) {
        if (!product::BeginsWithTag(line, tag)) continue;
        // Each match overwrites the group name, so the last matching line wins.
        if (auto group = GroupOfLink(system.codePage, line.substr(tag.size()), programs, startup))
            state.groupName = std::move(*group);
    }
}

}  // namespace install
