// What the setup relies on from the registry calls, stated once for both
// backends: the simulation and the real advapi32 (under Wine).
#include <cstdint>
#include <string>
#include <vector>

#include "tests/contract/Contract.h"

namespace {

using platform::RegAccess;
using platform::RegKey;
using platform::RegType;
using platform::RegValue;
using platform::StringValueBytes;
namespace err = platform::err;

// Every helper and test below goes through this, so one test body runs against whichever backend
// it is given.
platform::Registry& Reg(contract::Backend& backend) { return backend.System().registry; }

// The scratch key (or a path below it) opened with full access.
RegKey OpenScratch(contract::Backend& backend, const std::string& below = "") {
    // The path is taken relative to HKEY_CURRENT_USER; a non-empty `below` is added after one
    // backslash, so "parent\\child" opens <scratch>\parent\child, and an empty one opens the
    // scratch key itself.
    std::string path = backend.ScratchKey();
    if (!below.empty()) path += "\\" + below;
    // If the open goes wrong the CHECK records it and the function still returns whatever OpenKey
    // left in key, which the first test expects to be 0; the caller owns the handle and closes it.
    RegKey key = 0;
    CHECK_EQ(Reg(backend).OpenKey(platform::kCurrentUser, path, RegAccess::AllAccess, key), err::Success);
    return key;
}

void MakeKey(contract::Backend& backend, RegKey parent, const std::string& path) {
    // CreateKey makes missing parents too, so a path such as "parent\\child" builds the whole
    // chain in one call; the handle is closed at once because only the key's existence is wanted.
    RegKey key = 0;
    CHECK_EQ(Reg(backend).CreateKey(parent, path, key), err::Success);
    CHECK_EQ(Reg(backend).CloseKey(key), err::Success);
}

bool Exists(contract::Backend& backend, RegKey parent, const std::string& path) {
    RegKey key = 0;
    // Any code other than Success makes the answer false, not only FileNotFound; on success the
    // read handle is closed before returning true.
    if (Reg(backend).OpenKey(parent, path, RegAccess::Read, key) != err::Success) return false;
    CHECK_EQ(Reg(backend).CloseKey(key), err::Success);
    return true;
}

std::vector<std::string> SubkeyNames(contract::Backend& backend, RegKey key) {
    std::vector<std::string> names;
    std::string name;
    // Counts up from index 0 and stops at the first code that is not Success, normally NoMoreItems
    // past the last subkey; 512 is the name room, enough for the 255-character name tested below
    // plus its zero.
    for (std::uint32_t index = 0; Reg(backend).EnumKey(key, index, 512, name) == err::Success; ++index)
        names.push_back(name);
    return names;
}

// Names joined with "|", so that a failed comparison prints them.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    // The separator goes before every name but the first, so {"A", "a b"} gives "A|a b" and an
    // empty list gives "".
    for (const auto& name : names) out += (out.empty() ? "" : "|") + name;
    return out;
}

// The enum is turned into its number so that CHECK_EQ can compare and print it.
std::uint32_t TypeNumber(RegType type) { return static_cast<std::uint32_t>(type); }

}  // namespace

CONTRACT_TEST(Registry, OpenFailsForMissingKeysAndBadPaths) {
    // Starts non-zero so that the next check shows a failed open writes 0 into the out parameter
    // rather than leaving it as it was.
    RegKey key = 123;
    CHECK_EQ(Reg(backend).OpenKey(platform::kCurrentUser, backend.ScratchKey() + "\\missing", RegAccess::Read, key),
             err::FileNotFound);
    CHECK_EQ(key, RegKey{0});
    // Two missing levels still give FileNotFound, not a path error, even when full access is asked
    // for.
    CHECK_EQ(Reg(backend).OpenKey(platform::kCurrentUser, backend.ScratchKey() + "\\missing\\deeper",
                                  RegAccess::AllAccess, key),
             err::FileNotFound);
    // Key paths are relative: a leading backslash is a bad path name.
    std::string leading(1, '\\');
    // leading is one backslash followed by the scratch path, which must give BadPathname rather
    // than FileNotFound.
    leading += backend.ScratchKey();
    CHECK_EQ(Reg(backend).OpenKey(platform::kCurrentUser, leading, RegAccess::Read, key), err::BadPathname);
}

