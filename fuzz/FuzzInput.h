#pragma once
// The fuzzer's bytes taken apart into the parts a target needs: single
// bytes for choices, and texts that end at a separator byte or at the end
// of the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    // The next byte, or 0 when none is left.
    std::uint8_t Byte() {
        if (rest_.empty()) return 0;
        const auto byte = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return byte;
    }

    // The text up to the next separator byte (which is consumed), or the rest.
    std::string Text(char separator) {
        const std::size_t end = rest_.find(separator);
        std::string text(rest_.substr(0, end));
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return text;
    }

    std::string Rest() {
        std::string text(rest_);
        rest_ = {};
        return text;
    }

    [[nodiscard]] bool Empty() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// Stops the run with a message: the fuzzer keeps the input that led here.
[[noreturn]] void Fail(const std::string& what);

// Fails unless the condition holds.
inline void Check(bool condition, const std::string& what) {
    if (!condition) Fail(what);
}

// The bytes of a text with every byte outside the printable ASCII range as \xNN.
std::string Visible(std::string_view bytes);

}  // namespace fuzz

// The entry every target defines, as libFuzzer calls it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
