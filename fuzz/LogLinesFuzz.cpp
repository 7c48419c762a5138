// The log and manifest line reader and the two operand readings, in a
// single-byte and a double-byte code page, against a small model of the
// line rules: text mode (CR LF reads as LF, Ctrl-Z ends the file), pieces of
// at most 511 bytes of which only a line's first counts, a line's text
// ending at its first zero byte, a byte-order mark dropped, trailing bytes
// up to 0x20 removed but never the first byte.
//
// Input: a code-page byte, then the file's bytes.

#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/sim/Machine.h"
#include "product/InstallLog.h"

namespace {

constexpr const char* kLogPath = "C:\\log.txt";
constexpr std::size_t kPiece = 511;

// The file as text mode reads it: CR LF as LF, nothing from a Ctrl-Z on.
std::string TextModeBytes(std::string_view file) {
    std::string bytes;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\x1A') break;
        if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        bytes += file[i];
    }
    return bytes;
}

std::vector<std::string> ModelLines(std::string_view file) {
    const std::string bytes = TextModeBytes(file);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A line runs to its LF (included) or to the end of the file; only
        // its first 511 bytes are its text.
        const std::size_t lf = bytes.find('\n', at);
        const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
        std::string line = bytes.substr(at, std::min(end - at, kPiece));
        at = end;
        line = line.substr(0, line.find('\0'));
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        while (line.size() > 1 && static_cast<unsigned char>(line.back()) <= 0x20) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The offset of the first ">" that is a character of its own in the code page.
std::size_t FirstGreaterThan(platform::CodePage& codePage, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '>') return i;
        if (codePage.IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
    }
    return std::string_view::npos;
}

std::string TrimEnd(std::string_view s) {
    while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string TrimStart(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
    return std::string(s);
}

void CheckOperands(platform::CodePage& codePage, const std::string& line) {
    for (const auto& tag : product::kLogTags) {
        if (line.compare(0, tag.tag.size(), tag.tag) != 0) continue;
        const std::string operand = line.substr(tag.tag.size());
        const auto entry = product::ParseLogEntry(codePage, line);
        fuzz::Check(entry && entry->kind == tag.kind && entry->operand == operand, "entry of " + fuzz::Visible(line));
        if (tag.operand != product::OperandForm::Copy) return;

        const std::size_t gt = FirstGreaterThan(codePage, operand);
        const std::string source = gt == std::string::npos ? operand : TrimEnd(operand.substr(0, gt));
        fuzz::Check(entry->source == source && entry->target.has_value() == (gt != std::string::npos) &&
                        (!entry->target || *entry->target == TrimStart(operand.substr(gt + 1))),
                    "install operand of " + fuzz::Visible(line));

        const std::string cut = line.substr(0, line.find(" | "));
        std::string removal;
        if (cut.size() >= tag.tag.size()) {
            const std::string rest = cut.substr(tag.tag.size());
            const std::size_t at = FirstGreaterThan(codePage, rest);
            removal = at == std::string::npos ? rest : TrimStart(rest.substr(at + 1));
        }
        fuzz::Check(product::SplitRemovalOperand(codePage, line, tag.tag) == removal,
                    "removal operand of " + fuzz::Visible(line));
        return;
    }
    fuzz::Check(!product::EntryKindOf(line), "a line without a tag taken as an entry: " + fuzz::Visible(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    sim::Machine machine;
    const int codePages[] = {1252, 932, 936};
    machine.codePage.Use(codePages[input.Byte() % 3]);
    const std::string file = input.Rest();
    machine.files.AddFile(kLogPath, file);

    platform::System& system = machine.System();
    platform::ScopedFile log(system.files, system.files.OpenText(kLogPath));
    fuzz::Check(static_cast<bool>(log), "the log cannot be opened");
    std::vector<std::string> lines;
    std::string line;
    while (product::ReadLogLine(system, log.Get(), line)) lines.push_back(line);

    const std::vector<std::string> model = ModelLines(file);
    for (std::size_t i = 0; i < std::max(lines.size(), model.size()); ++i) {
        const std::string read = i < lines.size() ? lines[i] : "(none)";
        const std::string expected = i < model.size() ? model[i] : "(none)";
        fuzz::Check(read == expected, "line " + std::to_string(i + 1) + ": read \"" + fuzz::Visible(read) +
                                          "\", the rules give \"" + fuzz::Visible(expected) + "\"");
    }
    for (const auto& each : lines) CheckOperands(machine.codePage, each);
    return 0;
}