CONTRACT_TEST(Registry, OpenWithEmptySubkeyOpensTheKeyAgain) {
    RegKey scratch = OpenScratch(backend);
    CHECK_EQ(Reg(backend).SetValue(scratch, "v", RegType::Sz, StringValueBytes("x")), err::Success);
    RegKey again = 0;
    // The empty subkey yields a second handle to the same key: the value set through scratch is
    // read back through again, and each handle is closed on its own.
    CHECK_EQ(Reg(backend).OpenKey(scratch, "", RegAccess::Read, again), err::Success);
    RegValue value;
    CHECK_EQ(Reg(backend).QueryValue(again, "v", 260, value), err::Success);
    CHECK_EQ(value.bytes, StringValueBytes("x"));
    CHECK_EQ(Reg(backend).CloseKey(again), err::Success);
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);

    // A root key opened with an empty subkey works and closes like any other.
    for (RegKey root : {platform::kCurrentUser, platform::kClassesRoot}) {
        RegKey opened = 0;
        // Opening a root with "" yields a handle that CloseKey releases with Success, like any
        // other key.
        CHECK_EQ(Reg(backend).OpenKey(root, "", RegAccess::AllAccess, opened), err::Success);
        CHECK_EQ(Reg(backend).CloseKey(opened), err::Success);
    }
}

CONTRACT_TEST(Registry, HandleAccessLimitsWhatItMayDo) {
    // The child subkey gives EnumKey something at index 0; without it the enumerate column would
    // come back NoMoreItems instead of Success for the readable cases.
    MakeKey(backend, platform::kCurrentUser, backend.ScratchKey() + "\\child");
    RegKey full = OpenScratch(backend);
    // "v" is set through a full-access handle so that every limited handle has a value to query.
    CHECK_EQ(Reg(backend).SetValue(full, "v", RegType::Sz, StringValueBytes("x")), err::Success);

    struct Case {
        const char* what;
        RegAccess access;
        // Expected codes, in the order the loop calls them: QueryValue, EnumKey, SetValue,
        // DeleteValue.
        long query, enumerate, set, deleteValue;
    };
    const Case cases[] = {
        {"KEY_READ", RegAccess::Read, err::Success, err::Success, err::AccessDenied, err::AccessDenied},
        {"KEY_QUERY_VALUE", RegAccess::QueryValue, err::Success, err::AccessDenied, err::AccessDenied,
         err::AccessDenied},
        {"KEY_ALL_ACCESS", RegAccess::AllAccess, err::Success, err::Success, err::Success, err::Success},
    };
    for (const Case& c : cases) {
        RegKey key = 0;
        CHECK_EQ(Reg(backend).OpenKey(platform::kCurrentUser, backend.ScratchKey(), c.access, key), err::Success);
        RegValue value;
        std::string name;
        // The case name and the call are folded into both sides so that a mismatch prints which
        // access and which call went wrong, not just two numbers.
        CHECK_EQ(std::string(c.what) + " query " + std::to_string(Reg(backend).QueryValue(key, "v", 260, value)),
                 std::string(c.what) + " query " + std::to_string(c.query));
        CHECK_EQ(std::string(c.what) + " enum " + std::to_string(Reg(backend).EnumKey(key, 0, 512, name)),
                 std::string(c.what) + " enum " + std::to_string(c.enumerate));
        CHECK_EQ(std::string(c.what) + " set " +
                     std::to_string(Reg(backend).SetValue(key, "w", RegType::Sz, StringValueBytes("y"))),
                 std::string(c.what) + " set " + std::to_string(c.set));
        // Only under KEY_ALL_ACCESS was "w" just set; in the limited cases the set was refused,
        // yet the delete must give AccessDenied rather than FileNotFound, so access is checked
        // before the value is looked up.
        CHECK_EQ(std::string(c.what) + " delete " + std::to_string(Reg(backend).DeleteValue(key, "w")),
                 std::string(c.what) + " delete " + std::to_string(c.deleteValue));
        CHECK_EQ(Reg(backend).CloseKey(key), err::Success);
    }
    CHECK_EQ(Reg(backend).CloseKey(full), err::Success);
}

