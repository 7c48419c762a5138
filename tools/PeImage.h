#pragma once
// What a file is as Windows' loader sees it: no image at all, or a program
// or a library, for 32-bit or 64-bit Windows. Read from the headers of the
// portable executable format (the "MZ" stub, the "PE" signature, the
// machine's characteristics and the optional header's magic number).

#include <string_view>

namespace tools {

enum class ImageKind { NotAnImage, Program32, Library32, Program64, Library64 };

[[nodiscard]] ImageKind ClassifyImage(std::string_view bytes);
[[nodiscard]] bool Is64Bit(ImageKind kind);
[[nodiscard]] bool IsLibrary(ImageKind kind);
// "no program at all", "a 32-bit program", "a 64-bit library", ...
[[nodiscard]] const char* DescribeImage(ImageKind kind);

}  // namespace tools
