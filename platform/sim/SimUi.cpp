/*
 * Simulates message boxes. MessageBox takes the next queued scripted answer or, with none left,
 * the default button that the flags' button set and MB_DEFBUTTON bits give, records the box in
 * shown_, and Dump lists every recorded box with its flags and answer.
 */
#include "platform/sim/SimUi.h"

#include <array>
#include <cstdio>

namespace sim {

namespace {

// The buttons of each MB_ button set (the low four bits), in order.
const std::array<std::vector<int>, 7> kButtonSets = {{
    {platform::answer::Ok},
    {platform::answer::Ok, platform::answer::Cancel},
    {3, 4, 5},  // Abort, Retry, Ignore
    {platform::answer::Yes, platform::answer::No, platform::answer::Cancel},
    {platform::answer::Yes, platform::answer::No},
    {4, platform::answer::Cancel},  // Retry, Cancel
    {platform::answer::Cancel, 10, 11},  // Cancel, Try Again, Continue
}};

}  // namespace

const std::vector<int>& SimUi::Buttons(std::uint32_t flags) {
    std::size_t set = flags & 0xF;
    // Button-set codes 7 to 15 have no entry and fall back to set 0, the single OK button.
    if (set >= kButtonSets.size()) set = 0;
    return kButtonSets[set];
}

int SimUi::DefaultButton(std::uint32_t flags) {
    const auto& buttons = Buttons(flags);
    // Bits 8 to 11 give the index; MB_YESNO (4) with MB_DEFBUTTON2 (0x100) gives index 1, the No
    // button; an index past the set falls back to its first button.
    std::size_t index = (flags >> 8) & 0xF;  // MB_DEFBUTTON1..4 are 0x000..0x300
    return index < buttons.size() ? buttons[index] : buttons[0];
}

int SimUi::MessageBox(const std::string& text, const std::string& title, std::uint32_t flags) {
    // A faulted box returns 0, is not recorded and consumes no scripted answer.
    if (faults_.ShouldFail("MessageBox")) return 0;
    int answer = DefaultButton(flags);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    shown_.push_back({text, title, flags, answer});
    return answer;
}

std::string SimUi::Dump() const {
    std::string out;
    for (const auto& box : shown_) {
        char line[64];
        // snprintf cuts the prefix to the 64-byte buffer, and the title and text are appended
        // after it in full.
        std::snprintf(line, sizeof line, "[flags 0x%X, answer %d] ", box.flags, box.answer);
        out += line + box.title + ": " + box.text + "\n";
    }
    return out;
}

}  // namespace sim
