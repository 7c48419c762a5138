// Restart-time operations on the simulated Windows: registered with the
// system where it can, else as lines of WININIT.INI's "rename" section,
// which must fit in its buffer.
#include "product/RestartOperations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/Machine.h"

namespace {

constexpr const char* kWininit = "C:\\windows\\WININIT.INI";

class RestartOperationsTest : public ::testing::Test {
protected:
    [[nodiscard]] std::optional<std::string> Text(const std::string& path) const { return machine.files.FileText(path); }
    [[nodiscard]] std::vector<std::string> Pending() const {
        std::vector<std::string> ops;
        for (const auto& op : machine.files.PendingRestartOperations())
            ops.push_back(op.to ? op.from + " -> " + *op.to : "delete " + op.from);
        return ops;
    }
    [[nodiscard]] std::string Wininit() {
        std::string lines;
        const std::uint32_t length = system.files.GetProfileSection("WININIT.INI", "rename", 16384, lines);
        return lines.substr(0, length);
    }

    sim::Machine machine;
    platform::System& system = machine.System();
};

TEST_F(RestartOperationsTest, RestartOperationsAreRegisteredWithTheSystemWhenItCan) {
    EXPECT_TRUE(product::DeleteAtRestart(system, "C:\\Temp\\a.tmp"));
    EXPECT_TRUE(product::ReplaceAtRestart(system, "C:\\x.new", "C:\\x"));
    EXPECT_EQ(Pending(), (std::vector<std::string>{"delete C:\\Temp\\a.tmp", "C:\\x.new -> C:\\x"}));
    EXPECT_FALSE(machine.files.Exists(kWininit));
}

TEST_F(RestartOperationsTest, WithoutTheServiceWininitGainsLinesAfterTheOnesItHad) {
    machine.files.SetRestartServiceAvailable(false);
    machine.files.AddFile(kWininit, "[rename]\r\nC:\\earlier=C:\\earlier.new\r\n[other]\r\nkeep=1\r\n");
    EXPECT_TRUE(product::DeleteAtRestart(system, "C:\\Temp\\a.tmp"));
    EXPECT_TRUE(product::ReplaceAtRestart(system, "C:\\x.new", "C:\\x"));
    const std::string expected =
        std::string("C:\\earlier=C:\\earlier.new") + '\0' + "NUL=C:\\Temp\\a.tmp" + '\0' + "C:\\x=C:\\x.new" + '\0';
    EXPECT_EQ(Wininit(), expected);
    EXPECT_TRUE(Pending().empty());
    std::string other;
    EXPECT_GT(system.files.GetProfileSection("WININIT.INI", "other", 16384, other), 0u);
}

TEST_F(RestartOperationsTest, ALineThatWouldOverflowTheSectionBufferIsNotWritten) {
    machine.files.SetRestartServiceAvailable(false);
    // A section of 16344 bytes, each line with its zero: the buffer of 16384
    // then holds one more line of at most 38 characters, its zero and the
    // section's final zero.
    constexpr std::size_t kUsed = 16344;
    std::string section = "[rename]\r\n";
    std::size_t used = 0;
    for (int i = 0; used + 100 < kUsed - 100; ++i) {
        const std::string line = "C:\\f" + std::to_string(i) + "=" + std::string(80, 'x');
        section += line + "\r\n";
        used += line.size() + 1;
    }
    const std::string last = "C:\\last=" + std::string(kUsed - used - 1 - 8, 'y');
    section += last + "\r\n";
    used += last.size() + 1;
    ASSERT_EQ(used, kUsed);
    machine.files.AddFile(kWininit, section);
    ASSERT_EQ(Wininit().size(), kUsed);

    // "NUL=C:\" and 32 more characters make 39: nothing is written.
    EXPECT_FALSE(product::DeleteAtRestart(system, "C:\\" + std::string(32, 'p')));
    EXPECT_EQ(Text(kWininit), section);
    // 38 characters fit exactly.
    EXPECT_TRUE(product::DeleteAtRestart(system, "C:\\" + std::string(31, 'p')));
    EXPECT_EQ(Wininit().size(), 16384u - 1u);
}

}  // namespace
