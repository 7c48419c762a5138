// The contract tests on the real binding: contract_tests.exe under Wine, in
// a 32-bit Windows and under WOW64 in a 64-bit one. Both runs must pass the
// very cases that the simulation passes, no fewer.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "tests/e2e/WineHarness.h"

namespace e2e {
namespace {

// The number in a runner's closing line, "<backend>: N passed, 0 failed";
// -1 when the line is not there or something failed.
int PassedCount(const std::string& output, const std::string& backend) {
    static const std::regex kClosing(R"((?:^|\n)(\w+): ([0-9]+) passed, 0 failed\r?\n?$)");
    std::smatch match;
    if (!std::regex_search(output, match, kClosing) || match[1] != backend) return -1;
    return std::stoi(match[2]);
}

// Runs the contract tests on the simulation, beside this program.
std::string SimulationOutput() {
    const std::filesystem::path sim = std::filesystem::canonical("/proc/self/exe").parent_path() / "contract_sim";
    std::string output;
    FILE* pipe = popen((sim.string() + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    pclose(pipe);
    return output;
}

class ContractTest : public testing::TestWithParam<Arch> {};

TEST_P(ContractTest, AllContractsHold) {
    ASSERT_TRUE(std::filesystem::exists(ContractTestsExe())) << "build the win32 preset first";
    const std::string simulation = SimulationOutput();
    const int simulated = PassedCount(simulation, "sim");
    ASSERT_GT(simulated, 0) << simulation;

    WinePrefix prefix(GetParam(), Screen::Xvfb);
    RunResult run = prefix.Run(ContractTestsExe(), {}, 600);
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(PassedCount(run.output, "win32"), simulated) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Wine, ContractTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

}  // namespace
}  // namespace e2e
