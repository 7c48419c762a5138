#pragma once
// The product's shared list of running processes as it lies in shared
// memory: the kernel object names, the region sizes and the layout of the
// list region. The product's own executable reads and writes the same list,
// so every value here is a format shared between processes. The list is
// read and written byte by byte, little-endian, at fixed offsets, never
// through a structure of native types.

#include <cstddef>
#include <cstdint>
#include <span>

namespace instances {

// The list's name ends the name of every kernel object of the list.
inline constexpr char kListName[] = "Orvane.Lumetra-QX.v4";
inline constexpr char kMappingPrefix[] = "COXInstanceManager_FileMap_";
inline constexpr char kListMutexPrefix[] = "COXInstanceManager_InstanceList_Mutex_";
inline constexpr char kAdditionalMutexPrefix[] = "COXInstanceManager_Additional_Mutex_";

// At most this many processes are listed.
inline constexpr std::int32_t kMaxInstances = 1000;

// The list region: format word, count, then the 1000 id slots. The
// additional region follows it in the mapping; this program never maps it.
inline constexpr std::size_t kFormatOffset = 0;
inline constexpr std::size_t kCountOffset = 4;
inline constexpr std::size_t kIdsOffset = 8;
inline constexpr std::uint32_t kListRegionSize = kIdsOffset + 4 * kMaxInstances;  // 4008
inline constexpr std::uint32_t kAdditionalRegionSize = 1024;
// The format word a reset writes.
inline constexpr std::uint32_t kListFormat = 1;

// Posted to the main windows of the listed processes; lParam is the id
// that joined (before it is stored) or left (after it is taken out).
inline constexpr std::uint32_t kWmInstanceAdded = 1946;
inline constexpr std::uint32_t kWmInstanceRemoved = 1947;

// A size rounded up to the next multiple of the allocation granularity; a
// multiple stays as it is.
[[nodiscard]] std::uint32_t RoundToGranularity(std::uint32_t size, std::uint32_t granularity);

// The 32-bit little-endian word at an offset of the list region.
[[nodiscard]] std::uint32_t ReadWord(std::span<const unsigned char> region, std::size_t offset);
void WriteWord(std::span<unsigned char> region, std::size_t offset, std::uint32_t value);

// The list region of a mapped view, with the count taken as the signed
// number it is and kept within 0..1000 whatever another process wrote, so
// that no slot outside the 1000 is ever read or written.
class InstanceList {
public:
    explicit InstanceList(std::span<unsigned char> region) : region_(region) {}

    [[nodiscard]] std::int32_t Count() const;
    void SetCount(std::int32_t count) { WriteWord(region_, kCountOffset, static_cast<std::uint32_t>(count)); }
    [[nodiscard]] std::uint32_t Id(std::int32_t slot) const { return ReadWord(region_, SlotOffset(slot)); }
    void SetId(std::int32_t slot, std::uint32_t id) { WriteWord(region_, SlotOffset(slot), id); }
    void SetFormat(std::uint32_t format) { WriteWord(region_, kFormatOffset, format); }

private:
    [[nodiscard]] static std::size_t SlotOffset(std::int32_t slot) {
        return kIdsOffset + 4 * static_cast<std::size_t>(slot);
    }

    std::span<unsigned char> region_;
};

}  // namespace instances
