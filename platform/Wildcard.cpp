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

// The index of the name's last dot; the name's length when it has none.
std::size_t LastDot(const std::vector<std::string>& name) {
    std::size_t lastDot = name.size();
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (name[k] == ".") lastDot = k;
    }
    return lastDot;
}

// The matching of FsRtlIsNameInExpression: a star takes any run; a DOS star
// any run that stays before the name's last dot; a DOS question mark one
// character, or nothing at a dot or the end of the name (and so do the DOS
// question marks after it); a DOS dot a dot, or nothing at the end of the
// name. It fills a table of "the mask from token t matches the name from
// character k", from the ends backwards, so that its time is the product of
// the two lengths however many stars the mask holds.
bool Matches(const std::vector<Token>& mask, const std::vector<std::string>& name) {
    const std::size_t tokens = mask.size();
    const std::size_t chars = name.size();
    const std::size_t lastDot = LastDot(name);
    // The first token at or after t that is no DOS question mark.
    std::vector<std::size_t> afterQuestionMarks(tokens + 1, tokens);
    for (std::size_t t = tokens; t-- > 0;)
        afterQuestionMarks[t] = mask[t].kind == Wild::DosQm ? afterQuestionMarks[t + 1] : t;

    std::vector<char> table((tokens + 1) * (chars + 1), 0);
    auto matches = [&](std::size_t t, std::size_t k) -> char& { return table[t * (chars + 1) + k]; };
    matches(tokens, chars) = 1;
    for (std::size_t t = tokens; t-- > 0;) {
        const Token& token = mask[t];
        for (std::size_t k = chars + 1; k-- > 0;) {
            const bool atEnd = k == chars;
            bool result = false;
            switch (token.kind) {
                case Wild::Star:
                    result = matches(t + 1, k) || (!atEnd && matches(t, k + 1));
                    break;
                case Wild::DosStar:
                    result = matches(t + 1, k) || (k < lastDot && matches(t, k + 1));
                    break;
                case Wild::DosQm:
                    result = atEnd || name[k] == "." ? matches(afterQuestionMarks[t], k) : matches(t + 1, k + 1);
                    break;
                case Wild::DosDot:
                    result = atEnd ? matches(t + 1, k) : name[k] == "." && matches(t + 1, k + 1);
                    break;
                case Wild::Literal:
                    result = !atEnd && SameChar(token.text, name[k]) && matches(t + 1, k + 1);
                    break;
            }
            matches(t, k) = result ? 1 : 0;
        }
    }
    return matches(0, 0) != 0;
}

}  // namespace

bool MatchesWildcard(const std::vector<std::string>& name, const std::vector<std::string>& mask) {
    return Matches(CompileMask(mask), name);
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
