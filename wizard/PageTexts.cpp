#include "wizard/PageTexts.h"

#include <cstdio>
#include <vector>

namespace wizard {

namespace {

constexpr const char* kAgreementFile = "agreement.txt";
// The version line holds two short lines of text; the formatted text is cut
// to this buffer.
constexpr std::size_t kVersionLineBuffer = 512;

}  // namespace

std::string FormatVersionLine(const std::string& format, const product::ProductVersion& version) {
    char suffix[32] = "";
    if (version.fourth != 0) std::snprintf(suffix, sizeof suffix, "Beta %d", static_cast<int>(version.fourth));
    std::vector<char> line(kVersionLineBuffer, '\0');
    const int length = std::snprintf(line.data(), line.size(), format.c_str(), static_cast<int>(version.major),
                                     static_cast<int>(version.minor), static_cast<int>(version.third), suffix);
    if (length < 0) return {};
    return std::string(line.data(), std::min(static_cast<std::size_t>(length), line.size() - 1));
}

std::string ReadAgreementText(platform::System& system) {
    return system.files.ReadFile(kAgreementFile).value_or(std::string());
}

}  // namespace wizard
