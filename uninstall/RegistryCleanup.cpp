#include "uninstall/RegistryCleanup.h"

#include <cstdint>

#include "product/Product.h"

namespace uninstall {

namespace {

constexpr const char* kMakerKey = "SOFTWARE\\Orvane";
constexpr const char* kDocumentTypeKey = "LM6.Document";

// The entries below HKEY_LOCAL_MACHINE that are deleted without what may be
// below them: an entry that has subkeys stays.
constexpr const char* kRegistrationEntries[] = {product::kUninstallKey, product::kAppPathsKey};

// The name of the subkey at that index; false once the enumeration fails.
bool SubkeyAt(platform::System& system, platform::RegKey key, std::uint32_t index, std::string& name) {
    return system.registry.EnumKey(key, index, kKeyNameBuffer, name) == platform::err::Success;
}

// A key opened itself: the keys on the way are opened as Windows opens
// them (the system's own links, such as the keys that a 64-bit Windows
// shares between its two views, are followed), the last name without
// following it, so that a link there is found before anything below or
// behind it is touched. `key` is empty when the key is missing or refused;
// `link` tells that it is a link.
struct KeyItself {
    platform::ScopedRegKey key;
    bool link = false;
};

bool IsLink(platform::System& system, platform::RegKey key) {
    platform::RegValue value;
    const long read = system.registry.QueryValue(key, platform::kLinkValueName, kUninstallLinkBuffer, value);
    return (read == platform::err::Success || read == platform::err::MoreData) && value.type == platform::RegType::Link;
}

KeyItself OpenKeyItself(platform::System& system, platform::RegKey parent, const std::string& path) {
    KeyItself opened{platform::ScopedRegKey(system.registry, platform::RegKey{}), false};
    // Key names are ASCII: the last backslash splits off the last name.
    const std::size_t split = path.rfind('\\');
    platform::RegKey holder = parent;  // the caller's, never closed here
    platform::ScopedRegKey way(system.registry, platform::RegKey{});
    if (split != std::string::npos) {
        way = OpenRegKey(system, parent, path.substr(0, split), platform::RegAccess::AllAccess);
        if (!way) return opened;
        holder = way.Get();
    }
    platform::RegKey key;
    const std::string name = split == std::string::npos ? path : path.substr(split + 1);
    if (system.registry.OpenKeyItself(holder, name, key) != platform::err::Success) return opened;
    opened.key = platform::ScopedRegKey(system.registry, key);
    opened.link = IsLink(system, key);
    return opened;
}

bool DeleteOpened(platform::System& system, const KeyItself& key) {
    return system.registry.DeleteOpenedKey(key.key.Get()) == platform::err::Success;
}

// The settings key and the maker key of one user (or of the machine).
void CleanProductKeys(platform::System& system, platform::RegKey root) {
    DeleteKeyTree(system, root, product::kProductKey);
    DeleteKeyIfNoSubkeys(system, root, kMakerKey);
}

// Every hive loaded below HKEY_USERS, the current user's among them; the
// index advances for every name, whether or not its key could be opened.
void CleanLoadedUsers(platform::System& system) {
    std::string name;
    for (std::uint32_t index = 0; SubkeyAt(system, platform::kUsers, index, name); ++index) {
        // A user's key that is a link leads to another user's: it is not one to clean.
        const KeyItself user = OpenKeyItself(system, platform::kUsers, name);
        if (user.key && !user.link) CleanProductKeys(system, user.key.Get());
    }
}

// Deletes the entry itself, or the link that stands in its place; an entry
// with subkeys stays.
void DeleteRegistrationEntry(platform::System& system, const std::string& entry) {
    const KeyItself key = OpenKeyItself(system, platform::kLocalMachine, entry);
    if (key.key) (void)DeleteOpened(system, key);
}

}  // namespace

platform::ScopedRegKey OpenRegKey(platform::System& system, platform::RegKey parent, const std::string& subKey,
                                  platform::RegAccess access) {
    platform::RegKey opened;
    if (system.registry.OpenKey(parent, subKey, access, opened) != platform::err::Success) opened = {};
    return platform::ScopedRegKey(system.registry, opened);
}

bool DeleteKeyTree(platform::System& system, platform::RegKey parent, const std::string& subKey) {
    const KeyItself key = OpenKeyItself(system, parent, subKey);
    if (!key.key) return false;
    // A link goes as a link: its target and the target's subkeys stay.
    if (!key.link) {
        std::string child;
        for (std::uint32_t index = 0; SubkeyAt(system, key.key.Get(), index, child);) {
            ++index;
            // The remaining children move up one place when this one goes.
            if (DeleteKeyTree(system, key.key.Get(), child)) --index;
        }
    }
    return DeleteOpened(system, key);
}

void DeleteKeyIfNoSubkeys(platform::System& system, platform::RegKey parent, const std::string& subKey) {
    const KeyItself key = OpenKeyItself(system, parent, subKey);
    if (!key.key) return;
    std::string child;
    if (key.link || !SubkeyAt(system, key.key.Get(), 0, child)) (void)DeleteOpened(system, key);
}

void CleanRegistry(platform::System& system) {
    DeleteKeyTree(system, platform::kLocalMachine, product::kProductKey);
    DeleteKeyTree(system, platform::kCurrentUser, product::kProductKey);
    DeleteKeyIfNoSubkeys(system, platform::kLocalMachine, kMakerKey);
    DeleteKeyIfNoSubkeys(system, platform::kCurrentUser, kMakerKey);
    CleanLoadedUsers(system);
    DeleteKeyTree(system, platform::kClassesRoot, kDocumentTypeKey);
    for (const char* entry : kRegistrationEntries) DeleteRegistrationEntry(system, entry);
}

}  // namespace uninstall
