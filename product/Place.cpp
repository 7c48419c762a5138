/*
 * Works out a Place from a path's canonical text and, for a non-empty path, its file-system
 * identity. Places are compared by that text first and then by identity; the two-path overloads
 * read the current folder at call time.
 */
#include "product/Place.h"

#include "product/Paths.h"

namespace product {

Place PlaceOf(platform::System& system, std::string_view path) {
    return PlaceOf(system, path, system.files.GetCurrentDirectory());
}

Place PlaceOf(platform::System& system, std::string_view path, std::string_view currentFolder) {
    Place place;
    place.canonical = path::CanonicalPath(system.codePage, path, currentFolder);
    if (!path.empty()) place.identity = system.files.IdentityOf(std::string(path));
    return place;
}

bool SamePlace(const Place& a, const Place& b) {
    if (a.canonical.empty() || b.canonical.empty()) return false;
    if (a.canonical == b.canonical) return true;
    // Identity counts only when a has one. Two missing identities would compare equal as
    // optionals, so two nonexistent paths with different text stay apart.
    return a.identity && a.identity == b.identity;
}

bool SamePlace(platform::System& system, std::string_view a, std::string_view b) {
    return SamePlace(PlaceOf(system, a), PlaceOf(system, b));
}

}  // namespace product
