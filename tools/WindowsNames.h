#pragma once
// What Windows does with one part of a path (a folder or file name): refuse
// it (a reserved character, a control character, a device name such as
// "NUL" or "com1.txt"), change it (it drops trailing dots and blanks), or
// take it as it is.

#include <optional>
#include <string>
#include <string_view>

namespace tools {

enum class NameVerdict { Refused, Changed };

struct NameProblem {
    NameVerdict verdict;
    std::string why;  // "the character \"|\"", "the device name AUX", "its trailing dot"
};

// `wildcards` allows "*" and "?", as in the last part of a search pattern.
[[nodiscard]] std::optional<NameProblem> ProblemWithName(std::string_view name, bool wildcards);

// The first byte outside ASCII, or npos.
[[nodiscard]] std::size_t FirstNonAscii(std::string_view text);

}  // namespace tools
