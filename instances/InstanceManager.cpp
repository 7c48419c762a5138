/*
 * Keeps this process registered in the shared list of running copies, and finds a process's main
 * window by its id. The constructor opens both named mutexes and, only when both exist, the named
 * mapping; it then adds the current process, and the destructor removes it. Every list operation
 * goes through WithList, which maps a fresh view, takes the list mutex through Lock, runs its work
 * on an InstanceList over the view, and then unmaps and unlocks. The busy_ flag set by Lock is
 * shared by all of them: after one wait times out, every later operation fails without waiting.
 */
#include "instances/InstanceManager.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace instances {

namespace {

constexpr std::size_t kTitleBufferSize = 512;
constexpr std::string_view kMainWindowTitleStart = "Lumetra";
// Hidden helper windows that the system makes in a process's name.
constexpr std::array<std::string_view, 2> kHelperWindowTitles = {"DDE Server Window", "OleMainThreadWndName"};

// The checks of FindMainWindow, in their order.
bool IsMainWindowOf(platform::Windows& windows, platform::WindowHandle window, platform::ProcessId id) {
    // The owning process is checked first, so windows of other processes are turned away before
    // their title is read.
    if (windows.GetWindowThreadProcessId(window).process != id) return false;
    if (windows.GetOwner(window)) return false;
    if ((windows.GetExStyle(window) & platform::kWsExToolWindow) != 0) return false;
    const std::string title = windows.GetWindowText(window, kTitleBufferSize);
    if (std::find(kHelperWindowTitles.begin(), kHelperWindowTitles.end(), title) != kHelperWindowTitles.end()) {
        return false;
    }
    // The comparison is case-sensitive: a title must begin with exactly "Lumetra".
    return title.starts_with(kMainWindowTitleStart);
}

// A mutex of the list; none when the name is held by another kind of
// object, so that the list is never worked on without its lock.
platform::ScopedMutex OpenMutex(platform::KernelObjects& kernel, const char* prefix) {
    return {kernel, kernel.CreateMutex(std::string(prefix) + kListName).handle};
}

}  // namespace

platform::WindowHandle FindMainWindow(platform::Windows& windows, platform::ProcessId id) {
    platform::WindowHandle found;
    // Returning false from the callback stops the enumeration, so the first window that passes is
    // the one kept.
    windows.EnumWindows([&](platform::WindowHandle window) {
        if (!IsMainWindowOf(windows, window, id)) return true;
        found = window;
        return false;
    });
    return found;
}

COXInstanceManager::COXInstanceManager(platform::System& system)
    : system_(system),
      listRegionSize_(RoundToGranularity(kListRegionSize, system.kernel.AllocationGranularity())),
      listMutex_(OpenMutex(system.kernel, kListMutexPrefix)),
      additionalMutex_(OpenMutex(system.kernel, kAdditionalMutexPrefix)),
      mapping_(system.kernel, {}) {
    // The mapping spans both rounded regions, for example 65536 + 65536 with a 64 KiB granularity,
    // but only the list region is ever viewed.
    const std::uint32_t additionalSize =
        RoundToGranularity(kAdditionalRegionSize, system.kernel.AllocationGranularity());
    // Without either mutex no mapping is opened, so every WithList fails at its mapping check and
    // the AddInstance below returns false.
    if (listMutex_ && additionalMutex_) OpenMapping(listRegionSize_ + additionalSize);
    (void)AddInstance(system.processes.GetCurrentProcessId());
}

COXInstanceManager::~COXInstanceManager() { (void)RemoveInstance(system_.processes.GetCurrentProcessId()); }

void COXInstanceManager::OpenMapping(std::uint32_t size) {
    // The lock is held from before the creation until the reset is done, so
    // that a process that opens the new mapping in between cannot have its
    // entry wiped by this process's reset.
    if (!Lock()) return;
    const auto mapping = system_.kernel.CreateFileMapping(std::string(kMappingPrefix) + kListName, size);
    mapping_ = platform::ScopedMapping(system_.kernel, mapping.handle);
    // The wait inside ResetList succeeds at once because a Win32 mutex can be taken again by the
    // thread that owns it. That wait is released inside ResetList, and the release below undoes
    // this function's own Lock.
    if (mapping.how == platform::Named::Created) ResetList();
    (void)system_.kernel.ReleaseMutex(listMutex_.Get());
}

