// The command line: any arguments written out by the quoting rules split
// back into themselves, and the uninstaller's relaunch line splits back
// into the temporary file, "-delself", its own path and "-s".
//
// Input: a flags byte, then arguments separated by zero bytes (the first
// two are the paths of the relaunch line).

#include <string>
#include <vector>

#include "product/Product.h"
#include "fuzz/FuzzInput.h"
#include "platform/Environment.h"
#include "uninstall/SelfRemoval.h"

namespace {

// An argument after the first, written so that the splitting rules give it
// back: in quotes, a run of backslashes doubled when a quote follows it
// (the closing one included), and a quote as \".
std::string QuoteByTheRules(const std::string& arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// A file path as Windows gives one: no control character, no quote, and a
// name after its last backslash.
bool IsFilePath(const std::string& path) {
    if (path.empty() || path.back() == '\\') return false;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == '"') return false;
    return true;
}

std::string Show(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& arg : args) out += "[" + fuzz::Visible(arg) + "]";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const bool silent = (input.Byte() & 1) != 0;
    std::vector<std::string> args;
    while (!input.Empty()) args.push_back(input.Text('\0'));
    if (args.empty()) return 0;

    // Argument 0 in quotes keeps everything but quotes; every later one
    // comes back exactly.
    std::string program;
    for (char c : args[0])
        if (c != '"') program += c;
    std::string line = "\"" + program + "\"";
    for (std::size_t i = 1; i < args.size(); ++i) line += " " + QuoteByTheRules(args[i]);
    std::vector<std::string> expected = args;
    expected[0] = program;
    const std::vector<std::string> split = platform::SplitCommandLine(line);
    fuzz::Check(split == expected, "\"" + fuzz::Visible(line) + "\" splits into " + Show(split));

    if (args.size() >= 2 && IsFilePath(args[0]) && IsFilePath(args[1])) {
        const std::string relaunch = uninstall::RelaunchCommandLine(args[0], args[1], silent);
        std::vector<std::string> wanted = {args[0], product::kFinishRemovalArgument, args[1]};
        if (silent) wanted.emplace_back("-s");
        const std::vector<std::string> back = platform::SplitCommandLine(relaunch);
        fuzz::Check(back == wanted, "relaunch line \"" + fuzz::Visible(relaunch) + "\" splits into " + Show(back));
    }
    return 0;
}
