// Runs a fuzz target over files and folders of inputs without the fuzzing
// engine: the build's own compiler and sanitizers, each input once, each
// within a time limit. This is how the test run holds every target to its
// seed corpus and to the reproductions of the faults found so far.
//
//   target_replay [--seconds N] PATH...   (a folder stands for its files)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"

namespace {

const char* g_current = "";

extern "C" void OnTimeLimit(int) {
    // Only async-signal-safe calls here.
    const char message[] = "time limit passed on input: ";
    (void)!write(2, message, sizeof message - 1);
    (void)!write(2, g_current, std::char_traits<char>::length(g_current));
    (void)!write(2, "\n", 1);
    _exit(70);
}

std::vector<std::filesystem::path> InputsOf(const std::vector<std::string>& paths) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& path : paths) {
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else {
            inputs.emplace_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seconds = 10;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            paths.push_back(arg);
        }
    }
    const auto inputs = InputsOf(paths);
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    std::signal(SIGALRM, OnTimeLimit);
    const auto start = std::chrono::steady_clock::now();
    for (const auto& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const std::string name = input.string();
        g_current = name.c_str();
        alarm(seconds);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        alarm(0);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%zu inputs, %lld ms\n", inputs.size(), static_cast<long long>(elapsed.count()));
    return 0;
}