CONTRACT_TEST(Registry, CreateMakesMissingParentsAndOpensExistingKeys) {
    RegKey key = 0;
    // None of a, b or c exists yet; the one call creates all three levels.
    CHECK_EQ(Reg(backend).CreateKey(platform::kCurrentUser, backend.ScratchKey() + "\\a\\b\\c", key), err::Success);
    // The created key is open with full access: values can be set at once.
    CHECK_EQ(Reg(backend).SetValue(key, "Path", RegType::Sz, StringValueBytes("C:\\x")), err::Success);
    CHECK_EQ(Reg(backend).CloseKey(key), err::Success);
    CHECK(Exists(backend, platform::kCurrentUser, backend.ScratchKey() + "\\a"));
    CHECK(Exists(backend, platform::kCurrentUser, backend.ScratchKey() + "\\a\\b"));

    // Creating it again opens it, values and all.
    CHECK_EQ(Reg(backend).CreateKey(platform::kCurrentUser, backend.ScratchKey() + "\\a\\b\\c", key), err::Success);
    RegValue value;
    CHECK_EQ(Reg(backend).QueryValue(key, "Path", 260, value), err::Success);
    CHECK_EQ(value.bytes, StringValueBytes("C:\\x"));
    CHECK_EQ(Reg(backend).CloseKey(key), err::Success);
}

CONTRACT_TEST(Registry, NamesCompareWithoutCaseAndKeepTheirCase) {
    MakeKey(backend, platform::kCurrentUser, backend.ScratchKey() + "\\MixedCase");
    // This differs from the line above only in case, so it opens the same key instead of making a
    // sibling; the enumeration below expects one name, spelled as first created.
    MakeKey(backend, platform::kCurrentUser, backend.ScratchKey() + "\\MIXEDCASE");
    CHECK(Exists(backend, platform::kCurrentUser, backend.ScratchKey() + "\\mixedcase"));
    std::string upperPath = backend.ScratchKey();
    // Every ASCII letter of the whole scratch path is upper-cased, so the lookup tests case-blind
    // matching of each path part, not only the last.
    for (char& c : upperPath) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    CHECK(Exists(backend, platform::kCurrentUser, upperPath + "\\MIXEDcase"));

    RegKey scratch = OpenScratch(backend);
    CHECK_EQ(Joined(SubkeyNames(backend, scratch)), std::string("MixedCase"));

    // Value names too: the second set replaces the first.
    CHECK_EQ(Reg(backend).SetValue(scratch, "Path", RegType::Sz, StringValueBytes("one")), err::Success);
    // "PATH" matches "Path", so this overwrites the same value, and querying "path" then returns
    // "two".
    CHECK_EQ(Reg(backend).SetValue(scratch, "PATH", RegType::Sz, StringValueBytes("two")), err::Success);
    RegValue value;
    CHECK_EQ(Reg(backend).QueryValue(scratch, "path", 260, value), err::Success);
    CHECK_EQ(value.bytes, StringValueBytes("two"));
    // A fourth spelling deletes it, after which the original spelling finds nothing.
    CHECK_EQ(Reg(backend).DeleteValue(scratch, "pAtH"), err::Success);
    CHECK_EQ(Reg(backend).QueryValue(scratch, "Path", 260, value), err::FileNotFound);
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);
}

