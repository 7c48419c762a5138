#include "product/RestartOperations.h"

#include <cstdint>
#include <optional>

namespace product {

namespace {

// Adds one line to the "rename" section of WININIT.INI, which the system
// carries out at its next start.
bool AppendWininitLine(platform::System& system, const std::string& line) {
    std::string section;
    const std::uint32_t length =
        system.files.GetProfileSection(kWininitFile, kWininitSection, kWininitSectionBuffer, section);
    // The section, the new line with its zero and the final zero must fit in
    // the section buffer together. When they do not, nothing is written and
    // the registration fails: writing back a section cut to the buffer would
    // silently drop restart operations that it already holds.
    if (length + line.size() + 2 > kWininitSectionBuffer) return false;
    section.resize(length);
    section += line;
    section += '\0';
    return system.files.WriteProfileSection(kWininitFile, kWininitSection, section);
}

}  // namespace

bool DeleteAtRestart(platform::System& system, const std::string& path) {
    if (system.files.MoveFileAtRestart(path, std::nullopt)) return true;
    // No test of the Windows version: the refusal alone selects the fallback.
    return AppendWininitLine(system, "NUL=" + path);
}

bool ReplaceAtRestart(platform::System& system, const std::string& newFile, const std::string& fileToReplace) {
    if (system.files.MoveFileAtRestart(newFile, fileToReplace)) return true;
    return AppendWininitLine(system, fileToReplace + "=" + newFile);
}

bool MoveAside(platform::System& system, const std::string& path) {
    auto& files = system.files;
    std::string aside = path + kAsideSuffix;
    if (files.Exists(aside) && !files.DeleteFile(aside)) {
        (void)DeleteAtRestart(system, aside);
        aside = path + kSecondAsideSuffix;
        (void)files.DeleteFile(aside);
    }
    if (!files.MoveFile(path, aside)) return false;
    (void)DeleteAtRestart(system, aside);
    return true;
}

}  // namespace product
