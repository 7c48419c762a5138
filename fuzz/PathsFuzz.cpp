// The path module, in a single-byte and a double-byte code page: an operand
// accepted as staying inside a folder resolves inside it; the full form of
// a path is its own full form; two spellings that are one place are one
// place whichever is asked first.
//
// Input: a code-page byte, the current folder, a zero byte, a folder, a
// zero byte, an operand or path.

#include <algorithm>
#include <string>
#include <vector>

#include "product/Paths.h"
#include "fuzz/FuzzInput.h"
#include "platform/Text.h"
#include "platform/sim/SimCodePage.h"

namespace {

namespace path = product::path;

// The parts of a full path between its backslashes, character by character.
std::vector<std::string> Parts(platform::CodePage& codePage, const std::string& full) {
    std::vector<std::string> parts(1);
    for (std::size_t at = 0; at < full.size();) {
        const std::size_t length = platform::text::CharLength(codePage, full, at);
        if (length == 1 && full[at] == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += full.substr(at, length);
        }
        at += length;
    }
    if (parts.back().empty()) parts.pop_back();  // a drive root's backslash
    return parts;
}

// A text that ends in the first byte of a double-byte character: no name on
// Windows does (a backslash put after it would become its second byte).
bool EndsInLoneLeadByte(platform::CodePage& codePage, const std::string& text) {
    return !text.empty() && platform::text::CharLength(codePage, text, platform::text::LastCharStart(codePage, text)) == 1 &&
           codePage.IsLeadByte(static_cast<unsigned char>(text.back()));
}

// A full local path, or a share path with its server and share, as the
// installation folder always is.
bool IsRooted(platform::CodePage& codePage, const std::string& full) {
    if (full.size() >= 3 && full[1] == ':' && full[2] == '\\') return true;
    if (full.rfind("\\\\", 0) != 0) return false;
    const std::vector<std::string> parts = Parts(codePage, full.substr(2));
    return parts.size() >= 2 && !parts[0].empty() && !parts[1].empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    sim::SimCodePage codePage;
    codePage.Use(input.Byte() % 2 == 0 ? 1252 : 932);
    const std::string current = path::FullPath(codePage, input.Text('\0'), "C:\\");
    const std::string folderText = input.Text('\0');
    // Operands come from log lines, whose text ends at a zero byte.
    std::string operand = input.Rest();
    operand.resize(std::min(operand.find('\0'), operand.size()));
    // The current folder is a real one, as GetCurrentDirectory gives it.
    if (!IsRooted(codePage, current) || folderText.empty() || EndsInLoneLeadByte(codePage, folderText) ||
        EndsInLoneLeadByte(codePage, operand))
        return 0;

    // The full form is its own full form.
    const std::string full = path::FullPath(codePage, operand, current);
    fuzz::Check(path::FullPath(codePage, full, current) == full,
                "full form of \"" + fuzz::Visible(operand) + "\" changes again: \"" + fuzz::Visible(full) + "\"");

    // One place, asked either way round, and the full form is that place.
    const std::string folder = path::FullPath(codePage, folderText, current);
    fuzz::Check(path::SameCanonicalPath(codePage, operand, folder, current) ==
                    path::SameCanonicalPath(codePage, folder, operand, current),
                "same place is not symmetric");
    fuzz::Check(path::SameCanonicalPath(codePage, operand, full, current), "a path is not where its full form is");

    // An operand that stays inside resolves strictly below the folder.
    if (IsRooted(codePage, folder) && path::StaysInsideFolder(codePage, operand)) {
        const std::vector<std::string> outer = Parts(codePage, path::CanonicalPath(codePage, folder, current));
        const std::vector<std::string> inner =
            Parts(codePage, path::CanonicalPath(codePage, path::Join(codePage, folder, operand), current));
        bool below = inner.size() > outer.size();
        for (std::size_t i = 0; below && i < outer.size(); ++i) below = inner[i] == outer[i];
        fuzz::Check(below, "\"" + fuzz::Visible(operand) + "\" is accepted inside \"" + fuzz::Visible(folder) +
                               "\" but leaves it");
    }
    return 0;
}
