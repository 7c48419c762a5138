#pragma once
// Handles of registry keys, open files and folder searches. Each kind is its
// own type, so that a registry key cannot be passed where an open file or a
// folder search is expected; ScopedHandle (ObjectHandle.h) owns one and
// gives it back to the interface that handed it out on every path.

#include <compare>
#include <cstdint>

#include "platform/ObjectHandle.h"

namespace platform {

// An opaque number that a backend hands out, 0 for "no handle". A number
// converts to a handle, so `RegKey key = 0;` and `handle == 0` read as the
// Win32 forms do; a handle of one kind never converts to another kind.
template <typename Kind>
class Handle {
public:
    constexpr Handle() = default;
    constexpr Handle(std::uintptr_t value) : value_(value) {}  // NOLINT: a number is a handle

    // The backend's number, for the backends only.
    [[nodiscard]] constexpr std::uintptr_t value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }

    friend constexpr bool operator==(const Handle&, const Handle&) = default;
    friend constexpr auto operator<=>(const Handle&, const Handle&) = default;

private:
    std::uintptr_t value_ = 0;
};

// Prints the number, for test messages; needs no stream header here.
template <typename Stream, typename Kind>
auto operator<<(Stream& out, const Handle<Kind>& handle) -> decltype(out << handle.value()) {
    return out << handle.value();
}

}  // namespace platform