bool COXInstanceManager::Lock() {
    if (busy_) return false;
    // An abandoned mutex counts as acquired: its holder has ended.
    const platform::WaitResult locked = system_.kernel.WaitForMutex(listMutex_.Get(), kListWaitMs);
    // Only a timeout marks the list busy; any other failed result returns false, and later calls
    // still wait.
    busy_ = locked == platform::WaitResult::Timeout;
    return locked == platform::WaitResult::Signaled || locked == platform::WaitResult::Abandoned;
}

template <class Work>
bool COXInstanceManager::WithList(Work work) {
    if (!mapping_) return false;
    // The view is mapped before the lock is taken, so a failed map never holds the lock; after a
    // failed lock the view is unmapped again.
    const platform::MappedView view = system_.kernel.MapView(mapping_.Get(), listRegionSize_);
    if (!view) return false;
    if (!Lock()) {
        (void)system_.kernel.UnmapView(view);
        return false;
    }
    InstanceList list(view.bytes);
    // True is returned even when the work changed nothing, so AddInstance and RemoveInstance
    // report through their own flags.
    work(list);
    (void)system_.kernel.UnmapView(view);
    (void)system_.kernel.ReleaseMutex(listMutex_.Get());
    return true;
}

void COXInstanceManager::NotifyListed(const InstanceList& list, std::uint32_t message, platform::ProcessId id) {
    for (std::int32_t slot = 0; slot < list.Count(); ++slot) {
        // PostMessage does not wait for the receiving window, so a hung copy cannot stall this
        // process while it holds the list mutex.
        if (const platform::WindowHandle window = FindMainWindow(list.Id(slot))) {
            (void)system_.windows.PostMessage(window, message, 0, static_cast<std::intptr_t>(id));
        }
    }
}

void COXInstanceManager::ResetList() {
    (void)WithList([](InstanceList& list) {
        list.SetFormat(kListFormat);
        list.SetCount(0);
        // All 1000 slots are cleared, not only those below the old count.
        for (std::int32_t slot = 0; slot < kMaxInstances; ++slot) list.SetId(slot, 0);
    });
}

bool COXInstanceManager::AddInstance(platform::ProcessId id) {
    bool added = false;
    (void)WithList([&](InstanceList& list) {
        const std::int32_t count = list.Count();
        if (count >= kMaxInstances) return;
        // Listed processes are told before the id is stored, so the joining process is not told
        // about itself. With count 3, the id goes into slot 3 and the count becomes 4.
        NotifyListed(list, kWmInstanceAdded, id);
        list.SetId(count, id);
        list.SetCount(count + 1);
        added = true;
    });
    return added;
}

bool COXInstanceManager::RemoveInstance(platform::ProcessId id) {
    bool removed = false;
    (void)WithList([&](InstanceList& list) {
        const std::int32_t count = list.Count();
        std::int32_t slot = 0;
        while (slot < count && list.Id(slot) != id) ++slot;
        if (slot == count) return;
        // With ids 10, 20, 30 and 20 removed, slot 1 takes 30, slot 2 is zeroed and the count
        // becomes 2; a later duplicate of the id stays listed.
        for (; slot + 1 < count; ++slot) list.SetId(slot, list.Id(slot + 1));
        list.SetId(count - 1, 0);
        list.SetCount(count - 1);
        // This runs after the removal, so only the processes still listed are told.
        NotifyListed(list, kWmInstanceRemoved, id);
        removed = true;
    });
    return removed;
}

std::int32_t COXInstanceManager::CountInstances() {
    std::int32_t count = 0;
    (void)WithList([&](InstanceList& list) { count = list.Count(); });
    return count;
}

bool COXInstanceManager::GetInstanceIds(std::vector<platform::ProcessId>& ids) {
    return WithList([&](InstanceList& list) {
        // Count is already clamped, so at most 1000 ids are read.
        ids.resize(static_cast<std::size_t>(list.Count()));
        for (std::size_t slot = 0; slot < ids.size(); ++slot) ids[slot] = list.Id(static_cast<std::int32_t>(slot));
    });
}

}  // namespace instances
