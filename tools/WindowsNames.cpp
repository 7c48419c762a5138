/*
 * Judges one part of a path the way Windows treats a file or folder name, and gives a readable
 * reason. ProblemWithName checks the characters first, then the device stem found by DeviceStem
 * and IsDeviceName, then a trailing dot or blank. FirstNonAscii separately finds the first byte
 * outside ASCII.
 */
#include "tools/WindowsNames.h"

#include <array>
#include <cstdio>

#include "tools/ReleaseFolder.h"

namespace tools {

namespace {

constexpr std::string_view kReserved = "<>:\"/\\|";
constexpr std::string_view kWildcards = "*?";
constexpr std::array<std::string_view, 4> kDevices{"con", "prn", "aux", "nul"};
constexpr std::array<std::string_view, 2> kNumberedDevices{"com", "lpt"};

// The part before the first dot, without trailing blanks: Windows opens the
// device for "nul", "NUL.txt" and "nul .log" alike.
std::string DeviceStem(std::string_view name) {
    std::string stem = FoldCase(std::string(name.substr(0, name.find('.'))));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    return stem;
}

bool IsDeviceName(const std::string& stem) {
    for (auto device : kDevices) {
        if (stem == device) return true;
    }
    for (auto device : kNumberedDevices) {
        // Only a digit from 1 to 9 makes a numbered device: com1 and lpt9 match, while com0 and
        // com10 do not.
        if (stem.size() == 4 && stem.compare(0, 3, device) == 0 && stem[3] >= '1' && stem[3] <= '9') return true;
    }
    return false;
}

std::string Quoted(char c) {
    if (static_cast<unsigned char>(c) < 0x20) {
        char code[8];
        // Control characters are shown in hex; a tab gives "the control character 0x09".
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        return std::string("the control character ") + code;
    }
    return std::string("the character \"") + c + "\"";
}

}  // namespace

std::optional<NameProblem> ProblemWithName(std::string_view name, bool wildcards) {
    // Characters are tested before the device name, so "nul|" is reported for its "|", and "nul."
    // is reported as a device rather than for its trailing dot. An empty name passes every test.
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || kReserved.find(c) != std::string_view::npos ||
            (!wildcards && kWildcards.find(c) != std::string_view::npos))
            return NameProblem{NameVerdict::Refused, Quoted(c)};
    }
    const std::string stem = DeviceStem(name);
    if (IsDeviceName(stem)) {
        std::string upper = stem;
        // The message is uppercased in ASCII only, so the stem "aux" gives "the device name AUX".
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return NameProblem{NameVerdict::Refused, "the device name " + upper};
    }
    if (!name.empty() && name.back() == '.') return NameProblem{NameVerdict::Changed, "its trailing dot"};
    if (!name.empty() && name.back() == ' ') return NameProblem{NameVerdict::Changed, "its trailing blank"};
    return std::nullopt;
}

std::size_t FirstNonAscii(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
    }
    return std::string_view::npos;
}

}  // namespace tools