CONTRACT_TEST(Registry, QueryNeedsRoomForEveryByteOfTheValue) {
    RegKey scratch = OpenScratch(backend);
    struct Case {
        const char* name;
        RegType type;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", RegType::Sz, StringValueBytes("abc")},
        {"binary", RegType::Binary, std::string("\x01\x00\x02", 3)},
        {"259 characters", RegType::Sz, StringValueBytes(std::string(259, 'p'))},
        {"511 characters", RegType::Sz, StringValueBytes(std::string(511, 'q'))},
    };
    for (const Case& c : cases) {
        CHECK_EQ(Reg(backend).SetValue(scratch, c.name, c.type, c.bytes), err::Success);
        RegValue value;
        // The room given is exactly the value's byte count; text counts its zero, so 259
        // characters need 260 bytes. One byte fewer, or no room at all, must give MoreData.
        CHECK_EQ(Reg(backend).QueryValue(scratch, c.name, c.bytes.size(), value), err::Success);
        CHECK_EQ(value.bytes, c.bytes);
        CHECK_EQ(TypeNumber(value.type), TypeNumber(c.type));
        // The case name goes on both sides so that a failing case names itself in the output.
        CHECK_EQ(std::string(c.name) + " " + std::to_string(Reg(backend).QueryValue(scratch, c.name,
                                                                                      c.bytes.size() - 1, value)),
                 std::string(c.name) + " " + std::to_string(err::MoreData));
        CHECK_EQ(Reg(backend).QueryValue(scratch, c.name, 0, value), err::MoreData);
    }
    // The fixed buffers of the setup: 259 characters and the zero fill 260
    // bytes; 260 characters do not.
    CHECK_EQ(Reg(backend).SetValue(scratch, "long", RegType::Sz, StringValueBytes(std::string(260, 'r'))),
             err::Success);
    RegValue value;
    // 260 characters plus the zero are 261 bytes, one more than the 260 offered, so MoreData; 512
    // holds them.
    CHECK_EQ(Reg(backend).QueryValue(scratch, "long", 260, value), err::MoreData);
    CHECK_EQ(Reg(backend).QueryValue(scratch, "long", 512, value), err::Success);
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);
}

CONTRACT_TEST(Registry, ValuesKeepTheirTypeAndBytes) {
    RegKey scratch = OpenScratch(backend);
    struct Case {
        const char* name;
        RegType type;
        std::string bytes;
    };
    // Covers the types the setup reads, plus the default value and an empty string; the
    // multi-string is built with an explicit length of 5 so its inner zeros survive.
    const Case cases[] = {
        {"", RegType::Sz, StringValueBytes("C:\\Apps\\Lumetra 6\\LumApp6.exe")},  // the default value
        {"expand", RegType::ExpandSz, StringValueBytes("%SystemRoot%\\x")},
        {"number", RegType::Dword, std::string("\x2A\x00\x00\x00", 4)},
        {"binary", RegType::Binary, std::string("\x00\xFF", 2)},
        {"multi", RegType::MultiSz, std::string("a\0b\0\0", 5)},
        {"empty", RegType::Sz, StringValueBytes("")},
    };
    // All values are set before any is read back, so a later SetValue must leave the earlier ones
    // untouched.
    for (const Case& c : cases) CHECK_EQ(Reg(backend).SetValue(scratch, c.name, c.type, c.bytes), err::Success);
    for (const Case& c : cases) {
        RegValue value;
        CHECK_EQ(Reg(backend).QueryValue(scratch, c.name, 512, value), err::Success);
        // std::string compares its full length, so embedded zero bytes in the binary, number and
        // multi-string cases take part in the comparison.
        CHECK_EQ(std::string(c.name) + ": " + value.bytes, std::string(c.name) + ": " + c.bytes);
        CHECK_EQ(TypeNumber(value.type), TypeNumber(c.type));
    }
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);
}

