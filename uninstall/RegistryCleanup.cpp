#include "uninstall/RegistryCleanup.h"

#include <cstdint>

#include "app/Product.h"

namespace uninstall {

namespace {

constexpr const char* kMakerKey = "SOFTWARE\\Orvane";
constexpr const char* kDocumentTypeKey = "LM6.Document";

// The entries below HKEY_LOCAL_MACHINE that are deleted without what may be
// below them: an entry that has subkeys stays.
constexpr const char* kRegistrationEntries[] = {app::kUninstallKey, app::kAppPathsKey};

// The name of the subkey at that index; false once the enumeration fails.
bool SubkeyAt(platform::System& system, platform::RegKey key, std::uint32_t index, std::string& name) {
    return system.registry.EnumKey(key, index, kKeyNameBuffer, name) == platform::err::Success;
}

// The settings key and the maker key of one user (or of the machine).
void CleanProductKeys(platform::System& system, platform::RegKey root) {
    DeleteKeyTree(system, root, app::kProductKey);
    DeleteKeyIfNoSubkeys(system, root, kMakerKey);
}

// Every hive loaded below HKEY_USERS, the current user's among them; the
// index advances for every name, whether or not its key could be opened.
void CleanLoadedUsers(platform::System& system) {
    std::string name;
    for (std::uint32_t index = 0; SubkeyAt(system, platform::kUsers, index, name); ++index) {
        platform::RegKey user = 0;
        if (system.registry.OpenKey(platform::kUsers, name, platform::RegAccess::AllAccess, user) !=
            platform::err::Success)
            continue;
        CleanProductKeys(system, user);
        system.registry.CloseKey(user);
    }
}

// Opens the entry's parent and deletes the entry from it (keys names are
// ASCII, so the last backslash splits the path).
void DeleteRegistrationEntry(platform::System& system, const std::string& entry) {
    const std::size_t split = entry.rfind('\\');
    platform::RegKey parent = 0;
    if (system.registry.OpenKey(platform::kLocalMachine, entry.substr(0, split), platform::RegAccess::AllAccess,
                                parent) != platform::err::Success)
        return;
    (void)system.registry.DeleteKey(parent, entry.substr(split + 1));
    system.registry.CloseKey(parent);
}

}  // namespace

bool DeleteKeyTree(platform::System& system, platform::RegKey parent, const std::string& subKey) {
    platform::RegKey key = 0;
    if (system.registry.OpenKey(parent, subKey, platform::RegAccess::AllAccess, key) == platform::err::Success) {
        std::string child;
        for (std::uint32_t index = 0; SubkeyAt(system, key, index, child);) {
            ++index;
            // The remaining children move up one place when this one goes.
            if (DeleteKeyTree(system, key, child)) --index;
        }
        system.registry.CloseKey(key);
    }
    return system.registry.DeleteKey(parent, subKey) == platform::err::Success;
}

void DeleteKeyIfNoSubkeys(platform::System& system, platform::RegKey parent, const std::string& subKey) {
    platform::RegKey key = 0;
    if (system.registry.OpenKey(parent, subKey, platform::RegAccess::AllAccess, key) != platform::err::Success)
        return;
    std::string child;
    const bool hasSubkeys = SubkeyAt(system, key, 0, child);
    system.registry.CloseKey(key);
    if (!hasSubkeys) (void)system.registry.DeleteKey(parent, subKey);
}

void CleanRegistry(platform::System& system) {
    DeleteKeyTree(system, platform::kLocalMachine, app::kProductKey);
    DeleteKeyTree(system, platform::kCurrentUser, app::kProductKey);
    DeleteKeyIfNoSubkeys(system, platform::kLocalMachine, kMakerKey);
    DeleteKeyIfNoSubkeys(system, platform::kCurrentUser, kMakerKey);
    CleanLoadedUsers(system);
    DeleteKeyTree(system, platform::kClassesRoot, kDocumentTypeKey);
    for (const char* entry : kRegistrationEntries) DeleteRegistrationEntry(system, entry);
}

}  // namespace uninstall
