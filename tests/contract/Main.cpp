// Runs every contract test (or those whose "Suite.Name" contains one of the
// arguments) with a fresh backend each, and ends with "N passed, N failed".
// Started with "--child" it is a helper process of a test instead.
#include <cstring>

#include "tests/contract/Contract.h"

namespace contract {

namespace {
// Failures reported since main reset it before the current test; ReportFailure raises it and main
// reads it once the test's backend is gone.
int g_failuresInTest = 0;
}

// A function-local static is built on its first call, so it exists whenever it is first used, even
// during other files' static initialization.
std::vector<TestCase>& Registry() {
    static std::vector<TestCase> tests;
    return tests;
}

std::vector<ChildRoleEntry>& ChildRoles() {
    static std::vector<ChildRoleEntry> roles;
    return roles;
}

// The first entry with that name wins; an unknown name gives nullptr.
ChildRole FindChildRole(const std::string& name) {
    for (const auto& entry : ChildRoles()) {
        if (name == entry.name) return entry.role;
    }
    return nullptr;
}

std::optional<Child> StartChild(Backend& backend, const std::string& role, const std::string& argument,
                                const std::string& currentFolder) {
    auto started = backend.StartChild(role, argument, currentFolder);
    // A child that does not start counts as a failure of the running test, and the empty result
    // lets the test return early.
    if (!started) {
        ReportFailure(__FILE__, __LINE__, "the child " + role + " did not start");
        return std::nullopt;
    }
    return std::optional<Child>(std::in_place, backend.System().processes, *started);
}

void ReportFailure(const char* file, int line, const std::string& what) {
    ++g_failuresInTest;
    std::printf("  %s:%d: %s\n", file, line, what.c_str());
}

}  // namespace contract

namespace {

bool Selected(const std::string& fullName, int argc, char** argv) {
    // With no arguments every test runs; otherwise a substring match, so "Modules" selects every
    // Modules test.
    if (argc <= 1) return true;
    for (int i = 1; i < argc; ++i) {
        if (fullName.find(argv[i]) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return contract::RunChild(argc, argv);
    int passed = 0;
    int failed = 0;
    int number = 0;
    for (const auto& test : contract::Registry()) {
        std::string fullName = std::string(test.suite) + "." + test.name;
        if (!Selected(fullName, argc, argv)) continue;
        contract::g_failuresInTest = 0;
        {
            // The block ends the backend before the tally, so failures reported while it is torn
            // down still count against this test.
            auto backend = contract::MakeBackend(++number);
            test.body(*backend);
        }
        if (contract::g_failuresInTest == 0) {
            ++passed;
            std::printf("[ ok ] %s\n", fullName.c_str());
        } else {
            ++failed;
            std::printf("[FAIL] %s\n", fullName.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("%s: %d passed, %d failed\n", contract::BackendName(), passed, failed);
    // A run in which no test was selected also exits with 1.
    return failed == 0 && passed > 0 ? 0 : 1;
}