CONTRACT_TEST(Registry, MissingValuesAreNotFound) {
    RegKey scratch = OpenScratch(backend);
    RegValue value;
    CHECK_EQ(Reg(backend).QueryValue(scratch, "missing", 260, value), err::FileNotFound);
    // A key has no default value until one is set.
    CHECK_EQ(Reg(backend).QueryValue(scratch, "", 260, value), err::FileNotFound);
    // Deleting a missing value, named or default, gives FileNotFound too.
    CHECK_EQ(Reg(backend).DeleteValue(scratch, "missing"), err::FileNotFound);
    CHECK_EQ(Reg(backend).DeleteValue(scratch, ""), err::FileNotFound);

    // Once set, the default value is deleted like any named value and is then missing again.
    CHECK_EQ(Reg(backend).SetValue(scratch, "", RegType::Sz, StringValueBytes("x")), err::Success);
    CHECK_EQ(Reg(backend).DeleteValue(scratch, ""), err::Success);
    CHECK_EQ(Reg(backend).QueryValue(scratch, "", 260, value), err::FileNotFound);
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);
}

CONTRACT_TEST(Registry, DeleteKeyRemovesOnlyKeysWithoutSubkeys) {
    MakeKey(backend, platform::kCurrentUser, backend.ScratchKey() + "\\parent\\child");
    RegKey scratch = OpenScratch(backend);
    // A key that still has a subkey is refused with AccessDenied and stays, child included.
    CHECK_EQ(Reg(backend).DeleteKey(scratch, "parent"), err::AccessDenied);
    CHECK(Exists(backend, scratch, "parent\\child"));
    CHECK_EQ(Reg(backend).DeleteKey(scratch, "missing"), err::FileNotFound);

    // A key with values but no subkeys goes, values and all; a path names a
    // key further down.
    RegKey child = OpenScratch(backend, "parent\\child");
    CHECK_EQ(Reg(backend).SetValue(child, "v", RegType::Sz, StringValueBytes("x")), err::Success);
    CHECK_EQ(Reg(backend).CloseKey(child), err::Success);
    // The subkey path may hold backslashes: here it reaches two levels below the scratch handle.
    CHECK_EQ(Reg(backend).DeleteKey(scratch, "parent\\child"), err::Success);
    CHECK(!Exists(backend, scratch, "parent\\child"));
    // Deleting the same path again finds nothing.
    CHECK_EQ(Reg(backend).DeleteKey(scratch, "parent\\child"), err::FileNotFound);

    // An empty subkey deletes the handle's own key.
    RegKey parent = OpenScratch(backend, "parent");
    // The handle stays open after its own key is deleted and must still be closed, which succeeds.
    CHECK_EQ(Reg(backend).DeleteKey(parent, ""), err::Success);
    CHECK_EQ(Reg(backend).CloseKey(parent), err::Success);
    CHECK(!Exists(backend, scratch, "parent"));
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);
}

CONTRACT_TEST(Registry, HandleOfADeletedKeyReportsKeyDeleted) {
    RegKey open = 0;
    // This handle is kept open across the deletion below.
    CHECK_EQ(Reg(backend).CreateKey(platform::kCurrentUser, backend.ScratchKey() + "\\doomed", open), err::Success);
    CHECK_EQ(Reg(backend).SetValue(open, "v", RegType::Sz, StringValueBytes("x")), err::Success);
    RegKey scratch = OpenScratch(backend);
    // The key is deleted through a second handle while the first stays open.
    CHECK_EQ(Reg(backend).DeleteKey(scratch, "doomed"), err::Success);

    RegValue value;
    std::string name;
    RegKey other = 0;
    // Every call through the stale handle, including opening "" and deleting itself, gives
    // KeyDeleted; only CloseKey still succeeds.
    CHECK_EQ(Reg(backend).QueryValue(open, "v", 260, value), err::KeyDeleted);
    CHECK_EQ(Reg(backend).SetValue(open, "w", RegType::Sz, StringValueBytes("y")), err::KeyDeleted);
    CHECK_EQ(Reg(backend).DeleteValue(open, "v"), err::KeyDeleted);
    CHECK_EQ(Reg(backend).EnumKey(open, 0, 512, name), err::KeyDeleted);
    CHECK_EQ(Reg(backend).CreateKey(open, "sub", other), err::KeyDeleted);
    CHECK_EQ(Reg(backend).OpenKey(open, "", RegAccess::Read, other), err::KeyDeleted);
    CHECK_EQ(Reg(backend).DeleteKey(open, ""), err::KeyDeleted);
    CHECK_EQ(Reg(backend).CloseKey(open), err::Success);
    CHECK(!Exists(backend, scratch, "doomed"));
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);
}

