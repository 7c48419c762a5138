// Windows wildcard matching of long names: the DOS rules at dots and ends,
// case, double-byte characters, and a time that stays small for any number
// of stars.
#include "platform/Wildcard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>

#include "platform/sim/SimCodePage.h"

namespace {

struct MatchCase {
    const char* name;
    const char* mask;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* out) { *out << '"' << c.mask << "\" on \"" << c.name << '"'; }

class WildcardMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatchTest, AgreesWithTheSearch) {
    const MatchCase& c = GetParam();
    sim::SimCodePage singleByte;
    EXPECT_EQ(platform::MatchesWildcard(singleByte, c.name, c.mask), c.matches);
}

const MatchCase kMatchCases[] = {
    // Stars and question marks.
    {"a.txt", "*", true},
    {"noext", "*.*", true},
    {"", "*", true},
    {"a.txt", "*.txt", true},
    {"a.txt.bak", "*.txt", false},
    {"abc", "a*c", true},
    {"ac", "a*c", true},
    {"ab", "a*c", false},
    {"abcbc", "*bc", true},
    {"a.txt", "?.txt", true},
    {"ab.txt", "?.txt", false},
    // A question mark may match nothing at a dot or at the end of the name.
    {"src.txt", "src?.txt", true},
    {"srcx.txt", "src?.txt", true},
    {"noext", "noext?", true},
    {"noext", "noext??", true},
    {"noexty", "noext?", true},
    {"noextyz", "noext?", false},
    // A star before a dot stops at the name's last dot; a dot before the end
    // or a wildcard may match nothing at the end.
    {"noext", "*.", true},
    {"a.b", "*.", false},
    {"a.b.c", "*.c", true},
    {"a.b.c", "a.*", true},
    {"a", "a.*", true},
    {"src.txt", "src.txt.", true},
    {"a.b.c", "*.b", false},
    {"a.b", "*.?", true},
    // Case, and characters that only look like wildcards.
    {"A.TXT", "a.txt", true},
    {"\xE9.txt", "\xC9.txt", false},
    {"x~1.txt", "*~1.txt", true},
    {"abcdefghijklmnopqrstuvwxyz.txt", "************~1.txt", false},
};

// A test name that reads like the case: "star_dot_txt_on_a_dot_txt".
std::string CaseName(const ::testing::TestParamInfo<MatchCase>& param) {
    auto spell = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '*') out += "_star_";
            else if (c == '?') out += "_qm_";
            else if (c == '.') out += "_dot_";
            else if (std::isalnum(byte) && byte < 0x80) out += c;
            else out += "_x" + std::to_string(byte) + "_";
        }
        return out.empty() ? std::string("empty") : out;
    };
    return spell(param.param.mask) + "_on_" + spell(param.param.name) + "_" + std::to_string(param.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, WildcardMatchTest, ::testing::ValuesIn(kMatchCases), CaseName);

TEST(WildcardTest, ADoubleByteCharacterIsOneCharacterForAQuestionMark) {
    sim::SimCodePage doubleByte;
    doubleByte.Use(932);
    EXPECT_TRUE(platform::MatchesWildcard(doubleByte, "\x95\x5C.txt", "?.txt"));
    EXPECT_FALSE(platform::MatchesWildcard(doubleByte, "\x95\x5C" "a.txt", "?.txt"));
    EXPECT_TRUE(platform::MatchesWildcard(doubleByte, "\x95\x5C" "a.txt", "??.txt"));
    // Its second byte is no "*" or "?" of the mask either.
    EXPECT_FALSE(platform::MatchesWildcard(doubleByte, "\x95x.txt", "\x95?.txt"));
}

// The uninstaller matches every name that a search returns, including long
// names found only by their 8.3 name: many stars against a long name must
// not take time that grows with the number of ways to place them.
TEST(WildcardTest, ManyStarsAgainstALongNameTakeNoTimeToSpeakOf) {
    sim::SimCodePage codePage;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::MatchesWildcard(codePage, std::string(24, 'a'), "**********b"));
    EXPECT_FALSE(platform::MatchesWildcard(codePage, std::string(14, 'a') + ".txt", "************~1.txt"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(1));
}

}  // namespace
