// The group name check of the Options page: normalised first, then the
// minimum length, unusable names and the Startup folders.
#include <gtest/gtest.h>

#include "res/ResourceIds.h"
#include "tests/unit/InstallFixtures.h"
#include "wizard/GroupName.h"

namespace {

using wizard::GroupVerdict;

// One row of the table: the typed text, the verdict expected from CheckGroupName and the name it
// should return. The stored name is compared even for refusals, so a change in normalisation shows
// in every row.
struct GroupCase {
    const char* name;
    std::string typed;
    GroupVerdict verdict;
    std::string stored;  // the normalised name (also given for refusals)
    // Rows that leave this out use the default code page. Only the last three rows set another, so
    // that a trail byte equal to a backslash or "|" is read as part of its character.
    int codePage = 1252;
};

// 0x83 0x5C is one Shift-JIS character whose second byte is a backslash;
// 0x83 0x7C one whose second byte is "|".
const GroupCase kGroupCases[] = {
    {"default_name", "Lumetra 6", GroupVerdict::Accepted, "Lumetra 6"},
    {"empty", "", GroupVerdict::TooShort, ""},
    {"only_blanks", "    ", GroupVerdict::TooShort, ""},
    {"two_letters_with_blanks", "  ab  ", GroupVerdict::TooShort, "ab"},
    {"three_letters_with_blanks", " \tabc\r\n", GroupVerdict::Accepted, "abc"},
    {"three_backslashes_become_empty", "\\\\\\", GroupVerdict::TooShort, ""},
    {"dots_dropped_before_counting", "ab..", GroupVerdict::TooShort, "ab"},
    {"slashes_become_backslashes", "/Orvane/Lumetra 6/", GroupVerdict::Accepted, "Orvane\\Lumetra 6"},
    {"trailing_dots_and_blanks_of_each_part", "Orvane. \\Lumetra 6 .", GroupVerdict::Accepted, "Orvane\\Lumetra 6"},
    {"startup", "Startup", GroupVerdict::Refused, "Startup"},
    {"startup_upper_case", "STARTUP", GroupVerdict::Refused, "STARTUP"},
    {"startup_with_blanks", "  startup  ", GroupVerdict::Refused, "startup"},
    {"startup_trailing_backslash", "Startup\\", GroupVerdict::Refused, "Startup"},
    {"startup_leading_slash", "/Startup", GroupVerdict::Refused, "Startup"},
    {"startup_leading_backslash", "\\Startup", GroupVerdict::Refused, "Startup"},
    {"startup_trailing_dot", "Startup.", GroupVerdict::Refused, "Startup"},
    {"nested_startup_accepted", "Orvane\\Startup", GroupVerdict::Accepted, "Orvane\\Startup"},
    {"parent_folder", "..\\..\\Desktop", GroupVerdict::Refused, "\\\\Desktop"},
    {"dot_part", "Orvane\\.\\Lumetra", GroupVerdict::Refused, "Orvane\\\\Lumetra"},
    {"inner_empty_part", "Orvane\\\\Lumetra", GroupVerdict::Refused, "Orvane\\\\Lumetra"},
    {"drive_prefix", "D:\\Lumetra", GroupVerdict::Refused, "D:\\Lumetra"},
    {"network_share", "\\\\server\\share", GroupVerdict::Refused, "server\\share"},
    {"network_share_slashes", "//server/share", GroupVerdict::Refused, "server\\share"},
    {"question_mark", "Lumetra?", GroupVerdict::Refused, "Lumetra?"},
    {"pipe", "Lum|etra", GroupVerdict::Refused, "Lum|etra"},
    {"control_character", "Lum\x01etra", GroupVerdict::Refused, "Lum\x01etra"},
    {"device_name", "con", GroupVerdict::Refused, "con"},
    {"device_name_with_extension", "Orvane\\NUL.txt", GroupVerdict::Refused, "Orvane\\NUL.txt"},
    {"device_name_with_number", "COM7", GroupVerdict::Refused, "COM7"},
    {"device_like_name_accepted", "CONSOLE", GroupVerdict::Accepted, "CONSOLE"},
    {"too_long_for_the_links", std::string(200, 'x'), GroupVerdict::Refused, std::string(200, 'x')},
    {"three_bytes_double_byte", "\x83\x41z", GroupVerdict::Accepted, "\x83\x41z", 932},
    {"double_byte_trail_backslash_kept", "Orvane\x83\x5C", GroupVerdict::Accepted, "Orvane\x83\x5C", 932},
    {"double_byte_trail_pipe_is_no_pipe", "Or\x83\x7C", GroupVerdict::Accepted, "Or\x83\x7C", 932},
};

// Shown by its name in test names and failure messages.
void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

class GroupNames : public ::testing::TestWithParam<GroupCase> {};

// Each row gets a fresh machine with the shell folders registered. The rows fix the order of
// normalisation: leading and trailing separators go first, then the trailing dots and blanks of
// each part. So "..\\..\\Desktop" keeps two leading backslashes from its emptied parts and is
// refused. "ab.." shrinks to "ab" before it is counted, so it is too short.
TEST_P(GroupNames, AreCheckedOnceNormalised) {
    const GroupCase& c = GetParam();
    sim::Machine m;
    m.codePage.Use(c.codePage);
    fixtures::AddShellFolders(m);

    // A network share such as "\\\\server\\share" is refused even though its stored
    // "server\\share" would pass on its own. So the verdict also depends on the typed leading
    // separators, not only on the returned name.
    const wizard::GroupCheck check = wizard::CheckGroupName(m.System(), c.typed);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.name, c.stored);
}

