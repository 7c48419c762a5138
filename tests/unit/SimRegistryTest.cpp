// The parts of the simulated registry that the contract tests cannot reach
// on a real machine: other users' hives, keys that refuse full access, keys
// the system keeps, handle counting, fault injection and the dump. The Win32
// behaviour that both backends share is in tests/contract/RegistryContract.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/sim/SimRegistry.h"

namespace {

using platform::RegAccess;
using platform::RegKey;
using platform::RegType;
using platform::RegValue;
namespace err = platform::err;

const char kProductKey[] = "SOFTWARE\\Orvane\\Lumetra 6";
// The name of the extra hive that the tests load and unload under HKEY_USERS.
const char kOtherUser[] = "S-1-5-21-1004336348-1177238915-682003330-1001";

// Each test gets a fresh fault set and registry, so loaded hives, denials and open handles never
// leak between tests.
class SimRegistryTest : public ::testing::Test {
protected:
    // Lists the names of the hives under HKEY_USERS by asking EnumKey for index 0, 1, 2 and so on,
    // stopping at the first result that is not Success.
    std::vector<std::string> Users() {
        std::vector<std::string> names;
        std::string name;
        for (std::uint32_t i = 0; registry.EnumKey(platform::kUsers, i, 512, name) == err::Success; ++i)
            names.push_back(name);
        return names;
    }