CONTRACT_TEST(Registry, EnumerationIsSortedWithoutCaseAndEndsWithNoMoreItems) {
    // Created out of order; they come back in alphabetical order without
    // regard to case. (Names with characters between 'Z' and 'a' are left
    // out: Windows sorts by upper case, Wine by lower case.)
    for (const char* name : {"b", "Zeta", "a1", "C d", "ab", "A", "a b"})
        MakeKey(backend, platform::kCurrentUser, backend.ScratchKey() + "\\" + name);
    RegKey scratch = OpenScratch(backend);
    // Case-blind order: "A" is a prefix of "a b" and comes first, a blank sorts before a digit,
    // and a digit before a letter, so "a b", "a1", "ab" follow in that order.
    CHECK_EQ(Joined(SubkeyNames(backend, scratch)), std::string("A|a b|a1|ab|b|C d|Zeta"));
    std::string name = "stale";
    // Index 7 is one past the last of the seven subkeys; a far larger index such as 1000 gives the
    // same code.
    CHECK_EQ(Reg(backend).EnumKey(scratch, 7, 512, name), err::NoMoreItems);
    CHECK_EQ(Reg(backend).EnumKey(scratch, 1000, 512, name), err::NoMoreItems);

    // Deleting the subkey at an index moves the next one up to it, which is
    // what a depth-first deletion that steps its index back relies on.
    CHECK_EQ(Reg(backend).DeleteKey(scratch, "A"), err::Success);
    // With "A" gone, index 0 now holds "a b".
    CHECK_EQ(Reg(backend).EnumKey(scratch, 0, 512, name), err::Success);
    CHECK_EQ(name, std::string("a b"));
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);

    RegKey empty = 0;
    // "b" already exists and has no subkeys, so CreateKey opens it and index 0 at once gives
    // NoMoreItems.
    CHECK_EQ(Reg(backend).CreateKey(platform::kCurrentUser, backend.ScratchKey() + "\\b", empty), err::Success);
    CHECK_EQ(Reg(backend).EnumKey(empty, 0, 512, name), err::NoMoreItems);
    CHECK_EQ(Reg(backend).CloseKey(empty), err::Success);
}

CONTRACT_TEST(Registry, EnumerationNeedsRoomForTheNameAndItsZero) {
    MakeKey(backend, platform::kCurrentUser, backend.ScratchKey() + "\\abcd");
    // The longest key name Windows allows, made relative to the scratch key:
    // Wine's ANSI calls refuse paths longer than MAX_PATH as a whole.
    std::string longName(255, 'n');
    RegKey scratch = OpenScratch(backend);
    // Made relative to the open scratch handle so that no single path passed to the call grows too
    // long.
    MakeKey(backend, scratch, longName);
    std::string name;
    // The room counts the zero: "abcd" needs 5, so 4 gives MoreData. It sits at index 0 because
    // 'a' sorts before 'n'.
    CHECK_EQ(Reg(backend).EnumKey(scratch, 0, 4, name), err::MoreData);
    CHECK_EQ(Reg(backend).EnumKey(scratch, 0, 5, name), err::Success);
    CHECK_EQ(name, std::string("abcd"));
    // The 255-character name needs 256 with its zero, so 255 gives MoreData and 512 succeeds.
    CHECK_EQ(Reg(backend).EnumKey(scratch, 1, 255, name), err::MoreData);
    CHECK_EQ(Reg(backend).EnumKey(scratch, 1, 512, name), err::Success);
    CHECK_EQ(name, longName);
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);
}

