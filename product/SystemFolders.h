#pragma once
// Folders that belong to the system or to every user, which no installation
// may take as its own: its uninstallation deletes files by name and by
// wildcard in the installation folder, and its files would lie among the
// system's or a user's own. A drive root (or a share's root), the Windows
// folder and every folder below it, the Program Files folders themselves
// (both views on 64-bit Windows), the folder of the users' profiles and each
// profile's own folder. Decided with the one same-place answer, so that any
// spelling of such a folder (an 8.3 name, "/", "." parts, letter case) is
// refused too.

#include <string>
#include <string_view>
#include <vector>

#include "platform/System.h"

namespace product {

// Where the system keeps the Program Files folders.
inline constexpr const char* kProgramFilesValues[] = {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir"};
inline constexpr const char* kProgramFilesVariables[] = {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"};
// Where the system keeps its users' profiles: the list of profiles, its
// values that name shared profile folders, each profile's folder, and the
// variables that name them.
inline constexpr const char* kProfileListKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
inline constexpr const char* kProfileListValues[] = {"ProfilesDirectory", "AllUsersProfile", "DefaultUserProfile",
                                                     "Default", "Public", "ProgramData"};
inline constexpr const char* kProfileImageValue = "ProfileImagePath";
inline constexpr const char* kProfileVariables[] = {"USERPROFILE", "ALLUSERSPROFILE", "PUBLIC", "ProgramData"};

// The text with each "%NAME%" replaced by the environment variable NAME; a
// name that is not set stays as it is written.
[[nodiscard]] std::string ExpandVariables(platform::System& system, std::string_view text);

// A folder that the list of profiles names, its variables expanded: a value
// of the list itself, or, with a profile's key name (its security
// identifier), a value of that profile's key. Empty when it names none.
[[nodiscard]] std::string ProfileListFolder(platform::System& system, std::string_view value,
                                            std::string_view profile = {});

// The Program Files and profile folders that this machine names, as
// written (expanded); the Windows folder is apart, since the folders below
// it count too.
[[nodiscard]] std::vector<std::string> ProtectedFolders(platform::System& system);

// True when the folder is one that no installation may take as its own (see above).
[[nodiscard]] bool IsSystemFolder(platform::System& system, std::string_view folder);

}  // namespace product
