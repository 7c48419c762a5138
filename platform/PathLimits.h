#pragma once
// The path limit of the ANSI functions of Windows (MAX_PATH): a path buffer
// holds 260 bytes, so a path holds at most 259 characters before its
// terminating zero. Every check against that limit goes through
// FitsInPathBuffer.

#include <cstddef>

namespace platform {

// The bytes of a path buffer, the terminating zero included.
inline constexpr std::size_t kPathBufferBytes = 260;
// The longest path that such a buffer holds.
inline constexpr std::size_t kMaxPathLength = kPathBufferBytes - 1;

// True when a path of that many bytes fits in a path buffer with its zero.
[[nodiscard]] constexpr bool FitsInPathBuffer(std::size_t pathLength) { return pathLength <= kMaxPathLength; }

}  // namespace platform