    // Declared before registry because members are built in declaration order, and the registry is
    // constructed with this object.
    sim::Faults faults;
    sim::SimRegistry registry{faults};
};

TEST_F(SimRegistryTest, UnloadedHiveIsAbsentButKeepsItsContentsForTheNextLoad) {
    registry.LoadUserHive(kOtherUser);
    // Writing through the loaded hive gives it content, so the test can show that unloading keeps
    // that content.
    registry.SetString(platform::kUsers, std::string(kOtherUser) + "\\" + kProductKey, "Path", "C:\\x");
    // The current user's hive is listed between .Default and the extra hive.
    EXPECT_EQ(Users(), (std::vector<std::string>{".Default", registry.CurrentUserSid(), kOtherUser}));

    ASSERT_TRUE(registry.UnloadUserHive(kOtherUser));
    EXPECT_EQ(Users(), (std::vector<std::string>{".Default", registry.CurrentUserSid()}));
    RegKey key = 0;
    // An unloaded hive cannot be opened at all, and a second unload of it fails.
    EXPECT_EQ(registry.OpenKey(platform::kUsers, kOtherUser, RegAccess::Read, key), err::FileNotFound);
    EXPECT_FALSE(registry.UnloadUserHive(kOtherUser));

    // Reloading brings back the value written before the unload.
    registry.LoadUserHive(kOtherUser);
    EXPECT_EQ(registry.GetString(platform::kUsers, std::string(kOtherUser) + "\\" + kProductKey, "Path"), "C:\\x");
}

TEST_F(SimRegistryTest, HiveWithOpenHandlesOrOfTheCurrentUserCannotBeUnloaded) {
    // The current user's hive is refused even when it has no open handles.
    EXPECT_FALSE(registry.UnloadUserHive(registry.CurrentUserSid()));

    registry.LoadUserHive(kOtherUser);
    registry.AddKey(platform::kUsers, std::string(kOtherUser) + "\\Software");
    RegKey inside = 0;
    ASSERT_EQ(registry.OpenKey(platform::kUsers, std::string(kOtherUser) + "\\Software", RegAccess::Read, inside),
              err::Success);
    // One open key inside the hive is enough to block the unload; once it is closed, the unload
    // succeeds.
    EXPECT_FALSE(registry.UnloadUserHive(kOtherUser));
    EXPECT_EQ(registry.CloseKey(inside), err::Success);
    EXPECT_TRUE(registry.UnloadUserHive(kOtherUser));
}

TEST_F(SimRegistryTest, KeyRefusingFullAccessCanOnlyBeRead) {
    registry.SetString(platform::kUsers, std::string(".Default\\") + kProductKey, "Path", "C:\\x");
    registry.AddKey(platform::kUsers, std::string(".Default\\") + kProductKey + "\\Child");
    // Marking succeeds only for a key that exists, as the next line shows with a missing path.
    ASSERT_TRUE(registry.DenyFullAccess(platform::kUsers, std::string(".Default\\") + kProductKey));
    EXPECT_FALSE(registry.DenyFullAccess(platform::kUsers, ".Default\\missing"));
    RegKey parent = 0;
    // The parent itself is not marked, so it opens with full access and serves as the base for the
    // relative opens below.
    ASSERT_EQ(registry.OpenKey(platform::kUsers, ".Default\\SOFTWARE\\Orvane", RegAccess::AllAccess, parent),
              err::Success);

    RegKey key = 0;
    EXPECT_EQ(registry.OpenKey(parent, "Lumetra 6", RegAccess::AllAccess, key), err::AccessDenied);
    // A refused open leaves the output handle at zero.
    EXPECT_EQ(key, RegKey{0});
    ASSERT_EQ(registry.OpenKey(parent, "Lumetra 6", RegAccess::Read, key), err::Success);
    RegValue value;
    // 260 is the buffer size passed for the value; reading works on a key opened for reading.
    EXPECT_EQ(registry.QueryValue(key, "Path", 260, value), err::Success);
    EXPECT_EQ(registry.CloseKey(key), err::Success);

    // RegCreateKeyA asks for the most access allowed: it opens the key, but
    // only for reading, and cannot make a new subkey below it.
    ASSERT_EQ(registry.CreateKey(parent, "Lumetra 6", key), err::Success);
    EXPECT_EQ(registry.SetValue(key, "Path", RegType::Sz, platform::StringValueBytes("D:\\y")), err::AccessDenied);
    RegKey child = 0;
    EXPECT_EQ(registry.CreateKey(key, "New", child), err::AccessDenied);
    // Creating the subkey by a path from the parent is refused as well, not only creating it
    // through the read-only handle.
    EXPECT_EQ(registry.CreateKey(parent, "Lumetra 6\\New", child), err::AccessDenied);
    EXPECT_EQ(registry.CloseKey(key), err::Success);

    // The refusal is the key's own: its subkey opens with full access and
    // goes, the key itself stays.
    ASSERT_EQ(registry.OpenKey(parent, "Lumetra 6\\Child", RegAccess::AllAccess, child), err::Success);
    EXPECT_EQ(registry.CloseKey(child), err::Success);
    EXPECT_EQ(registry.DeleteKey(parent, "Lumetra 6\\Child"), err::Success);
    // Deletion is refused even though the child has been removed, so the refusal comes from the
    // mark and not from remaining subkeys.
    EXPECT_EQ(registry.DeleteKey(parent, "Lumetra 6"), err::AccessDenied);
    EXPECT_EQ(registry.GetString(platform::kUsers, std::string(".Default\\") + kProductKey, "Path"), "C:\\x");
    EXPECT_EQ(registry.CloseKey(parent), err::Success);
}

// Covers the fixed hives by path and, with an empty path, the roots themselves.
TEST_F(SimRegistryTest, RootsAndHivesCannotBeDeleted) {
    struct Case {
        RegKey root;
        std::string path;
    };
    const std::vector<Case> cases = {
        {platform::kUsers, ".Default"},  {platform::kUsers, registry.CurrentUserSid()},
        {platform::kLocalMachine, "SOFTWARE"}, {platform::kLocalMachine, "SYSTEM"},
        {platform::kLocalMachine, ""},   {platform::kClassesRoot, ""},
    };
    for (const Case& c : cases) {
        // Empty them first, so that only their being hives refuses deletion.
        if (!c.path.empty()) {
            // Each direct subkey is expected to delete with Success before the hive itself is
            // tried.
            for (const auto& sub : registry.SubkeyNames(c.root, c.path)) {
                EXPECT_EQ(registry.DeleteKey(c.root, c.path + "\\" + sub), err::Success);
            }
        }
        EXPECT_EQ(registry.DeleteKey(c.root, c.path), err::AccessDenied) << c.path;
        // After the refused delete the hive must still exist, so the refusal did not remove part
        // of it.
        EXPECT_TRUE(registry.KeyExists(c.root, c.path)) << c.path;
    }
}

// Where Wine's registry differs from Windows', the simulation keeps to Windows.
TEST_F(SimRegistryTest, KeepsWindowsBehaviourWhereWineDiffers) {
    // Windows orders subkeys by their upper-cased names, so '_' (after 'Z')
    // follows the letters; Wine compares lower-cased names.
    for (const char* name : {"a_b", "aZb", "ab"}) registry.AddKey(platform::kCurrentUser, std::string("T\\") + name);
    // Upper-cased, the names are "AB", "AZB" and "A_B"; the second letters 'B', 'Z' and '_'
    // compare in that order, giving ab, aZb, a_b.
    EXPECT_EQ(registry.SubkeyNames(platform::kCurrentUser, "T"), (std::vector<std::string>{"ab", "aZb", "a_b"}));

    // Windows needs KEY_CREATE_SUB_KEY on the parent to create a subkey;
    // Wine creates it through any handle. Opening an existing one works.
    RegKey read = 0;
    ASSERT_EQ(registry.OpenKey(platform::kCurrentUser, "T", RegAccess::Read, read), err::Success);
    RegKey sub = 0;
    EXPECT_EQ(registry.CreateKey(read, "new", sub), err::AccessDenied);
    // The refused create leaves no key behind.
    EXPECT_FALSE(registry.KeyExists(platform::kCurrentUser, "T\\new"));
    ASSERT_EQ(registry.CreateKey(read, "ab", sub), err::Success);
    // The existing subkey opened through the read-only parent still accepts a write, so the
    // parent's limited access is not passed on to it.
    EXPECT_EQ(registry.SetValue(sub, "v", RegType::Sz, platform::StringValueBytes("x")), err::Success);
    EXPECT_EQ(registry.CloseKey(sub), err::Success);
    EXPECT_EQ(registry.CloseKey(read), err::Success);
}

TEST_F(SimRegistryTest, OpenHandleCountFollowsOpensAndCloses) {
    registry.AddKey(platform::kLocalMachine, kProductKey);
    // AddKey opens no handle, so the count starts at zero.
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
    RegKey a = 0, b = 0, root = 0, missing = 0;
    ASSERT_EQ(registry.OpenKey(platform::kLocalMachine, kProductKey, RegAccess::Read, a), err::Success);
    ASSERT_EQ(registry.CreateKey(platform::kLocalMachine, kProductKey, b), err::Success);
    // Opening the same key twice gives two distinct handles, each counted.
    EXPECT_NE(a, b);
    // A failed open adds nothing to the count.
    EXPECT_EQ(registry.OpenKey(platform::kLocalMachine, "SOFTWARE\\missing", RegAccess::Read, missing),
              err::FileNotFound);
    // A root key opened again is the predefined handle, which needs no closing.
    ASSERT_EQ(registry.OpenKey(platform::kLocalMachine, "", RegAccess::AllAccess, root), err::Success);
    EXPECT_EQ(root, platform::kLocalMachine);
    // Only a and b are counted; the predefined root handle is not.
    EXPECT_EQ(registry.OpenHandleCount(), 2u);

    // A handle of a deleted key stays open until it is closed.
    EXPECT_EQ(registry.DeleteKey(platform::kLocalMachine, kProductKey), err::Success);
    EXPECT_EQ(registry.OpenHandleCount(), 2u);
    EXPECT_EQ(registry.CloseKey(a), err::Success);
    EXPECT_EQ(registry.CloseKey(b), err::Success);
    // Closing both handles of the deleted key brings the count back to zero.
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

// One operation to fail once, the error that failure must return, the call itself and a check that
// it left the registry untouched.
struct FaultCase {
    const char* operation;
    long expected;
    // Calls the operation once on a registry holding HKLM\SOFTWARE\Orvane\Lumetra 6
    // (value "Path", subkey "Sub"), opened as `key` with full access; -1
    // when a failed call still filled in its result.
    std::function<long(sim::SimRegistry&, RegKey)> call;
    // True when the registry is as it was before the call.
    std::function<bool(sim::SimRegistry&)> unchanged;
};

// Kept as a std::string so the lambdas can build paths with +.
const std::string kProduct = kProductKey;

const FaultCase kFaultCases[] = {
    {"RegOpenKey", err::AccessDenied,
     [](sim::SimRegistry& r, RegKey) {
         RegKey k = 0;
         long e = r.OpenKey(platform::kLocalMachine, kProduct, RegAccess::Read, k);
         // A failed open that still wrote a handle returns -1, which no expected error equals, so
         // that case fails the test.
         return e != err::Success && k != 0 ? -1L : e;
     },
     [](sim::SimRegistry& r) { return r.OpenHandleCount() == 1; }},
    {"RegCreateKey", err::AccessDenied,
     [](sim::SimRegistry& r, RegKey) {
         RegKey k = 0;
         long e = r.CreateKey(platform::kLocalMachine, kProduct + "\\New", k);
         // The same check as for opening: a refused create must not hand out a handle.
         return e != err::Success && k != 0 ? -1L : e;
     },
     [](sim::SimRegistry& r) { return !r.KeyExists(platform::kLocalMachine, kProduct + "\\New"); }},
    {"RegQueryValue", err::AccessDenied,
     [](sim::SimRegistry& r, RegKey key) {
         RegValue v;
         long e = r.QueryValue(key, "Path", 260, v);
         // A failed query that still filled in bytes reports -1.
         return e != err::Success && !v.bytes.empty() ? -1L : e;
     },
     [](sim::SimRegistry&) { return true; }},
    {"RegSetValue", err::AccessDenied,
     [](sim::SimRegistry& r, RegKey key) {
         // If the injected failure let the write through, the value would no longer be "C:\x" and
         // the unchanged check would fail.
         return r.SetValue(key, "Path", RegType::Sz, platform::StringValueBytes("D:\\other"));
     },
     [](sim::SimRegistry& r) { return r.GetString(platform::kLocalMachine, kProduct, "Path") == "C:\\x"; }},
    {"RegDeleteValue", err::AccessDenied, [](sim::SimRegistry& r, RegKey key) { return r.DeleteValue(key, "Path"); },
     [](sim::SimRegistry& r) { return r.GetString(platform::kLocalMachine, kProduct, "Path").has_value(); }},
    {"RegDeleteKey", err::AccessDenied, [](sim::SimRegistry& r, RegKey key) { return r.DeleteKey(key, "Sub"); },
     [](sim::SimRegistry& r) { return r.KeyExists(platform::kLocalMachine, kProduct + "\\Sub"); }},
    {"RegEnumKey", err::AccessDenied,
     [](sim::SimRegistry& r, RegKey key) {
         std::string name;
         long e = r.EnumKey(key, 0, 512, name);
         // A failed enumeration that still wrote a name reports -1.
         return e != err::Success && !name.empty() ? -1L : e;
     },
     [](sim::SimRegistry&) { return true; }},
    // A failed close leaves the handle open.
    {"RegCloseKey", err::InvalidHandle, [](sim::SimRegistry& r, RegKey key) { return r.CloseKey(key); },
     [](sim::SimRegistry& r) { return r.OpenHandleCount() == 1; }},
};

// Shown by its name in test names and failure messages.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.operation; }

class SimRegistryFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimRegistryFault, InjectedFailureChangesNothingAndTheNextCallWorks) {
    const FaultCase& c = GetParam();
    sim::Faults faults;
    sim::SimRegistry registry{faults};
    registry.SetString(platform::kLocalMachine, kProduct, "Path", "C:\\x");
    registry.AddKey(platform::kLocalMachine, kProduct + "\\Sub");
    RegKey key = 0;
    // This handle is the only open one, which is why the handle-count checks expect exactly 1.
    ASSERT_EQ(registry.OpenKey(platform::kLocalMachine, kProduct, RegAccess::AllAccess, key), err::Success);

