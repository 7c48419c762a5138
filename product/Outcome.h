#pragma once
// How a hand-over of start-up finished: it returned a value to start-up, or
// it asks for the end of the process with an exit code, either normally
// (the process-wide objects are destroyed in reverse order, as after a
// return from start-up) or at once (nothing more of this program runs).
// Only the process's one exit (RunSetupProcess) ends the process.

namespace product {

enum class Ending {
    None,      // the hand-over returned; start-up goes on with value
    Normally,  // exit(value): the normal end-of-process clean-up runs
    AtOnce,    // the process ends now with exit code value, without clean-up
};

struct Outcome {
    Ending ending = Ending::None;
    int value = 0;

    friend constexpr bool operator==(const Outcome&, const Outcome&) = default;
};

[[nodiscard]] constexpr Outcome Returned(int value) { return {Ending::None, value}; }
[[nodiscard]] constexpr Outcome EndNormally(int code) { return {Ending::Normally, code}; }
[[nodiscard]] constexpr Outcome EndAtOnce(int code) { return {Ending::AtOnce, code}; }

// The exit code of a run that the user ended before it changed anything:
// No to the uninstall confirmation or to a version question, or the wizard
// cancelled.
inline constexpr int kExitCancelled = 8;

// Whether an installation is complete: every manifest line that applies was
// carried out (or its file registered for the next start), the product's
// executable is in place, the install log was written whole (the manifest,
// the empty line, the group and every shortcut saved) and every registry
// entry was written. An incomplete installation undoes nothing.
enum class Installation { Complete, Incomplete };

}  // namespace product