CONTRACT_TEST(Registry, ClosedHandlesAreInvalidAndRootsCloseHarmlessly) {
    RegKey key = OpenScratch(backend);
    CHECK_EQ(Reg(backend).CloseKey(key), err::Success);
    // A second close of the same handle, and any use of it, give InvalidHandle; so does handle 0.
    CHECK_EQ(Reg(backend).CloseKey(key), err::InvalidHandle);
    RegValue value;
    CHECK_EQ(Reg(backend).QueryValue(key, "v", 260, value), err::InvalidHandle);
    CHECK_EQ(Reg(backend).CloseKey(0), err::InvalidHandle);
    // Closing each predefined root returns Success, and the Exists check afterwards shows the root
    // still works.
    for (RegKey root : {platform::kLocalMachine, platform::kCurrentUser, platform::kUsers, platform::kClassesRoot})
        CHECK_EQ(Reg(backend).CloseKey(root), err::Success);
    // The roots still work after being "closed".
    CHECK(Exists(backend, platform::kCurrentUser, backend.ScratchKey()));
}

CONTRACT_TEST(Registry, CurrentUserHiveAppearsBelowHkeyUsers) {
    RegKey scratch = OpenScratch(backend);
    // The scratch path itself is stored as the marker, a value to recognise when the same key is
    // reached through HKEY_USERS.
    CHECK_EQ(Reg(backend).SetValue(scratch, "marker", RegType::Sz, StringValueBytes(backend.ScratchKey())),
             err::Success);
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);

    // Walk HKEY_USERS as the uninstaller does: every user's key with full
    // access, then the same path as below HKEY_CURRENT_USER.
    std::vector<std::string> users = SubkeyNames(backend, platform::kUsers);
    CHECK(!users.empty());
    int mirrors = 0;
    for (const auto& user : users) {
        RegKey userKey = 0;
        if (Reg(backend).OpenKey(platform::kUsers, user, RegAccess::AllAccess, userKey) != err::Success) continue;
        RegKey mirrored = 0;
        // The scratch path is looked up relative to each user's key; only the hive that is the
        // current user's should hold it.
        if (Reg(backend).OpenKey(userKey, backend.ScratchKey(), RegAccess::AllAccess, mirrored) == err::Success) {
            RegValue value;
            CHECK_EQ(Reg(backend).QueryValue(mirrored, "marker", 512, value), err::Success);
            CHECK_EQ(value.bytes, StringValueBytes(backend.ScratchKey()));
            // A change made there shows under HKEY_CURRENT_USER: it is one key.
            CHECK_EQ(Reg(backend).SetValue(mirrored, "back", RegType::Sz, StringValueBytes(user)), err::Success);
            CHECK_EQ(Reg(backend).CloseKey(mirrored), err::Success);
            ++mirrors;
        }
        CHECK_EQ(Reg(backend).CloseKey(userKey), err::Success);
    }
    // Exactly one user key must hold the scratch key.
    CHECK_EQ(mirrors, 1);
    // scratch was closed above and is reopened through HKEY_CURRENT_USER to read "back", written
    // through HKEY_USERS.
    scratch = OpenScratch(backend);
    RegValue back;
    CHECK_EQ(Reg(backend).QueryValue(scratch, "back", 512, back), err::Success);
    CHECK_EQ(Reg(backend).CloseKey(scratch), err::Success);
    // ".Default" must be among the subkeys of HKEY_USERS.
    CHECK(Exists(backend, platform::kUsers, ".Default"));
}

