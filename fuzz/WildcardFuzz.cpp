// The wildcard matcher against a plain reference matcher, in a single-byte
// and a double-byte code page, and within a time limit per input.
//
// Input: a code-page byte, the mask, a zero byte, the name.

#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/Wildcard.h"
#include "platform/sim/SimCodePage.h"

namespace {

using Chars = std::vector<std::string>;

bool IsLetter(const std::string& c) {
    return c.size() == 1 && ((c[0] >= 'a' && c[0] <= 'z') || (c[0] >= 'A' && c[0] <= 'Z'));
}

bool SameCharacter(const std::string& a, const std::string& b) {
    if (IsLetter(a) && IsLetter(b)) return (a[0] | 0x20) == (b[0] | 0x20);
    return a == b;
}

// The rules written out as they read, one mask character at a time and with
// a memory of the places already tried: "*" any run ("*" before a dot only
// up to the name's last dot), "?" one character or nothing at a dot or at
// the end (with the "?"s after it), "." before a wildcard or the end a dot
// or nothing at the end; "*.*" is "*".
class Reference {
public:
    Reference(Chars name, Chars mask) : name_(std::move(name)), mask_(std::move(mask)) {
        if (mask_ == Chars{"*", ".", "*"}) mask_ = {"*"};
        lastDot_ = name_.size();
        for (std::size_t k = 0; k < name_.size(); ++k)
            if (name_[k] == ".") lastDot_ = k;
    }

    bool Match(std::size_t m, std::size_t n) {
        const auto key = std::make_pair(m, n);
        if (auto known = memory_.find(key); known != memory_.end()) return known->second;
        const bool result = Decide(m, n);
        memory_[key] = result;
        return result;
    }

private:
    std::string MaskAt(std::size_t m) const { return m < mask_.size() ? mask_[m] : std::string(); }

    bool Decide(std::size_t m, std::size_t n) {
        if (m == mask_.size()) return n == name_.size();
        const std::string c = mask_[m];
        const bool nameEnded = n == name_.size();
        if (c == "*") {
            const std::size_t last = MaskAt(m + 1) == "." ? std::max(lastDot_, n) : name_.size();
            for (std::size_t k = n; k <= last; ++k)
                if (Match(m + 1, k)) return true;
            return false;
        }
        if (c == "?") {
            if (nameEnded || name_[n] == ".") {
                std::size_t after = m;
                while (MaskAt(after) == "?") ++after;
                return Match(after, n);
            }
            return Match(m + 1, n + 1);
        }
        const std::string next = MaskAt(m + 1);
        if (c == "." && (next.empty() || next == "?" || next == "*")) {
            if (nameEnded) return Match(m + 1, n);
            return name_[n] == "." && Match(m + 1, n + 1);
        }
        return !nameEnded && SameCharacter(c, name_[n]) && Match(m + 1, n + 1);
    }

    Chars name_;
    Chars mask_;
    std::size_t lastDot_ = 0;
    std::map<std::pair<std::size_t, std::size_t>, bool> memory_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    sim::SimCodePage codePage;
    codePage.Use(input.Byte() % 2 == 0 ? 1252 : 932);
    const std::string mask = input.Text('\0');
    const std::string name = input.Rest();
    // Names and masks of Windows paths stay within a path buffer.
    if (mask.size() > 260 || name.size() > 260) return 0;

    // Processor time of this thread, so that a busy machine does not count.
    const std::clock_t start = std::clock();
    const bool matched = platform::MatchesWildcard(codePage, name, mask);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    fuzz::Check(seconds < 0.2, "matching took " + std::to_string(seconds) + " s: \"" + fuzz::Visible(mask) + "\" on \"" +
                                   fuzz::Visible(name) + "\"");

    Reference reference(platform::SplitCharacters(&codePage, name), platform::SplitCharacters(&codePage, mask));
    fuzz::Check(matched == reference.Match(0, 0), "\"" + fuzz::Visible(mask) + "\" on \"" + fuzz::Visible(name) +
                                                        "\": the matcher says " + (matched ? "yes" : "no"));
    return 0;
}
