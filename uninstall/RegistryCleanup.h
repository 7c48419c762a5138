#pragma once
// The registry clean-up of an uninstallation: the product's settings for the
// machine, the current user and every user whose hive is loaded, the maker
// key where nothing else is left under it, the document type, the uninstall
// entry and the application path. Nothing is reported: a key that is
// missing or refuses deletion is passed over.

#include <cstddef>
#include <string>

#include "platform/System.h"

namespace uninstall {

// Subkey names are enumerated into buffers of this size.
inline constexpr std::size_t kKeyNameBuffer = 512;
// A link's target is read into a buffer of this size, only to learn its type.
inline constexpr std::size_t kUninstallLinkBuffer = 512;

// Opens the subkey with that access; an empty owner when it cannot be opened.
[[nodiscard]] platform::ScopedRegKey OpenRegKey(platform::System& system, platform::RegKey parent,
                                                const std::string& subKey, platform::RegAccess access);

// Deletes the subkey and everything below it, depth first. A child that
// cannot be deleted is passed over and keeps its ancestors. A registry
// link at the subkey or anywhere below it is deleted as a link, never its
// target (the keys on the way to the subkey are opened as Windows opens
// them). True when the subkey itself was deleted.
bool DeleteKeyTree(platform::System& system, platform::RegKey parent, const std::string& subKey);

// Deletes the subkey, values and all, only when it has no subkeys; a
// subkey that is a link goes as a link.
void DeleteKeyIfNoSubkeys(platform::System& system, platform::RegKey parent, const std::string& subKey);

// Removes the product's registry keys, in this order: settings of the
// machine and the current user, their maker keys when empty of subkeys, the
// same for every user loaded below HKEY_USERS, the document type, the
// uninstall entry and the application path (the last two only when they
// have no subkeys).
void CleanRegistry(platform::System& system);

}  // namespace uninstall
