// The Welcome page's version line and the Agreement page's text.
#include <gtest/gtest.h>

#include "platform/sim/Machine.h"
#include "wizard/PageTexts.h"

namespace {

// The fourth version field fills the %s: 0 leaves it empty, so a blank stays before the newline,
// and 3 gives "Beta 3"; the minor and build fields are padded to two digits.
struct VersionCase {
    const char* name;
    product::ProductVersion version;
    std::string expected;
};

const VersionCase kVersionCases[] = {
    {"released_ends_in_blank", {6, 5, 1, 0}, "Lumetra ver. 6.05.01 \n(c) Maker"},
    {"beta_suffix", {6, 50, 12, 3}, "Lumetra ver. 6.50.12 Beta 3\n(c) Maker"},
    {"zero_minor_two_digits", {6, 0, 12, 0}, "Lumetra ver. 6.00.12 \n(c) Maker"},
};

class VersionLines : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionLines, FormatTheTemplateText) {
    EXPECT_EQ(wizard::FormatVersionLine("Lumetra ver. %d.%02d.%02d %s\n(c) Maker", GetParam().version),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionLines, ::testing::ValuesIn(kVersionCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AgreementText, IsTheWorkingDirectoryFileByteForByte) {
    sim::Machine m;
    // The explicit length of 25 keeps the zero byte and the three bytes after it, which a plain
    // literal would cut off at the zero.
    const std::string text("Licence\r\nline two\r\n\x00\xFF end", 25);
    m.files.AddFile("C:\\Downloads\\agreement.txt", text);
    m.files.AddFile("C:\\Other\\agreement.txt", "other");
    // Only the file in the current folder may be read; the one under C:\Other must not be.
    ASSERT_TRUE(m.files.SetCurrentDirectory("C:\\Downloads"));
    EXPECT_EQ(wizard::ReadAgreementText(m.System()), text);
}

TEST(AgreementText, IsEmptyWithoutAFile) {
    sim::Machine m;
    m.files.AddFolder("C:\\Downloads");
    ASSERT_TRUE(m.files.SetCurrentDirectory("C:\\Downloads"));
    // The folder exists but holds no agreement file, so the text is empty rather than an error.
    EXPECT_EQ(wizard::ReadAgreementText(m.System()), "");
}

}  // namespace
