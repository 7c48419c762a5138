/*
 * Classifies a byte buffer by the portable executable headers. It follows the MZ header's e_lfanew
 * to the PE signature, then reads the file header's characteristics for the library flag and the
 * optional header's magic for 32 or 64 bits. The other functions only interpret the resulting
 * ImageKind.
 */
#include "tools/PeImage.h"

#include <cstddef>
#include <cstdint>

namespace tools {

namespace {

constexpr std::size_t kNewHeaderOffset = 0x3C;  // e_lfanew of the "MZ" header
constexpr std::size_t kCharacteristics = 22;    // from the "PE" signature
constexpr std::size_t kOptionalMagic = 24;
constexpr std::uint16_t kLibraryFlag = 0x2000;  // IMAGE_FILE_DLL
constexpr std::uint16_t kMagic32 = 0x10B;
constexpr std::uint16_t kMagic64 = 0x20B;

// Reads `size` bytes (at most 4) from `at` as a little-endian number. Each byte passes through
// unsigned char so that high bytes do not sign-extend. The caller must already have checked the
// range.
std::uint32_t Little(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

}  // namespace

ImageKind ClassifyImage(std::string_view bytes) {
    if (bytes.size() < kNewHeaderOffset + 4 || bytes.substr(0, 2) != "MZ") return ImageKind::NotAnImage;
    const std::size_t pe = Little(bytes, kNewHeaderOffset, 4);
    // Written as a subtraction so that a huge offset cannot overflow pe + 26. For example, pe =
    // 0x80 needs at least 0x9A bytes, which covers the signature, the characteristics and the
    // magic.
    if (pe > bytes.size() || bytes.size() - pe < kOptionalMagic + 2) return ImageKind::NotAnImage;
    if (bytes.substr(pe, 4) != std::string_view("PE\0\0", 4)) return ImageKind::NotAnImage;
    const bool library = (Little(bytes, pe + kCharacteristics, 2) & kLibraryFlag) != 0;
    // Any magic other than the PE32 and PE32+ values counts as no image, even when the signature
    // is valid.
    switch (Little(bytes, pe + kOptionalMagic, 2)) {
        case kMagic32:
            return library ? ImageKind::Library32 : ImageKind::Program32;
        case kMagic64:
            return library ? ImageKind::Library64 : ImageKind::Program64;
        default:
            return ImageKind::NotAnImage;
    }
}

bool Is64Bit(ImageKind kind) { return kind == ImageKind::Program64 || kind == ImageKind::Library64; }

bool IsLibrary(ImageKind kind) { return kind == ImageKind::Library32 || kind == ImageKind::Library64; }

const char* DescribeImage(ImageKind kind) {
    switch (kind) {
        case ImageKind::NotAnImage:
            return "no program at all";
        case ImageKind::Program32:
            return "a 32-bit program";
        case ImageKind::Library32:
            return "a 32-bit library";
        case ImageKind::Program64:
            return "a 64-bit program";
        case ImageKind::Library64:
            return "a 64-bit library";
    }
    return "";
}

}  // namespace tools
