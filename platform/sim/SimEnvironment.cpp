/*
 * Holds one simulated process's command line, module path and variables, and answers the
 * environment queries from them. Queries that Faults can fail return their empty result when it
 * says so. SetProgram joins the path and arguments into the command line, which Arguments later
 * splits back. Setting the path also calls the notify hook.
 */
#include "platform/sim/SimEnvironment.h"

namespace sim {

void SimEnvironment::SetCommandLine(const std::string& commandLine) { commandLine_ = commandLine; }

void SimEnvironment::SetModulePath(const std::string& path) {
    modulePath_ = path;
    if (notify_) notify_(path);
}

void SimEnvironment::SetProgram(const std::string& modulePath, const std::vector<std::string>& arguments) {
    SetModulePath(modulePath);
    bool blank = modulePath.find_first_of(" \t") != std::string::npos;
    std::string line = blank ? "\"" + modulePath + "\"" : modulePath;
    for (const auto& arg : arguments) {
        // An empty argument is quoted as well, so that splitting by the run-time rules gives it
        // back as an argument instead of dropping it.
        bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        line += ' ';
        line += quote ? "\"" + arg + "\"" : arg;
    }
    commandLine_ = line;
}

std::vector<std::string> SimEnvironment::Arguments() { return platform::SplitCommandLine(commandLine_); }

std::string SimEnvironment::ModuleFileName(std::size_t bufferSize) {
    if (faults_.ShouldFail("GetModuleFileName") || bufferSize == 0) return {};
    // The result keeps at most bufferSize - 1 characters, leaving room for the terminating zero,
    // so a buffer of 5 returns the first 4. A zero size returns empty before the subtraction could
    // wrap.
    return modulePath_.substr(0, bufferSize - 1);
}

std::optional<std::string> SimEnvironment::GetEnv(const std::string& name) {
    auto it = variables_.find(name);
    if (it == variables_.end()) return std::nullopt;
    return it->second;
}

platform::ProcAddress SimEnvironment::FindKernel32Export(const std::string& name) {
    if (faults_.ShouldFail("GetProcAddress")) return 0;
    return (name == "IsWow64Process" && hasIsWow64_) ? kIsWow64Address : 0;
}

std::optional<bool> SimEnvironment::CallIsWow64Process(platform::ProcAddress isWow64Process) {
    if (faults_.ShouldFail("IsWow64Process") || isWow64Process != kIsWow64Address) return std::nullopt;
    return wow64_;
}

}  // namespace sim
