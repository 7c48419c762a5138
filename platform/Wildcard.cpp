#include "platform/Wildcard.h"

#include <cstddef>

namespace platform {

namespace {

// A search mask after the conversion FindFirstFileA applies: "?" becomes a
// DOS question mark, "*" before a dot a DOS star, a dot before "?", "*" or
// the end a DOS dot; "*.*" is plain "*".
enum class Wild { Literal, Star, DosStar, DosQm, DosDot };
struct Token {
    Wild kind;
    std::string text;
};

std::vector<Token> CompileMask(const std::vector<std::string>& mask) {
    if (mask == std::vector<std::string>{"*", ".", "*"}) return {{Wild::Star, "*"}};
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const std::string& c = mask[i];
        const std::string next = i + 1 < mask.size() ? mask[i + 1] : std::string();
        if (c == "?") {
            tokens.push_back({Wild::DosQm, c});
        } else if (c == "*") {
            tokens.push_back({next == "." ? Wild::DosStar : Wild::Star, c});
        } else if (c == "." && (next.empty() || next == "?" || next == "*")) {
            tokens.push_back({Wild::DosDot, c});
        } else {
            tokens.push_back({Wild::Literal, c});
        }
    }
    return tokens;
}

char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameChar(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    if (a.size() == 1) return FoldUpper(a[0]) == FoldUpper(b[0]);
    return a == b;
}

// The matching of FsRtlIsNameInExpression: a star takes any run; a DOS star
// any run that stays before the name's last dot; a DOS question mark one
// character, or nothing at a dot or the end of the name; a DOS dot a dot, or
// nothing at the end of the name.
bool Matches(const std::vector<Token>& mask, std::size_t t, const std::vector<std::string>& name, std::size_t n) {
    if (t == mask.size()) return n == name.size();
    const Token& token = mask[t];
    switch (token.kind) {
        case Wild::Star:
            for (std::size_t k = n; k <= name.size(); ++k) {
                if (Matches(mask, t + 1, name, k)) return true;
            }
            return false;
        case Wild::DosStar: {
            std::size_t lastDot = name.size();
            for (std::size_t k = 0; k < name.size(); ++k) {
                if (name[k] == ".") lastDot = k;
            }
            std::size_t limit = lastDot >= n ? lastDot : n;
            for (std::size_t k = n; k <= limit; ++k) {
                if (Matches(mask, t + 1, name, k)) return true;
            }
            return false;
        }
        case Wild::DosQm:
            if (n == name.size() || name[n] == ".") {
                std::size_t after = t;
                while (after < mask.size() && mask[after].kind == Wild::DosQm) ++after;
                return Matches(mask, after, name, n);
            }
            return Matches(mask, t + 1, name, n + 1);
        case Wild::DosDot:
            if (n == name.size()) return Matches(mask, t + 1, name, n);
            return name[n] == "." && Matches(mask, t + 1, name, n + 1);
        case Wild::Literal:
            return n < name.size() && SameChar(token.text, name[n]) && Matches(mask, t + 1, name, n + 1);
    }
    return false;
}

}  // namespace

bool MatchesWildcard(const std::vector<std::string>& name, const std::vector<std::string>& mask) {
    return Matches(CompileMask(mask), 0, name, 0);
}

std::vector<std::string> SplitCharacters(CodePage* codePage, std::string_view text) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = codePage != nullptr && i + 1 < text.size() &&
                          codePage->IsLeadByte(static_cast<unsigned char>(text[i]));
        const std::size_t length = pair ? 2 : 1;
        chars.emplace_back(text.substr(i, length));
        i += length;
    }
    return chars;
}

bool MatchesWildcard(CodePage& codePage, std::string_view name, std::string_view mask) {
    return MatchesWildcard(SplitCharacters(&codePage, name), SplitCharacters(&codePage, mask));
}

}  // namespace platform
