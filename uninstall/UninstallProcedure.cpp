#include "uninstall/UninstallProcedure.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstdint>

#include "product/Paths.h"
#include "product/Registration.h"
#include "product/Product.h"
#include "product/RestartOperations.h"
#include "platform/Text.h"
#include "product/InstallLog.h"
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

// --- The standard shortcut names --------------------------------------------

// A shell-folder value and the text appended to it in the same 512-byte
// buffer; none when the value is empty or the whole does not fit.
std::optional<std::string> InShellFolder(const std::string& folder, const std::string& appended) {
    if (folder.empty() || folder.size() + appended.size() + 1 > kUninstallValueBuffer) return std::nullopt;
    return folder + appended;
}

// Deletes the product's shortcut in the start-up and desktop folders and its
// program group under the standard name, as the Shell Folders key names
// them (a user's key below HKEY_USERS holds the current user's value names).
void SweepShortcuts(platform::System& system, platform::ScopedRegKey shellFolders,
                    const product::ShellFolderNames& names) {
    const std::string link = std::string("\\") + product::kProductFolderName + ".lnk";
    const std::string startup = ReadValueText(system, shellFolders.Get(), names.startup).text;
    const std::string desktop = ReadValueText(system, shellFolders.Get(), names.desktop).text;
    const std::string programs = ReadValueText(system, shellFolders.Get(), names.programs).text;
    shellFolders.Reset();
    for (const std::string& folder : {startup, desktop}) {
        if (auto path = InShellFolder(folder, link)) (void)system.files.DeleteFile(*path);
    }
    if (auto group = InShellFolder(programs, std::string("\\") + product::kProductFolderName + "\\")) {
        (void)product::DeleteMatchingFiles(system, "*.*", *group);
        (void)system.files.RemoveDirectory(*group);
    }
}

void SweepAllUsersShortcuts(platform::System& system) {
    platform::ScopedRegKey shellFolders =
        OpenRegKey(system, platform::kLocalMachine, product::kShellFoldersKey, platform::RegAccess::QueryValue);
    if (shellFolders) SweepShortcuts(system, std::move(shellFolders), product::kAllUsersFolders);
}

void SweepLoadedUsersShortcuts(platform::System& system) {
    std::string name;
    for (std::uint32_t index = 0;
         system.registry.EnumKey(platform::kUsers, index, kKeyNameBuffer, name) == platform::err::Success; ++index) {
        const platform::ScopedRegKey user = OpenRegKey(system, platform::kUsers, name, platform::RegAccess::AllAccess);
        if (!user) continue;
        platform::ScopedRegKey shellFolders =
            OpenRegKey(system, user.Get(), product::kShellFoldersKey, platform::RegAccess::AllAccess);
        if (shellFolders) SweepShortcuts(system, std::move(shellFolders), product::kCurrentUserFolders);
    }
}

}  // namespace

bool MayUninstallFolder(platform::System& system, const std::string& folder) {
    if (!product::path::IsAbsolutePath(system.codePage, folder)) return false;
    const std::string registered = product::FindPreviousInstallFolder(system);
    if (!registered.empty()) return product::SamePlace(system, registered, folder);
    return WrittenByAnInstallation(system, folder);
}

void UninstallFolder(platform::System& system, const std::string& givenFolder, product::DeferredDeletions waiting) {
    if (!MayUninstallFolder(system, givenFolder)) return;
    // The folder in its full form, with its trailing backslash: what was
    // decided on is what is removed.
    const std::string folder =
        product::path::Join(system.codePage, product::path::FullPath(system.codePage, givenFolder, ""), "");
    const std::string oldLog = product::path::Join(system.codePage, folder, product::kOldInstallLogName);
    const std::string log = product::path::Join(system.codePage, folder, product::kInstallLogName);

    // 1-2. Registry and associations.
    CleanRegistry(system);
    RestoreImageAssociations(system);
    // 3. Shortcuts and the folders made for them.
    product::RemoveLoggedLinks(system, oldLog);
    product::RemoveLoggedLinks(system, log);
    // 4-5. Files and manifest folders, then the log itself.
    product::DeferredDeletions deferred = std::move(waiting);
    product::RemoveLoggedFiles(system, oldLog, folder, std::nullopt, &deferred);
    product::RemoveLoggedFiles(system, log, folder, std::nullopt, &deferred);
    (void)product::DeleteMatchingFiles(system, product::kInstallLogName, folder, &deferred);
    // 6. The folder.
    RemoveInstallFolder(system, folder, deferred);
    // 7-8. The standard shortcut names of all users and of every loaded user.
    SweepAllUsersShortcuts(system);
    SweepLoadedUsersShortcuts(system);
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
