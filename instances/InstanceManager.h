#pragma once
// COXInstanceManager: this process's membership of the product's shared list
// of running processes. Building the object joins the list (creating and
// resetting it when this process is the first), destroying it leaves the
// list again; in between the list can be counted and read. Every list
// operation maps the list region, locks the list mutex, works, unmaps and
// unlocks, so no view stays mapped and the lock is never held between
// operations.
//
// FindMainWindow finds the window of a listed process that the list's
// notifications and close requests go to.
//
// The list mutex is shared with the product's processes, and one of them
// may hold it and never let go (a copy hung while it worked on the list).
// A wait for it therefore ends after kListWaitMs; the list then counts as
// busy for the rest of this process, and no later operation waits again.

#include <cstdint>
#include <optional>
#include <vector>

#include "instances/InstanceList.h"
#include "platform/System.h"

namespace instances {

// How long one wait for the list mutex may take.
inline constexpr std::uint32_t kListWaitMs = 30000;

// The main window of a process: the first top-level window, in EnumWindows
// order, of that process that has no owner, is no tool window, is not one
// of the system's helper windows and whose title begins with "Lumetra".
// None when no window passes.
[[nodiscard]] platform::WindowHandle FindMainWindow(platform::Windows& windows, platform::ProcessId id);

class COXInstanceManager {
public:
    // Opens or creates the list's mutexes and mapping, resets the list when
    // this process created the mapping, and adds this process. With a full
    // list the process stays unregistered. When the mutexes or the mapping
    // cannot be had, the list is unavailable and every operation fails.
    explicit COXInstanceManager(platform::System& system);
    // Takes this process out of the list and closes the handles.
    ~COXInstanceManager();
    COXInstanceManager(const COXInstanceManager&) = delete;
    COXInstanceManager& operator=(const COXInstanceManager&) = delete;

    // The number of listed processes; 0 when the list is unavailable.
    [[nodiscard]] std::int32_t CountInstances();
    // The listed ids in list order; false (ids untouched) when the list is
    // unavailable.
    [[nodiscard]] bool GetInstanceIds(std::vector<platform::ProcessId>& ids);
    // Stores the id at the end of the list after telling every listed
    // process; false when the list is full or unavailable.
    [[nodiscard]] bool AddInstance(platform::ProcessId id);
    // Takes the first entry of the id out, moving the later ones down, and
    // tells the processes still listed; false when it is not listed.
    [[nodiscard]] bool RemoveInstance(platform::ProcessId id);
    // Format word 1, count 0, every id slot 0.
    void ResetList();

    // True once a wait for the list mutex has ended by its limit: from then
    // on every list operation fails at once, as with an unavailable list.
    [[nodiscard]] bool ListBusy() const { return busy_; }

    [[nodiscard]] platform::WindowHandle FindMainWindow(platform::ProcessId id) {
        return instances::FindMainWindow(system_.windows, id);
    }

private:
    // The common frame of every list operation; false when the list region
    // cannot be mapped (work then does not run and nothing is locked).
    template <class Work>
    bool WithList(Work work);
    // Waits for the list mutex up to kListWaitMs, unless the list is busy
    // already; false when it is not acquired (a wait that ends by its limit
    // makes the list busy), and then the list is not touched.
    [[nodiscard]] bool Lock();
    // Posts a notification about `id` to the main window of every process
    // in slots 0 to count-1.
    void NotifyListed(const InstanceList& list, std::uint32_t message, platform::ProcessId id);
    // Creates or opens the mapping; resets the list if it was created.
    void OpenMapping(std::uint32_t size);

    platform::System& system_;
    std::uint32_t listRegionSize_ = 0;
    platform::ScopedMutex listMutex_;
    platform::ScopedMutex additionalMutex_;
    platform::ScopedMapping mapping_;
    bool busy_ = false;
};

}  // namespace instances
