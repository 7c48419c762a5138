/*
 * Rounds region sizes to the allocation granularity and reads and writes the list region's
 * little-endian words, with the stored count kept within 0..1000.
 */
#include "instances/InstanceList.h"

#include <algorithm>

namespace instances {

std::uint32_t RoundToGranularity(std::uint32_t size, std::uint32_t granularity) {
    if (granularity == 0) return size;
    // With size 4008 and granularity 65536: (4008 + 65535) / 65536 = 1, and 1 * 65536 gives 65536.
    return (size + granularity - 1) / granularity * granularity;
}

std::uint32_t ReadWord(std::span<const unsigned char> region, std::size_t offset) {
    return static_cast<std::uint32_t>(region[offset]) | static_cast<std::uint32_t>(region[offset + 1]) << 8 |
           static_cast<std::uint32_t>(region[offset + 2]) << 16 | static_cast<std::uint32_t>(region[offset + 3]) << 24;
}

void WriteWord(std::span<unsigned char> region, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) region[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::int32_t InstanceList::Count() const {
    const auto stored = static_cast<std::int32_t>(ReadWord(region_, kCountOffset));
    // A stored 0xFFFFFFFF reads as -1 and becomes 0; a stored 5000 becomes 1000.
    return std::clamp(stored, 0, kMaxInstances);
}

}  // namespace instances
