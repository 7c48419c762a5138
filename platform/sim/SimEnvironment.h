#pragma once
// The environment of one simulated process: command line, own path,
// environment variables and the IsWow64Process lookup. Sleep moves the
// machine's clock on.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Environment.h"
#include "platform/sim/Faults.h"

namespace sim {

class SimEnvironment final : public platform::Environment {
public:
    SimEnvironment(Faults& faults, std::uint64_t& clock) : faults_(faults), clock_(clock) {}

    // Sets the command line; the arguments are split by the C run-time rules.
    void SetCommandLine(const std::string& commandLine);
    // Sets the program's path and a command line of that path (quoted when it
    // holds a blank) followed by the given arguments.
    void SetProgram(const std::string& modulePath, const std::vector<std::string>& arguments = {});
    void SetModulePath(const std::string& path);
    // Called with the new path whenever a test sets the program's path (the
    // machine keeps its process table in step).
    void OnModulePathSet(std::function<void(const std::string&)> notify) { notify_ = std::move(notify); }
    void SetVariable(const std::string& name, const std::string& value) { variables_[name] = value; }
    // Kernel32 without IsWow64Process (as on older systems), or with it, and
    // the flag that the call reports.
    void SetIsWow64Export(bool present) { hasIsWow64_ = present; }
    void SetWow64(bool wow64) { wow64_ = wow64; }
    // A started program gets its parent's variables and the same system.
    void InheritFrom(const SimEnvironment& parent) {
        variables_ = parent.variables_;
        hasIsWow64_ = parent.hasIsWow64_;
        wow64_ = parent.wow64_;
    }

    [[nodiscard]] std::uint64_t ClockMilliseconds() const { return clock_; }

    std::string CommandLine() override { return commandLine_; }
    std::vector<std::string> Arguments() override;
    std::string ModuleFileName(std::size_t bufferSize) override;
    std::optional<std::string> GetEnv(const std::string& name) override;
    platform::ProcAddress FindKernel32Export(const std::string& name) override;
    std::optional<bool> CallIsWow64Process(platform::ProcAddress isWow64Process) override;
    void Sleep(std::uint32_t milliseconds) override { clock_ += milliseconds; }

private:
    static constexpr platform::ProcAddress kIsWow64Address = 0x7C800000u;

    Faults& faults_;
    std::string commandLine_;
    std::string modulePath_;
    std::function<void(const std::string&)> notify_;
    std::map<std::string, std::string> variables_;
    bool hasIsWow64_ = true;
    bool wow64_ = false;
    std::uint64_t& clock_;
};

}  // namespace sim
