#pragma once
// Named kernel objects shared between processes: mutexes and file mappings
// on the paging file with their views, and the allocation granularity that
// sizes the mappings. Every operation mirrors one Win32 call (named in its
// comment). The names belong to the caller's session namespace; a mutex and
// a mapping cannot share a name.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/ObjectHandle.h"

namespace platform {

struct MutexTag;
struct MappingTag;
using MutexHandle = ObjectHandle<MutexTag>;
using MappingHandle = ObjectHandle<MappingTag>;

// A mapped view: the bytes of the mapping from its start, as many as were
// asked for. It stays valid until UnmapView, even after the mapping's
// handle is closed (the view keeps the mapping alive).
struct MappedView {
    std::span<unsigned char> bytes;
    explicit operator bool() const { return bytes.data() != nullptr; }
};

class KernelObjects {
public:
    virtual ~KernelObjects() = default;

    // CreateMutexA(NULL, FALSE, name): Created, or Existing when a mutex of
    // that name exists (its handle is opened); Failed with
    // ERROR_INVALID_HANDLE (6) when another kind of object holds the name.
    [[nodiscard]] virtual NamedObject<MutexHandle> CreateMutex(const std::string& name) = 0;
    // WaitForSingleObject(mutex, milliseconds): Signaled when acquired
    // (also when this process holds it already: the count goes up),
    // Abandoned when acquired from a holder that ended while holding it,
    // Timeout, or Failed for a handle that is not an open mutex.
    [[nodiscard]] virtual WaitResult WaitForMutex(MutexHandle mutex, std::uint32_t milliseconds) = 0;
    // ReleaseMutex: fails when this process does not hold the mutex.
    [[nodiscard]] virtual bool ReleaseMutex(MutexHandle mutex) = 0;
    // CloseHandle. A held mutex stays held until released or until the
    // process ends.
    virtual bool CloseMutex(MutexHandle mutex) = 0;

    // CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE |
    // SEC_COMMIT, 0, size, name): a zero-filled mapping on the paging file,
    // Created; or Existing when a mapping of that name exists, which keeps
    // its own size; Failed with ERROR_INVALID_HANDLE when another kind of
    // object holds the name. The mapping ends with its last handle and view.
    [[nodiscard]] virtual NamedObject<MappingHandle> CreateFileMapping(const std::string& name,
                                                                       std::uint32_t size) = 0;
    // MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size):
    // fails (an empty view) when size exceeds the mapping.
    [[nodiscard]] virtual MappedView MapView(MappingHandle mapping, std::size_t size) = 0;
    // UnmapViewOfFile(view's first byte).
    virtual bool UnmapView(MappedView view) = 0;
    // CloseHandle.
    virtual bool CloseMapping(MappingHandle mapping) = 0;

    // GetSystemInfo: dwAllocationGranularity.
    [[nodiscard]] virtual std::uint32_t AllocationGranularity() = 0;
};

using ScopedMutex = ScopedHandle<MutexHandle, KernelObjects, &KernelObjects::CloseMutex>;
using ScopedMapping = ScopedHandle<MappingHandle, KernelObjects, &KernelObjects::CloseMapping>;

// Owns a mapped view and unmaps it when it goes out of scope.
class ScopedView {
public:
    ScopedView(KernelObjects& owner, MappedView view) : owner_(&owner), view_(view) {}
    ScopedView(const ScopedView&) = delete;
    ScopedView& operator=(const ScopedView&) = delete;
    ~ScopedView() {
        if (view_) (void)owner_->UnmapView(view_);
    }
    [[nodiscard]] const MappedView& Get() const { return view_; }
    explicit operator bool() const { return static_cast<bool>(view_); }

private:
    KernelObjects* owner_;
    MappedView view_;
};

}  // namespace platform
