#pragma once
// Windows wildcard matching of one name against one search mask, as
// FindFirstFileA applies it to long names: "*" takes any run, "?" one
// character (or nothing at a dot or at the end of the name), "*.*" matches
// everything and "*." names without a dot. ASCII letters compare without
// regard to case; double-byte characters compare exactly. The time taken
// grows with the product of the two lengths, whatever the number of stars.

#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

namespace platform {

// Both texts given as their characters, one string per character.
[[nodiscard]] bool MatchesWildcard(const std::vector<std::string>& name, const std::vector<std::string>& mask);

// The characters of a text in the code page; every byte is one character
// without a code page.
[[nodiscard]] std::vector<std::string> SplitCharacters(CodePage* codePage, std::string_view text);

[[nodiscard]] bool MatchesWildcard(CodePage& codePage, std::string_view name, std::string_view mask);

}  // namespace platform