namespace {

// A registry link: opening it and deleting it by name reach its target;
// opened itself it shows its REG_LINK value, and deleting that handle
// removes the link alone.
CONTRACT_TEST(Registry, ARegistryLinkIsFollowedUnlessOpenedItselfAndThenDeletedAsALink) {
    platform::Registry& registry = backend.System().registry;
    const std::string scratch = backend.ScratchKey();
    RegKey target = 0;
    CHECK_EQ(registry.CreateKey(platform::kCurrentUser, scratch + "\\target\\Child", target), err::Success);
    CHECK_EQ(registry.SetValue(target, "v", RegType::Sz, StringValueBytes("child")), err::Success);
    (void)registry.CloseKey(target);
    // The backend makes the link key; the target already has Child with value "v".
    CHECK(backend.MakeKeyLink(scratch + "\\link", scratch + "\\target"));

    RegKey followed = 0;
    // The path runs through the link into the target, so link\Child opens target\Child.
    CHECK_EQ(registry.OpenKey(platform::kCurrentUser, scratch + "\\link\\Child", RegAccess::Read, followed),
             err::Success);
    (void)registry.CloseKey(followed);

    RegKey itself = 0;
    // OpenKeyItself opens the link key without following it.
    CHECK_EQ(registry.OpenKeyItself(platform::kCurrentUser, scratch + "\\link", itself), err::Success);
    RegValue link;
    CHECK_EQ(registry.QueryValue(itself, platform::kLinkValueName, 512, link), err::Success);
    CHECK_EQ(static_cast<std::uint32_t>(link.type), static_cast<std::uint32_t>(RegType::Link));
    std::string name;
    // The link key has no subkeys of its own although its target has Child, so this handle does
    // not follow the link.
    CHECK_EQ(registry.EnumKey(itself, 0, 512, name), err::NoMoreItems);
    // Deleting through the link's own handle removes the link alone: afterwards the link cannot be
    // opened and target\Child keeps its value.
    CHECK_EQ(registry.DeleteOpenedKey(itself), err::Success);
    (void)registry.CloseKey(itself);

    RegKey gone = 0;
    CHECK_EQ(registry.OpenKeyItself(platform::kCurrentUser, scratch + "\\link", gone), err::FileNotFound);
    RegKey child = 0;
    CHECK_EQ(registry.OpenKey(platform::kCurrentUser, scratch + "\\target\\Child", RegAccess::Read, child),
             err::Success);
    RegValue value;
    CHECK_EQ(registry.QueryValue(child, "v", 512, value), err::Success);
    (void)registry.CloseKey(child);
}

// RegDeleteKeyA on a link's name follows the link: it deletes the target
// (when that has no subkeys) and leaves the link, which is why the
// uninstaller never deletes a key by a name that may be a link.
CONTRACT_TEST(Registry, DeleteKeyByNameDeletesALinksTarget) {
    platform::Registry& registry = backend.System().registry;
    const std::string scratch = backend.ScratchKey();
    RegKey target = 0;
    CHECK_EQ(registry.CreateKey(platform::kCurrentUser, scratch + "\\target", target), err::Success);
    (void)registry.CloseKey(target);
    CHECK(backend.MakeKeyLink(scratch + "\\link", scratch + "\\target"));

    // Deleting by name follows the link: the target, which has no subkeys, is deleted and the link
    // is left.
    CHECK_EQ(registry.DeleteKey(platform::kCurrentUser, scratch + "\\link"), err::Success);
    RegKey opened = 0;
    CHECK_EQ(registry.OpenKey(platform::kCurrentUser, scratch + "\\target", RegAccess::Read, opened),
             err::FileNotFound);
    // The link still opens itself after its target is gone, and is removed through that handle.
    CHECK_EQ(registry.OpenKeyItself(platform::kCurrentUser, scratch + "\\link", opened), err::Success);
    CHECK_EQ(registry.DeleteOpenedKey(opened), err::Success);
    (void)registry.CloseKey(opened);
}

}  // namespace
