#include "uninstall/UninstallProcedure.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "product/InstallLog.h"
#include "product/Paths.h"
#include "product/Place.h"
#include "product/Product.h"
#include "product/Registration.h"
#include "product/Product.h"
#include "product/RestartOperations.h"
#include "product/SystemFolders.h"
#include "res/ResourceIds.h"
#include "uninstall/RegistryCleanup.h"

namespace uninstall {

namespace {

// --- Image associations ------------------------------------------------------

constexpr const char* kFileExtsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr const char* kApplicationValue = "Application";
constexpr const char* kSavedAssociationValue = "LumAppOld";
constexpr const char* kProductMarker = product::kProductExecutable;
constexpr std::array kImageExtensions{".bmp", ".dib", ".gif", ".jpg", ".jpeg", ".tif",
                                      ".tiff", ".png", ".cmp", ".tga", ".wpg"};

// A registry value read into the uninstall side's 512-byte buffer, as text:
// its bytes up to the first zero. Data that fills the whole buffer without
// one is no string the buffer can hold, and cannot be read (MoreData).
struct ValueText {
    long error = platform::err::FileNotFound;
    std::string text;
};

ValueText ReadValueText(platform::System& system, platform::RegKey key, const std::string& name) {
    platform::RegValue value;
    ValueText read;
    read.error = system.registry.QueryValue(key, name, kUninstallValueBuffer, value);
    if (read.error != platform::err::Success) return read;
    const std::size_t end = value.bytes.find('\0');
    if (end == std::string::npos && value.bytes.size() >= kUninstallValueBuffer)
        read.error = platform::err::MoreData;
    else
        read.text = value.bytes.substr(0, end);
    return read;
}

// The key whose extension subkeys hold the associations (closing the root
// key of the fallback is harmless), and the value that names the program.
struct AssociationRoot {
    platform::ScopedRegKey key;
    std::string value;
};

AssociationRoot OpenAssociationRoot(platform::System& system) {
    platform::ScopedRegKey fileExts =
        OpenRegKey(system, platform::kCurrentUser, kFileExtsKey, platform::RegAccess::AllAccess);
    if (fileExts) return {std::move(fileExts), kApplicationValue};
    return {platform::ScopedRegKey(system.registry, platform::kClassesRoot), ""};
}

// Puts the saved association of one extension back, or removes the
// product's. True when the association changed. A saved association that
// exists but cannot be read (too long for the buffer, or refused) keeps the
// extension as it is rather than losing it.
bool RestoreAssociation(platform::System& system, platform::RegKey extension, const std::string& valueName) {
    const ValueText current = ReadValueText(system, extension, valueName);
    if (current.error != platform::err::Success ||
        platform::text::FindText(system.codePage, current.text, kProductMarker) == platform::text::npos)
        return false;
    const ValueText saved = ReadValueText(system, extension, kSavedAssociationValue);
    if (saved.error != platform::err::Success && saved.error != platform::err::FileNotFound) return false;
    if (!saved.text.empty())
        (void)system.registry.SetValue(extension, valueName, platform::RegType::Sz,
                                       platform::StringValueBytes(saved.text));
    else
        (void)system.registry.DeleteValue(extension, valueName);
    (void)system.registry.DeleteValue(extension, kSavedAssociationValue);
    return true;
}

// --- The installation folder ------------------------------------------------

// True when nothing but files waiting for their deletion at the next system
// start keeps the folder: every entry is one of them, or there is none.
bool OnlyDeferredFilesIn(platform::System& system, const std::string& folder, const product::DeferredDeletions& deferred) {
    platform::FindData found;
    const platform::ScopedFind search(system.files,
                                      system.files.FindFirst(product::path::Join(system.codePage, folder, "*.*"), found));
    if (!search) return false;
    bool onlyDeferred = true;
    do {
        if (found.name == "." || found.name == "..") continue;
        const std::string path = product::path::Join(system.codePage, folder, found.name);
        const bool waits = !(found.attributes & platform::attr::Directory) &&
                           std::any_of(deferred.paths.begin(), deferred.paths.end(), [&](const std::string& waiting) {
                               return product::SamePlace(system, waiting, path);
                           });
        onlyDeferred = onlyDeferred && waits;
    } while (system.files.FindNext(search.Get(), found));
    return onlyDeferred;
}

// Removes the folder when it is empty; when only logged files in use, or a
// process that has the folder open (a helper that the shell started with it
// as its current folder), keep it, it goes at the next system start after
// them. A folder that holds anything else stays.
void RemoveInstallFolder(platform::System& system, const std::string& folder, const product::DeferredDeletions& deferred) {
    // The current folder cannot be removed: move to the root of the drive.
    (void)system.files.SetCurrentDirectory("\\");
    if (system.files.RemoveDirectory(folder)) return;
    if (OnlyDeferredFilesIn(system, folder, deferred))
        (void)product::DeleteAtRestart(system, product::path::WithoutTrailingBackslash(system.codePage, folder));
}

// True when a log in the folder holds an entry that only an installation
// appends to the manifest: the program group folder or a shortcut.
bool WrittenByAnInstallation(platform::System& system, const std::string& folder) {
    for (const char* name : {product::kInstallLogName, product::kOldInstallLogName}) {
        platform::ScopedFile log(system.files, system.files.OpenText(product::path::Join(system.codePage, folder, name)));
        if (!log) continue;
        std::string line;
        while (product::ReadLogLine(system, log.Get(), line)) {
            const std::optional<product::LogEntryKind> kind = product::EntryKindOf(line);
            if (kind == product::LogEntryKind::MadeDir || kind == product::LogEntryKind::ShellLink) return true;
        }
    }
    return false;
}

// True when the folder holds the uninstaller and nothing else: what an
// uninstallation cut short after its log leaves.
bool HoldsOnlyTheUninstaller(platform::System& system, const std::string& folder) {
    platform::FindData found;
    const platform::ScopedFind search(system.files,
                                      system.files.FindFirst(product::path::Join(system.codePage, folder, "*.*"), found));
    if (!search) return false;
    bool uninstaller = false;
    bool other = false;
    do {
        if (found.name == "." || found.name == "..") continue;
        const bool isUninstaller = !(found.attributes & platform::attr::Directory) &&
                                   platform::text::EqualsNoCase(system.codePage, found.name, product::kUninstallerName);
        uninstaller = uninstaller || isUninstaller;
        other = other || !isUninstaller;
    } while (system.files.FindNext(search.Get(), found));
    return uninstaller && !other;
}

// The installed uninstaller, the first stage, ends right after starting the
// copy, but a slow end keeps its file in use for a while: keep trying, then
// move it aside and leave it to the restart. Its own path is never
// registered: a new installation before the restart puts a new uninstaller
// there.
void DeleteUninstaller(platform::System& system, const std::string& path, product::DeferredDeletions& deferred) {
    for (std::uint32_t waited = 0;; waited += kFirstStageDeleteRetryMs) {
        if (system.files.DeleteFile(path) || !system.files.Exists(path)) return;
        if (waited >= kFirstStageDeleteTimeoutMs) break;
        system.env.Sleep(kFirstStageDeleteRetryMs);
    }
    if (std::optional<std::string> aside = product::DeleteAsideAtRestart(system, path))
        deferred.paths.push_back(*aside);
}

// --- The standard shortcut names --------------------------------------------

constexpr std::size_t kNameBuffer = 256;
// The names of the shortcuts that an installation makes (string-table
// entries, with ".lnk"): in the program group all four, on the desktop and
// in the start-up folder the product's own.
constexpr std::uint32_t kShortcutNameIds[] = {IDS_PRODUCT_NAME, IDS_HELP_SHORTCUT, IDS_ABOUT_SHORTCUT,
                                              IDS_UNINSTALL_SHORTCUT};

std::string ShortcutName(platform::System& system, std::uint32_t id) {
    return system.resources.LoadString(id, kNameBuffer) + ".lnk";
}

// The folders that are full paths.
std::vector<std::string> FullPaths(platform::System& system, const std::vector<std::string>& folders) {
    std::vector<std::string> full;
    for (const std::string& folder : folders) {
        if (product::path::IsAbsolutePath(system.codePage, folder)) full.push_back(folder);
    }
    return full;
}

// The folders below which the shortcuts of a scope may lie: a loaded
// user's own profile folder, or the all-users profile folders (the shared
// program data and the public profile, or the "All Users" profile of older
// systems). Only full paths count.
std::vector<std::string> AllUsersProfiles(platform::System& system) {
    std::vector<std::string> profiles = FullPaths(
        system, {product::ProfileListFolder(system, "ProgramData"), product::ProfileListFolder(system, "Public")});
    const std::string allUsers =
        product::ReadRegString(system, platform::kLocalMachine, product::kProfileListKey, "AllUsersProfile");
    const std::string profilesFolder = product::ProfileListFolder(system, "ProfilesDirectory");
    if (!allUsers.empty() && product::path::IsAbsolutePath(system.codePage, profilesFolder))
        profiles.push_back(product::path::Join(system.codePage, profilesFolder, allUsers));
    return profiles;
}

std::vector<std::string> UserProfiles(platform::System& system, const std::string& sid) {
    return FullPaths(system, {product::ProfileListFolder(system, product::kProfileImageValue, sid)});
}

// A shell-folder value and the text appended to it in the same 512-byte
// buffer; none when the value is empty, the whole does not fit, or the
// value is no folder strictly inside one of the profiles: a value that
// points elsewhere (documents' parent, a drive root, another program's
// folder) is never followed.
std::optional<std::string> InShellFolder(platform::System& system, const std::string& folder,
                                         const std::string& appended, const std::vector<std::string>& profiles) {
    if (folder.empty() || folder.size() + appended.size() + 1 > kUninstallValueBuffer) return std::nullopt;
    const bool inProfile = std::any_of(profiles.begin(), profiles.end(), [&](const std::string& profile) {
        return product::IsInsidePlace(system, folder, profile);
    });
    if (!inProfile) return std::nullopt;
    return folder + appended;
}

// The program group under the standard name: only the installation's
// shortcuts in it go, then the folder when that leaves it empty. A group
// folder that is a link is never searched; only the link goes.
void SweepGroup(platform::System& system, const std::string& group) {
    const std::optional<std::uint32_t> attributes = system.files.GetFileAttributes(group);
    if (!attributes || !(*attributes & platform::attr::Directory)) return;
    if (!(*attributes & platform::attr::ReparsePoint)) {
        for (std::uint32_t id : kShortcutNameIds)
            (void)product::DeleteMatchingFiles(system, ShortcutName(system, id), group);
    }
    (void)system.files.RemoveDirectory(group);
}

// Deletes the product's shortcut in the start-up and desktop folders and its
// program group under the standard name, as the Shell Folders key names
// them (a user's key below HKEY_USERS holds the current user's value names),
// when those folders lie inside the scope's profiles.
void SweepShortcuts(platform::System& system, platform::ScopedRegKey shellFolders,
                    const product::ShellFolderNames& names, const std::vector<std::string>& profiles) {
    const std::string link = "\\" + ShortcutName(system, IDS_PRODUCT_NAME);
    const std::string startup = ReadValueText(system, shellFolders.Get(), names.startup).text;
    const std::string desktop = ReadValueText(system, shellFolders.Get(), names.desktop).text;
    const std::string programs = ReadValueText(system, shellFolders.Get(), names.programs).text;
    shellFolders.Reset();
    for (const std::string& folder : {startup, desktop}) {
        if (auto path = InShellFolder(system, folder, link, profiles)) (void)system.files.DeleteFile(*path);
    }
    if (auto group = InShellFolder(system, programs, std::string("\\") + product::kProductFolderName, profiles))
        SweepGroup(system, *group);
}

void SweepAllUsersShortcuts(platform::System& system) {
    platform::ScopedRegKey shellFolders =
        OpenRegKey(system, platform::kLocalMachine, product::kShellFoldersKey, platform::RegAccess::QueryValue);
    if (shellFolders) SweepShortcuts(system, std::move(shellFolders), product::kAllUsersFolders, AllUsersProfiles(system));
}

void SweepLoadedUsersShortcuts(platform::System& system) {
    std::string name;
    for (std::uint32_t index = 0;
         system.registry.EnumKey(platform::kUsers, index, kKeyNameBuffer, name) == platform::err::Success; ++index) {
        const platform::ScopedRegKey user = OpenRegKey(system, platform::kUsers, name, platform::RegAccess::AllAccess);
        if (!user) continue;
        platform::ScopedRegKey shellFolders =
            OpenRegKey(system, user.Get(), product::kShellFoldersKey, platform::RegAccess::AllAccess);
        if (shellFolders)
            SweepShortcuts(system, std::move(shellFolders), product::kCurrentUserFolders, UserProfiles(system, name));
    }
}

}  // namespace

bool MayUninstallFolder(platform::System& system, const std::string& folder) {
    if (!product::path::IsAbsolutePath(system.codePage, folder)) return false;
    const std::string registered = product::FindPreviousInstallFolder(system);
    if (!registered.empty()) return product::SamePlace(system, registered, folder);
    return WrittenByAnInstallation(system, folder) || HoldsOnlyTheUninstaller(system, folder);
}

void UninstallFolder(platform::System& system, const std::string& givenFolder, const std::string& uninstaller) {
    if (!MayUninstallFolder(system, givenFolder)) return;
    // The folder in its full form, with its trailing backslash: what was
    // decided on is what is removed.
    const std::string folder =
        product::path::Join(system.codePage, product::path::FullPath(system.codePage, givenFolder, ""), "");
    const std::string oldLog = product::path::Join(system.codePage, folder, product::kOldInstallLogName);
    const std::string log = product::path::Join(system.codePage, folder, product::kInstallLogName);
    product::DeferredDeletions deferred;
    deferred.kept = uninstaller;

    // What the logs and the standard names reach goes first, while the
    // registration and the log still let the uninstaller run again.
    RestoreImageAssociations(system);
    product::RemoveLoggedLinks(system, oldLog);
    product::RemoveLoggedLinks(system, log);
    product::RemoveLoggedFiles(system, oldLog, folder, std::nullopt, &deferred);
    product::RemoveLoggedFiles(system, log, folder, std::nullopt, &deferred);
    SweepAllUsersShortcuts(system);
    SweepLoadedUsersShortcuts(system);
    // Then the registry, the registration among it: from here on the log
    // alone marks the folder as an installation; then the log: from here on
    // the uninstaller alone does.
    CleanRegistry(system);
    (void)product::DeleteMatchingFiles(system, product::kInstallLogName, folder, &deferred);
    if (!uninstaller.empty()) DeleteUninstaller(system, uninstaller, deferred);
    RemoveInstallFolder(system, folder, deferred);
}

void RestoreImageAssociations(platform::System& system) {
    const AssociationRoot root = OpenAssociationRoot(system);
    bool changed = false;
    for (const char* extension : kImageExtensions) {
        const platform::ScopedRegKey key =
            OpenRegKey(system, root.key.Get(), extension, platform::RegAccess::AllAccess);
        if (key) changed = RestoreAssociation(system, key.Get(), root.value) || changed;
    }
    if (changed) system.shell.NotifyAssociationsChanged();
}

}  // namespace uninstall