    // Arms a failure for the named operation; the checks below require that exactly one failure is
    // injected and that the call after it succeeds.
    faults.FailCall(c.operation, 1);
    EXPECT_EQ(c.call(registry, key), c.expected);
    EXPECT_EQ(faults.Injected(), 1u);
    // The dump is printed only when the check fails, to show what changed.
    EXPECT_TRUE(c.unchanged(registry)) << registry.Dump();
    // The second call really runs: for RegCloseKey it closes the fixture's key, and for
    // RegDeleteKey it removes Sub.
    EXPECT_EQ(c.call(registry, key), err::Success) << registry.Dump();
}

// Tests are named after the operation each row fails.
INSTANTIATE_TEST_SUITE_P(EachOperation, SimRegistryFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.operation); });

TEST_F(SimRegistryTest, DumpShowsTheTreeWithTypedValues) {
    registry.SetString(platform::kLocalMachine, kProductKey, "Path", "C:\\Lumetra 6");
    registry.SetString(platform::kLocalMachine, "SOFTWARE\\Microsoft\\App Paths\\LumApp6.exe", "", "C:\\x\\LumApp6.exe");
    // The four bytes are stored least significant first, so the dump shows them as REG_DWORD
    // 0x0000002A.
    registry.SetValue(platform::kCurrentUser, "Software\\Orvane", "Count", RegType::Dword, std::string("\x2A\0\0\0", 4));
    // Binary data is shown byte by byte in hex, as [01 FF].
    registry.SetValue(platform::kCurrentUser, "Software\\Orvane", "Raw", RegType::Binary, std::string("\x01\xFF", 2));
    // Written with SetValue and no terminating zero, so the dump marks it as such, and the tab
    // shows as \x09.
    registry.SetValue(platform::kCurrentUser, "Software\\Orvane", "Bare", RegType::Sz, "ab\tc");
    registry.LoadUserHive(kOtherUser);
    registry.AddKey(platform::kUsers, std::string(kOtherUser) + "\\Software");
    // Shown in the dump as "[refuses full access]" after the key's name.
    ASSERT_TRUE(registry.DenyFullAccess(platform::kUsers, std::string(kOtherUser) + "\\Software"));
    registry.LoadUserHive("S-1-5-21-9");
    registry.SetString(platform::kUsers, "S-1-5-21-9\\Software", "Left", "behind");
    // The unloaded hive keeps its content and is listed after the roots as "unloaded user hive".
    ASSERT_TRUE(registry.UnloadUserHive("S-1-5-21-9"));
    RegKey key = 0;
    // Left open so that the dump's last line reports one open handle.
    ASSERT_EQ(registry.OpenKey(platform::kCurrentUser, "Software", RegAccess::Read, key), err::Success);

    const std::string sid = registry.CurrentUserSid();
    // The current user's hive is printed in full under HKEY_CURRENT_USER, and under HKEY_USERS
    // only its name appears, with a pointer back. Subkeys such as Microsoft and Orvane appear
    // sorted by name.
    EXPECT_EQ(registry.Dump(),
              "HKEY_LOCAL_MACHINE\n"
              "  SOFTWARE\n"
              "    Microsoft\n"
              "      App Paths\n"
              "        LumApp6.exe\n"
              "          (Default) = REG_SZ \"C:\\x\\LumApp6.exe\"\n"
              "    Orvane\n"
              "      Lumetra 6\n"
              "        \"Path\" = REG_SZ \"C:\\Lumetra 6\"\n"
              "  SYSTEM\n"
              "HKEY_CURRENT_USER  (HKEY_USERS\\" + sid + ")\n"
              "  Software\n"
              "    Orvane\n"
              "      \"Count\" = REG_DWORD 0x0000002A\n"
              "      \"Raw\" = REG_BINARY [01 FF]\n"
              "      \"Bare\" = REG_SZ \"ab\\x09c\" (no terminating zero)\n"
              "HKEY_USERS\n"
              "  .Default\n"
              "    Software\n"
              "  " + sid + "  (HKEY_CURRENT_USER, shown above)\n"
              "  " + kOtherUser + "\n"
              "    Software  [refuses full access]\n"
              "HKEY_CLASSES_ROOT\n"
              "unloaded user hive S-1-5-21-9\n"
              "  Software\n"
              "    \"Left\" = REG_SZ \"behind\"\n"
              "open handles: 1\n");
    // Closed after the dump so the test ends with no open handles.
    EXPECT_EQ(registry.CloseKey(key), err::Success);
}

}  // namespace
