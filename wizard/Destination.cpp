#include "wizard/Destination.h"

#include <algorithm>

#include "platform/Text.h"
#include "product/InstallLog.h"
#include "product/Paths.h"
#include "product/Place.h"
#include "product/Product.h"
#include "product/SystemFolders.h"
#include "res/ResourceIds.h"

namespace wizard {

namespace text = platform::text;

namespace {

// The executables of the old versions 4 and 5, beside which this one may not go.
constexpr const char* kOldVersionExecutables[] = {"LumApp.exe", "LumApp5.exe"};

bool IsFolder(platform::System& system, const std::string& path) {
    const auto attributes = system.files.GetFileAttributes(path);
    return attributes && (*attributes & platform::attr::Directory) != 0;
}

bool Holds(platform::System& system, const std::string& folder, const std::string& name) {
    return system.files.Exists(product::path::Join(system.codePage, folder, name));
}

// "E:" or "E:\".
bool IsDriveRoot(const std::string& path) {
    return (path.size() == 2 || (path.size() == 3 && path[2] == '\\')) && path[1] == ':';
}

bool HoldsOldVersion(platform::System& system, const std::string& folder) {
    for (const char* executable : kOldVersionExecutables) {
        if (Holds(system, folder, executable)) return true;
    }
    return false;
}

bool NeedsProductFolder(platform::System& system, const std::string& folder) {
    if (IsDriveRoot(folder)) return true;
    return !Holds(system, folder, product::kProductExecutable) && CountFolderEntries(system, folder) != 0;
}

// Calls visit with every entry of the folder but "." and "..".
template <typename Visit>
void ForEachEntry(platform::System& system, const std::string& folder, Visit visit) {
    platform::FindData found;
    const platform::FindHandle search = system.files.FindFirst(product::path::Join(system.codePage, folder, "*"), found);
    if (search == 0) return;
    do {
        if (found.name != "." && found.name != "..") visit(found);
    } while (system.files.FindNext(search, found));
    system.files.FindClose(search);
}

// Calls visit with the name of every subfolder of the folder.
template <typename Visit>
void ForEachSubfolder(platform::System& system, const std::string& folder, Visit visit) {
    ForEachEntry(system, folder, [&](const platform::FindData& found) {
        if ((found.attributes & platform::attr::Directory) != 0) visit(found.name);
    });
}

}  // namespace

std::size_t CountFolderEntries(platform::System& system, const std::string& folder) {
    std::size_t count = 0;
    ForEachEntry(system, folder, [&count](const platform::FindData&) { ++count; });
    return count;
}

bool DestinationHoldsPreviousCopy(platform::System& system, const product::SetupState& state) {
    return !state.freshInstall && Holds(system, state.installDir, product::kProductExecutable);
}

BrowsedFolder DecideBrowsedFolder(platform::System& system, const std::string& chosen) {
    if (!IsFolder(system, chosen)) return {FolderChoice::Invalid, {}};
    if (HoldsOldVersion(system, chosen)) return {FolderChoice::OldVersion, {}};
    std::string folder = chosen;
    if (NeedsProductFolder(system, folder)) folder = product::path::Join(system.codePage, folder, product::kProductFolderName);
    if (!product::InstallLogFitsIn(system.codePage, folder)) return {FolderChoice::Invalid, {}};
    if (product::IsSystemFolder(system, folder)) return {FolderChoice::SystemFolder, {}};
    return {FolderChoice::Take, folder};
}

std::string NearestExistingFolder(platform::System& system, const std::string& destination) {
    for (std::string folder = destination; !folder.empty(); folder = product::path::ParentFolder(system.codePage, folder)) {
        if (IsFolder(system, folder)) return folder;
        // "C:" as a parent stands for the drive's root.
        if (folder.size() == 2 && folder[1] == ':') return IsFolder(system, folder + "\\") ? folder + "\\" : std::string();
    }
    return {};
}

bool KeepsDestination(platform::System& system, const std::string& destination, const std::string& openedAt,
                      const std::string& chosen) {
    return !openedAt.empty() && !product::SamePlace(system, openedAt, destination) &&
           product::SamePlace(system, openedAt, chosen);
}

std::uint32_t FolderChoiceMessage(FolderChoice choice) {
    switch (choice) {
        case FolderChoice::Take: return 0;
        case FolderChoice::OldVersion: return IDS_OLD_VERSION_FOLDER;
        case FolderChoice::Invalid:
        case FolderChoice::SystemFolder: return IDS_INVALID_FOLDER;
    }
    return IDS_INVALID_FOLDER;
}

std::string ForDisplay(platform::CodePage& codePage, const std::string& text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = text::CharLength(codePage, text, at);
        if (length == 1 && text[at] == '&') shown += '&';
        shown.append(text, at, length);
        at += length;
    }
    return shown;
}

void NewFolderWatch::Selected(platform::System& system, const std::string& folder) {
    const std::string key = product::PlaceOf(system, folder).canonical;
    if (seen_.contains(key)) return;
    Seen& seen = seen_[key];
    seen.folder = folder;
    ForEachSubfolder(system, folder, [&](const std::string& name) {
        seen.subfolders.push_back(text::ToLower(system.codePage, name));
    });
}

std::vector<std::string> NewFolderWatch::FoldersMadeWhileOpen(platform::System& system) const {
    std::vector<std::string> made;
    for (const auto& entry : seen_) {
        const auto& seen = entry.second;  // a name of its own, so that the lambda below may capture it
        ForEachSubfolder(system, seen.folder, [&](const std::string& name) {
            const std::string lower = text::ToLower(system.codePage, name);
            if (std::find(seen.subfolders.begin(), seen.subfolders.end(), lower) == seen.subfolders.end()) {
                made.push_back(product::path::Join(system.codePage, seen.folder, name));
            }
        });
    }
    std::sort(made.begin(), made.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return made;
}

bool NewFolderWatch::MadeWhileOpen(platform::System& system, const std::string& folder) const {
    const std::vector<std::string> made = FoldersMadeWhileOpen(system);
    return std::any_of(made.begin(), made.end(), [&](const std::string& candidate) {
        return product::SamePlace(system, candidate, folder);
    });
}

}  // namespace wizard