// The row's name becomes the test name, so every row needs a unique name made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GroupNames, ::testing::ValuesIn(kGroupCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The whole link path must fit in 259 bytes: programs folder, backslash, group, backslash and link
// name. The longer per-user folder sets the limit, so exactly room bytes pass and one more byte is
// refused.
TEST(GroupNameLength, TheLongestLinkPathDecidesForEitherScope) {
    sim::Machine m;
    fixtures::AddShellFolders(m);
    // The per-user programs folder is the longer one; its longest link is
    // "Read about Lumetra 6.lnk" (24 bytes) after two backslashes.
    const std::size_t room = 259 - std::string(fixtures::kUserPrograms).size() - 2 - 24;
    EXPECT_EQ(wizard::CheckGroupName(m.System(), std::string(room, 'g')).verdict, GroupVerdict::Accepted);
    EXPECT_EQ(wizard::CheckGroupName(m.System(), std::string(room + 1, 'g')).verdict, GroupVerdict::Refused);
}

// With no shell folders registered, "Startup" is an ordinary name. So the refusal compares the
// name with the registered Startup folders, not with a fixed word; the three-character minimum
// still holds.
TEST(GroupNameStartup, WithoutShellFoldersOnlyTheLengthRuleApplies) {
    sim::Machine m;
    EXPECT_EQ(wizard::CheckGroupName(m.System(), "Startup").verdict, GroupVerdict::Accepted);
    EXPECT_EQ(wizard::CheckGroupName(m.System(), "St").verdict, GroupVerdict::TooShort);
}

TEST(GroupNameStartup, TheAllUsersStartupFolderCountsToo) {
    sim::Machine m;
    // Only the all-users value is registered, and its folder's last part is "Autorun".
    m.registry.SetString(platform::kLocalMachine, fixtures::kShellFolders, "Common Startup", "C:\\Menu\\Autorun");
    // The match ignores case.
    EXPECT_EQ(wizard::CheckGroupName(m.System(), "autorun").verdict, GroupVerdict::Refused);
    // With no per-user Startup entry, the word "Startup" itself is allowed.
    EXPECT_EQ(wizard::CheckGroupName(m.System(), "Startup").verdict, GroupVerdict::Accepted);
}

// The two failing verdicts map to different resource strings, so the page can tell a short name
// from an unusable one.
TEST(GroupVerdictMessage, NamesStrings23And24) {
    EXPECT_EQ(wizard::GroupVerdictMessage(GroupVerdict::TooShort), static_cast<std::uint32_t>(IDS_INVALID_GROUP));
    EXPECT_EQ(wizard::GroupVerdictMessage(GroupVerdict::Refused), static_cast<std::uint32_t>(IDS_GROUP_FAILED));
}

}  // namespace
