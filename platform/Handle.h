#pragma once
// Handles of the seam. Each kind of handle is its own type, so that a
// registry key cannot be passed where an open file or a folder search is
// expected; and a scoped owner gives a handle back to the interface that
// handed it out on every path out of a block.

#include <compare>
#include <cstdint>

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

// Owns one handle and closes it through its interface (Close, a member
// function of Interface) when the owner goes out of scope. Not copyable.
template <typename Interface, typename HandleType, auto Close>
class ScopedHandle {
public:
    explicit ScopedHandle(Interface& owner, HandleType handle = {}) : owner_(owner), handle_(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    [[nodiscard]] HandleType Get() const { return handle_; }
    [[nodiscard]] explicit operator bool() const { return handle_ != HandleType{}; }
    // Closes the handle held, if any, and gives a place for an opening
    // call to put the next one in.
    [[nodiscard]] HandleType& Receive() {
        Reset();
        return handle_;
    }
    void Reset() {
        if (handle_ != HandleType{}) (void)(owner_.*Close)(handle_);
        handle_ = HandleType{};
    }

private:
    Interface& owner_;
    HandleType handle_;
};

}  // namespace platform
