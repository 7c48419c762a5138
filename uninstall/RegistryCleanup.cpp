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
        const platform::ScopedRegKey user = OpenRegKey(system, platform::kUsers, name, platform::RegAccess::AllAccess);
        if (user) CleanProductKeys(system, user.Get());
    }
}

// Opens the entry's parent and deletes the entry from it (key names are
// ASCII, so the last backslash splits the path).
void DeleteRegistrationEntry(platform::System& system, const std::string& entry) {
    const std::size_t split = entry.rfind('\\');
    const platform::ScopedRegKey parent =
        OpenRegKey(system, platform::kLocalMachine, entry.substr(0, split), platform::RegAccess::AllAccess);
    if (parent) (void)system.registry.DeleteKey(parent.Get(), entry.substr(split + 1));
}

}  // namespace

platform::ScopedRegKey OpenRegKey(platform::System& system, platform::RegKey parent, const std::string& subKey,
                                  platform::RegAccess access) {
    platform::RegKey opened;
    if (system.registry.OpenKey(parent, subKey, access, opened) != platform::err::Success) opened = {};
    return platform::ScopedRegKey(system.registry, opened);
}

bool DeleteKeyTree(platform::System& system, platform::RegKey parent, const std::string& subKey) {
    if (const platform::ScopedRegKey key = OpenRegKey(system, parent, subKey, platform::RegAccess::AllAccess)) {
        std::string child;
        for (std::uint32_t index = 0; SubkeyAt(system, key.Get(), index, child);) {
            ++index;
            // The remaining children move up one place when this one goes.
            if (DeleteKeyTree(system, key.Get(), child)) --index;
        }
    }
    return system.registry.DeleteKey(parent, subKey) == platform::err::Success;
}

void DeleteKeyIfNoSubkeys(platform::System& system, platform::RegKey parent, const std::string& subKey) {
    bool hasSubkeys = false;
    {
        const platform::ScopedRegKey key = OpenRegKey(system, parent, subKey, platform::RegAccess::AllAccess);
        if (!key) return;
        std::string child;
        hasSubkeys = SubkeyAt(system, key.Get(), 0, child);
    }
    if (!hasSubkeys) (void)system.registry.DeleteKey(parent, subKey);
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
