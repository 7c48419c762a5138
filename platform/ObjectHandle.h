#pragma once
// Handles of kernel objects and windows as distinct types: a process handle
// cannot be passed where a mutex is expected, nor a registry key where
// either is. A scoped owner closes a handle on every path. Waiting on a
// handle has one result type for every kind of object.

#include <cstdint>
#include <utility>

namespace platform {

// A handle value of one kind; 0 is "none". Tag only tells the kinds apart.
template <class Tag>
class ObjectHandle {
public:
    constexpr ObjectHandle() = default;
    constexpr explicit ObjectHandle(std::uintptr_t value) : value_(value) {}

    [[nodiscard]] constexpr std::uintptr_t Value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    friend constexpr bool operator==(ObjectHandle, ObjectHandle) = default;

private:
    std::uintptr_t value_ = 0;
};

// Owns one handle and closes it with Close (a member of the interface that
// handed it out) when it goes out of scope, is reset or is assigned anew.
template <class Handle, class Interface, auto Close>
class ScopedHandle {
public:
    ScopedHandle(Interface& owner, Handle handle) : owner_(&owner), handle_(handle) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept
        : owner_(other.owner_), handle_(std::exchange(other.handle_, Handle{})) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            owner_ = other.owner_;
            handle_ = std::exchange(other.handle_, Handle{});
        }
        return *this;
    }
    ~ScopedHandle() { Reset(); }

    [[nodiscard]] Handle Get() const { return handle_; }
    explicit operator bool() const { return static_cast<bool>(handle_); }
    // Gives the handle up without closing it.
    [[nodiscard]] Handle Release() { return std::exchange(handle_, Handle{}); }
    // Closes the handle now.
    void Reset() {
        if (handle_) (void)(owner_->*Close)(std::exchange(handle_, Handle{}));
    }

private:
    Interface* owner_;
    Handle handle_;
};

// WaitForSingleObject's results: WAIT_OBJECT_0 (signalled; for a mutex,
// acquired), WAIT_ABANDONED (a mutex acquired whose last holder ended while
// holding it), WAIT_TIMEOUT and WAIT_FAILED (a handle that is none, closed
// or lacks the right to wait).
enum class WaitResult { Signaled, Abandoned, Timeout, Failed };

// INFINITE: a wait without limit.
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

// How a named kernel object came to be: the call made it, or it opened the
// existing object of that name (GetLastError() ERROR_ALREADY_EXISTS right
// after the call), or it failed (error holds GetLastError()).
enum class Named { Created, Existing, Failed };

template <class Handle>
struct NamedObject {
    Handle handle;
    Named how = Named::Failed;
    long error = 0;
};

}  // namespace platform
