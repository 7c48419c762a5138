// The registry clean-up on the simulated registry: whole trees, keys that
// refuse deletion, the maker key, loaded and unloaded users and the
// registration entries.
#include "uninstall/RegistryCleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/Machine.h"

namespace {

using platform::kClassesRoot;
using platform::kCurrentUser;
using platform::kLocalMachine;
using platform::kUsers;

// The settings key sits directly below the maker key, so removing the settings can leave the maker
// key with no subkeys.
constexpr const char* kSettings = "SOFTWARE\\Orvane\\Lumetra 6";
constexpr const char* kMaker = "SOFTWARE\\Orvane";
constexpr const char* kUninstallEntry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra 6";
constexpr const char* kAppPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumApp6.exe";

class RegistryCleanupTest : public ::testing::Test {
protected:
    sim::Machine machine;
    platform::System& system = machine.System();
    // Tests arrange and inspect the simulated registry directly through `registry`, while the code
    // under test sees it only through `system`.
    sim::SimRegistry& registry = machine.registry;

    // Builds a tree up to four levels deep below `below`, with values both at its top and on its
    // leaves. This forces any deletion to clear children before their parents. `below` defaults to
    // the settings key, but a user hive can place the tree under its SID.
    void AddSettings(platform::RegKey root, const std::string& below = kSettings) {
        registry.SetString(root, below, "Path", "C:\\Program Files\\Lumetra 6");
        registry.SetString(root, below + "\\Recent\\Files\\Deep\\Deeper", "1", "a.lum");
        registry.SetString(root, below + "\\Recent\\Folders", "1", "C:\\pictures");
        registry.SetString(root, below + "\\Toolbar", "Visible", "1");
    }
};

// The maker key goes even though it holds a value of its own, because its only subkey was the
// product's; SOFTWARE itself must stay.
TEST_F(RegistryCleanupTest, ANestedSettingsTreeGoesForMachineAndUserAndTheEmptyMakerKeyWithIt) {
    for (platform::RegKey root : {kLocalMachine, kCurrentUser}) {
        AddSettings(root);
        registry.SetString(root, kMaker, "Customer", "values do not keep the maker key");
    }
    uninstall::CleanRegistry(system);
    for (platform::RegKey root : {kLocalMachine, kCurrentUser}) {
        EXPECT_FALSE(registry.KeyExists(root, kMaker)) << registry.Dump();
        EXPECT_TRUE(registry.KeyExists(root, "SOFTWARE"));
    }
    // Every key opened during the recursive deletion must be closed again.
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

// One key is made to refuse full access inside the tree. Its siblings (Folders, Toolbar) go, but
// it and every ancestor stay, since none of them ends up empty.
TEST_F(RegistryCleanupTest, AnUndeletableDeepKeyStaysWithItsAncestorsWhileItsSiblingsGo) {
    AddSettings(kLocalMachine);
    const std::string locked = std::string(kSettings) + "\\Recent\\Files\\Deep";
    ASSERT_TRUE(registry.DenyFullAccess(kLocalMachine, locked));

    // The result is false because part of the tree could not be removed.
    EXPECT_FALSE(uninstall::DeleteKeyTree(system, kLocalMachine, kSettings));

    // The locked key cannot be opened for full access, so its own child stays too.
    EXPECT_TRUE(registry.KeyExists(kLocalMachine, locked + "\\Deeper"));
    // Toolbar went, so only Recent remains under the settings key.
    EXPECT_EQ(registry.SubkeyNames(kLocalMachine, kSettings), std::vector<std::string>{"Recent"});
    // Folders went; Files stays because the locked key is below it.
    EXPECT_EQ(registry.SubkeyNames(kLocalMachine, std::string(kSettings) + "\\Recent"),
              std::vector<std::string>{"Files"});
    // Values of the keys that stay are gone only where the key went.
    EXPECT_TRUE(registry.GetString(kLocalMachine, kSettings, "Path").has_value());
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

// A second product under the maker key keeps the maker key alive while this product's settings
// still go.
TEST_F(RegistryCleanupTest, TheMakerKeyStaysWhenAnotherProductOfTheMakerIsUnderIt) {
    AddSettings(kLocalMachine);
    registry.SetString(kLocalMachine, std::string(kMaker) + "\\Lumetra Viewer", "Path", "C:\\Viewer");
    uninstall::CleanRegistry(system);
    EXPECT_FALSE(registry.KeyExists(kLocalMachine, kSettings));
    EXPECT_TRUE(registry.KeyExists(kLocalMachine, std::string(kMaker) + "\\Lumetra Viewer"));
}

// Three hives under HKEY_USERS show three outcomes. 1000 refuses full access and keeps its
// settings. 1001 is unloaded during the clean-up and is not reached. 1002 is cleaned down to its
// maker key.
TEST_F(RegistryCleanupTest, LoadedUsersLoseTheirSettingsAndAnUnloadedUserKeepsThem) {
    registry.LoadUserHive("S-1-5-21-1000");
    registry.LoadUserHive("S-1-5-21-1001");
    registry.LoadUserHive("S-1-5-21-1002");
    for (const char* sid : {"S-1-5-21-1000", "S-1-5-21-1001", "S-1-5-21-1002"})
        AddSettings(kUsers, std::string(sid) + "\\" + kSettings);
    // The hive is unloaded before the clean-up runs, so the clean-up's enumeration of HKEY_USERS
    // does not list it.
    ASSERT_TRUE(registry.UnloadUserHive("S-1-5-21-1001"));
    // A user whose key refuses full access is passed over; the index still advances.
    ASSERT_TRUE(registry.DenyFullAccess(kUsers, "S-1-5-21-1000"));

    uninstall::CleanRegistry(system);

    EXPECT_TRUE(registry.KeyExists(kUsers, std::string("S-1-5-21-1000\\") + kSettings));
    EXPECT_FALSE(registry.KeyExists(kUsers, std::string("S-1-5-21-1002\\") + kMaker)) << registry.Dump();
    // Reloading the hive afterwards shows that its settings survived in the unloaded hive.
    registry.LoadUserHive("S-1-5-21-1001");
    EXPECT_TRUE(registry.KeyExists(kUsers, std::string("S-1-5-21-1001\\") + kSettings));
}

// The document class key goes with its whole shell\\open\\command subtree. The application path
// key goes only when it has no subkeys. The missing uninstall entry does not stop the remaining
// deletions.
TEST_F(RegistryCleanupTest, RegistrationEntriesGoOnlyWithoutSubkeysAndAMissingOneStopsNothing) {
    AddSettings(kLocalMachine);
    registry.SetString(kClassesRoot, "LM6.Document\\shell\\open\\command", "", "LumApp6.exe \"%1\"");
    registry.SetString(kLocalMachine, kAppPath, "", "C:\\Program Files\\Lumetra 6\\LumApp6.exe");
    // An empty subkey is enough to keep the application path key.
    registry.AddKey(kLocalMachine, std::string(kAppPath) + "\\SupportedTypes");
    // The uninstall entry is missing.

    uninstall::CleanRegistry(system);

    EXPECT_FALSE(registry.KeyExists(kLocalMachine, kSettings));
    EXPECT_FALSE(registry.KeyExists(kClassesRoot, "LM6.Document"));
    EXPECT_TRUE(registry.KeyExists(kLocalMachine, kAppPath));  // not deleted recursively

    // The second pass adds the uninstall entry, which must now go. Locking the application path's
    // subkey keeps that subkey, so its parent stays too.
    registry.SetString(kLocalMachine, kUninstallEntry, "DisplayName", "Lumetra 6");
    registry.SetString(kLocalMachine, std::string(kAppPath) + "\\SupportedTypes", ".png", "");
    ASSERT_TRUE(registry.DenyFullAccess(kLocalMachine, std::string(kAppPath) + "\\SupportedTypes"));
    uninstall::CleanRegistry(system);
    EXPECT_FALSE(registry.KeyExists(kLocalMachine, kUninstallEntry));
    EXPECT_TRUE(registry.KeyExists(kLocalMachine, kAppPath));
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

// Each of the product's keys made a registry link to another vendor's key
// (the machine's, or the current user's through HKEY_USERS): only the link
// goes; the other key, its values and its subkeys all stay.
TEST_F(RegistryCleanupTest, AKeyThatIsARegistryLinkGoesAsALinkAndItsTargetStays) {
    // The current user's SID is read from a separate default machine; each case's own machine must
    // report the same SID for the "\\Registry\\User" targets to resolve.
    const std::string user = std::string("\\Registry\\User\\") + sim::Machine().registry.CurrentUserSid();
    struct Case {
        const char* name;
        platform::RegKey root;
        std::string link;
        std::string target;         // the link's target
        platform::RegKey otherRoot;  // the same target, for the test to look at
        std::string other;
    } cases[] = {
        {"machine settings", kLocalMachine, kSettings, "\\Registry\\Machine\\SOFTWARE\\Vendor\\App", kLocalMachine,
         "SOFTWARE\\Vendor\\App"},
        {"user settings", kCurrentUser, kSettings, user + "\\SOFTWARE\\Vendor\\App", kCurrentUser, "SOFTWARE\\Vendor\\App"},
        {"user maker key", kCurrentUser, kMaker, user + "\\SOFTWARE\\Vendor", kCurrentUser, "SOFTWARE\\Vendor"},
        {"loaded user settings", kUsers, std::string("S-1-5-21-1001\\") + kSettings,
         "\\Registry\\Machine\\SOFTWARE\\Vendor\\App", kLocalMachine, "SOFTWARE\\Vendor\\App"},
        {"uninstall entry", kLocalMachine, kUninstallEntry, "\\Registry\\Machine\\SOFTWARE\\Vendor\\App", kLocalMachine,
         "SOFTWARE\\Vendor\\App"},
        {"application path", kLocalMachine, kAppPath, "\\Registry\\Machine\\SOFTWARE\\Vendor", kLocalMachine,
         "SOFTWARE\\Vendor"},
    };
    // Each case runs on its own machine with hive 1001 loaded, so the HKEY_USERS case has a place
    // to put its link.
    for (const Case& c : cases) {
        sim::Machine m;
        sim::SimRegistry& reg = m.registry;
        reg.LoadUserHive("S-1-5-21-1001");
        // The target gets a value and a two-level subtree, so a clean-up that followed the link
        // instead of removing it would visibly delete them.
        reg.SetString(c.otherRoot, c.other, "Owner", "another vendor");
        reg.SetString(c.otherRoot, c.other + "\\Settings\\Deep", "Size", "12");
        ASSERT_TRUE(reg.AddLink(c.root, c.link, c.target)) << c.name;
        // Opening the link for reading must reach the target; this proves the link works before
        // the clean-up runs.
        const platform::ScopedRegKey reached = uninstall::OpenRegKey(m.System(), c.root, c.link, platform::RegAccess::Read);
        ASSERT_TRUE(reached) << c.name << ": the link does not lead to its target";

        uninstall::CleanRegistry(m.System());

        // The link itself must be gone, while the target's value and its deep subkey stay
        // unchanged.
        EXPECT_FALSE(reg.KeyExists(c.root, c.link)) << c.name << "\n" << reg.Dump();
        EXPECT_EQ(reg.GetString(c.otherRoot, c.other, "Owner"), "another vendor") << c.name << "\n" << reg.Dump();
        EXPECT_EQ(reg.GetString(c.otherRoot, c.other + "\\Settings\\Deep", "Size"), "12") << c.name;
    }
}

}  // namespace
