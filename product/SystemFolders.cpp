/*
 * Decides whether a folder is one that no installation may take, comparing its place from PlaceOf
 * with each candidate's through SamePlace. The candidates come from the registry and the
 * environment: the Program Files values and variables, the shared folders of the profile list,
 * each profile's own folder and the profile variables, all expanded. A drive or share root is
 * recognised from its text alone, and the Windows folder by walking up through the folder's own
 * parents.
 */
#include "product/SystemFolders.h"

#include <algorithm>

#include "platform/Errors.h"
#include "product/Paths.h"
#include "product/Place.h"
#include "product/Product.h"
#include "product/Registration.h"

namespace product {

namespace {

// The buffer for the name of one profile's key (a security identifier).
constexpr std::size_t kProfileKeyNameBuffer = 256;

// Missing registry values and unset variables read as empty text, and this drops them.
void AddIfNamed(std::vector<std::string>& folders, std::string folder) {
    if (!folder.empty()) folders.push_back(std::move(folder));
}

// The shared values come first; after them, every subkey of the profile list adds the folder named
// in its ProfileImagePath. When the list cannot be opened, only the shared folders are added.
void AddProfileFolders(platform::System& system, std::vector<std::string>& folders) {
    for (const char* value : kProfileListValues) AddIfNamed(folders, ProfileListFolder(system, value));
    platform::RegKey opened = 0;
    if (system.registry.OpenKey(platform::kLocalMachine, kProfileListKey, platform::RegAccess::Read, opened) !=
        platform::err::Success)
        return;
    const platform::ScopedRegKey list(system.registry, opened);
    std::string name;
    // The loop stops at the first result other than success, which is either the end of the
    // subkeys or an error.
    for (std::uint32_t index = 0;
         system.registry.EnumKey(list.Get(), index, kProfileKeyNameBuffer, name) == platform::err::Success; ++index) {
        AddIfNamed(folders, ProfileListFolder(system, kProfileImageValue, name));
    }
}

// A drive's root ("c:\", or "c:" as a parent folder ends) or a share's
// ("\\server\share", or the server alone).
bool IsRoot(std::string_view full) {
    if ((full.size() == 2 || full.size() == 3) && full[1] == ':') return true;
    if (full.size() < 2 || full.substr(0, 2) != "\\\\") return false;
    // For example, "\\server\share\" becomes "\\server\share": no backslash follows the share's,
    // so it is a root. "\\server\share\dir" has one more and is not.
    if (full.size() > 2 && full.back() == '\\') full.remove_suffix(1);  // a share's full root ends in one
    const std::size_t share = full.find('\\', 2);
    return share == std::string_view::npos || full.find('\\', share + 1) == std::string_view::npos;
}

}  // namespace

std::string ExpandVariables(platform::System& system, std::string_view text) {
    std::string expanded;
    std::size_t at = 0;
    // For example, "a%X%b" becomes "a1b" when X is "1". When X is not set, it passes through the
    // else branch, and the final append keeps "%b", giving "a%X%b".
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) break;
        const std::optional<std::string> value = system.env.GetEnv(std::string(text.substr(open + 1, close - open - 1)));
        expanded.append(text.substr(at, open - at));
        if (value) {
            expanded += *value;
            at = close + 1;
        } else {
            // Not set: the first "%" stays, and the second may open the next name.
            expanded += '%';
            expanded.append(text.substr(open + 1, close - open - 1));
            at = close;
        }
    }
    // Once a name closes the text, at equals its size, and the leftover text is empty.
    expanded.append(text.substr(std::min(at, text.size())));
    return expanded;
}

std::string ProfileListFolder(platform::System& system, std::string_view value, std::string_view profile) {
    std::string key = kProfileListKey;
    if (!profile.empty()) key.append("\\").append(profile);
    return ExpandVariables(system, ReadRegString(system, platform::kLocalMachine, key, std::string(value)));
}

std::vector<std::string> ProtectedFolders(platform::System& system) {
    std::vector<std::string> folders;
    AddIfNamed(folders, GetProgramFilesFolder(system));
    for (const char* value : kProgramFilesValues)
        AddIfNamed(folders, ReadRegString(system, platform::kLocalMachine, kCurrentVersionKey, value));
    for (const char* variable : kProgramFilesVariables) AddIfNamed(folders, system.env.GetEnv(variable).value_or(""));
    AddProfileFolders(system, folders);
    for (const char* variable : kProfileVariables) AddIfNamed(folders, system.env.GetEnv(variable).value_or(""));
    return folders;
}

bool IsSystemFolder(platform::System& system, std::string_view folder) {
    const Place place = PlaceOf(system, folder);
    // A folder that has no canonical place is not refused here.
    if (place.canonical.empty()) return false;
    if (IsRoot(place.canonical)) return true;

    // The Windows folder, and every folder below it under any spelling: each
    // of the folder's parents is compared with it in turn.
    const std::string windows = system.files.GetWindowsDirectory();
    if (!windows.empty()) {
        const Place windowsPlace = PlaceOf(system, windows);
        // Walks from the full path up toward the root, stopping before the root itself. A spelling
        // that differs from the Windows folder still matches it through its place.
        for (std::string up = path::FullPath(system.codePage, folder, system.files.GetCurrentDirectory());
             !up.empty() && !IsRoot(up); up = path::ParentFolder(system.codePage, up)) {
            if (SamePlace(PlaceOf(system, up), windowsPlace)) return true;
        }
    }

    // Each folder is compared by place, so an 8.3 name, a different letter case or a "." part of
    // any of them matches too.
    const std::vector<std::string> folders = ProtectedFolders(system);
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& other) { return SamePlace(place, PlaceOf(system, other)); });
}

}  // namespace product
