#pragma once
// The one answer to "is this the same place?": two paths name the same file
// or folder when their full, canonical paths are equal (so that "/" and
// "\", letter case in the code page, "." and "..", and trailing dots and
// blanks do not matter), or else when the file system gives both the same
// identity (an 8.3 name, a link). A Place is worked out once per path and
// then compared as often as needed.

#include <optional>
#include <string>
#include <string_view>

#include "platform/System.h"

namespace product {

struct Place {
    // The full path folded to lower case (path::CanonicalPath); empty for an empty path.
    std::string canonical;
    // The file's or folder's identity; none when it cannot be opened (it does not exist).
    std::optional<platform::FileIdentity> identity;
};

// The place that a path names, resolved against the process's current folder.
[[nodiscard]] Place PlaceOf(platform::System& system, std::string_view path);

// The place of a path resolved against a current folder the caller has read
// already (GetCurrentDirectory), for a caller that asks about many paths.
[[nodiscard]] Place PlaceOf(platform::System& system, std::string_view path, std::string_view currentFolder);

// True when both name the same place: the same canonical path, or the same
// identity where both have one. Two empty paths are no place and never the same.
[[nodiscard]] bool SamePlace(const Place& a, const Place& b);

// SamePlace of the places of two paths.
[[nodiscard]] bool SamePlace(platform::System& system, std::string_view a, std::string_view b);

}  // namespace product
