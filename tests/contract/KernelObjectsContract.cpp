// What the setup relies on of named mutexes and paging-file mappings: how a
// name is created or opened, waits told apart (acquired, abandoned by an
// ended holder, timed out, failed), views limited to the mapping's size, and
// a mapping shared between processes that ends with its last handle.
#include <cstring>

#include "tests/contract/Contract.h"

namespace {

// Names unique to this run, so that two runs of the suite never meet.
std::string UniqueName(platform::System& system, const char* what) {
    return std::string("ContractTest_") + what + "_" + std::to_string(system.processes.GetCurrentProcessId());
}

std::string Text(const platform::MappedView& view, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(view.bytes.data()), size);
}

// Takes the mutex named by the argument and waits for ever while holding it.
CONTRACT_CHILD(holdMutex) {
    auto made = system.kernel.CreateMutex(argument);
    if (system.kernel.WaitForMutex(made.handle, 0) != platform::WaitResult::Signaled) return 1;
    tools.WaitForEver();
}

// Makes the mapping named by the argument, writes into it through a view
// that it unmaps again, and waits for ever holding only the mapping handle.
CONTRACT_CHILD(holdMapping) {
    auto made = system.kernel.CreateFileMapping(argument, 4096);
    if (made.how != platform::Named::Created) return 1;
    {
        platform::ScopedView view(system.kernel, system.kernel.MapView(made.handle, 4096));
        if (!view) return 2;
        std::memcpy(view.Get().bytes.data(), "from the child", 14);
    }
    tools.WaitForEver();
}

}  // namespace

CONTRACT_TEST(KernelObjects, AMutexIsCreatedThenOpenedAndItsWaitsCount) {
    auto& kernel = backend.System().kernel;
    const std::string name = UniqueName(backend.System(), "mutex");
    auto first = kernel.CreateMutex(name);
    CHECK(first.how == platform::Named::Created);
    platform::ScopedMutex firstHandle(kernel, first.handle);
    auto second = kernel.CreateMutex(name);
    CHECK(second.how == platform::Named::Existing);
    CHECK_EQ(second.error, 183L);  // ERROR_ALREADY_EXISTS
    platform::ScopedMutex secondHandle(kernel, second.handle);
    CHECK(second.handle != first.handle);

    // Not held: releasing fails. Held twice through either handle: released twice.
    CHECK(!kernel.ReleaseMutex(first.handle));
    CHECK(kernel.WaitForMutex(first.handle, 0) == platform::WaitResult::Signaled);
    CHECK(kernel.WaitForMutex(second.handle, platform::kWaitForever) == platform::WaitResult::Signaled);
    CHECK(kernel.ReleaseMutex(second.handle));
    CHECK(kernel.ReleaseMutex(first.handle));
    CHECK(!kernel.ReleaseMutex(first.handle));
}

CONTRACT_TEST(KernelObjects, ANameHeldByAMappingRefusesAMutexAndTheOtherWayRound) {
    auto& kernel = backend.System().kernel;
    const std::string mappingName = UniqueName(backend.System(), "mapping");
    auto mapping = kernel.CreateFileMapping(mappingName, 4096);
    platform::ScopedMapping mappingHandle(kernel, mapping.handle);
    auto refused = kernel.CreateMutex(mappingName);
    CHECK(refused.how == platform::Named::Failed);
    CHECK(!refused.handle);
    CHECK_EQ(refused.error, 6L);  // ERROR_INVALID_HANDLE

    const std::string mutexName = UniqueName(backend.System(), "mutex");
    auto mutex = kernel.CreateMutex(mutexName);
    platform::ScopedMutex mutexHandle(kernel, mutex.handle);
    auto refusedMapping = kernel.CreateFileMapping(mutexName, 4096);
    CHECK(refusedMapping.how == platform::Named::Failed);
    CHECK_EQ(refusedMapping.error, 6L);

    // A closed handle cannot be waited on.
    mutexHandle.Reset();
    CHECK(kernel.WaitForMutex(mutex.handle, 0) == platform::WaitResult::Failed);
}

CONTRACT_TEST(KernelObjects, AMutexHeldByAnotherProcessTimesOutAndIsAbandonedWhenItsHolderIsKilled) {
    auto& system = backend.System();
    const std::string name = UniqueName(system, "held");
    auto child = contract::StartChild(backend, "holdMutex", name);
    if (!child) return;
    auto opened = system.kernel.CreateMutex(name);
    CHECK(opened.how == platform::Named::Existing);
    platform::ScopedMutex mutex(system.kernel, opened.handle);
    CHECK(system.kernel.WaitForMutex(mutex.Get(), 50) == platform::WaitResult::Timeout);
    CHECK(!system.kernel.ReleaseMutex(mutex.Get()));

    CHECK(child->Kill());
    CHECK(system.kernel.WaitForMutex(mutex.Get(), 0) == platform::WaitResult::Abandoned);
    // Acquired again by its new holder, it is no longer abandoned.
    CHECK(system.kernel.ReleaseMutex(mutex.Get()));
    CHECK(system.kernel.WaitForMutex(mutex.Get(), 0) == platform::WaitResult::Signaled);
    CHECK(system.kernel.ReleaseMutex(mutex.Get()));
}

CONTRACT_TEST(KernelObjects, AMappingIsZeroFilledAndItsViewsAreLimitedToItsSize) {
    auto& kernel = backend.System().kernel;
    CHECK_EQ(kernel.AllocationGranularity(), 65536u);
    const std::string name = UniqueName(backend.System(), "sized");
    auto made = kernel.CreateFileMapping(name, 131072);
    CHECK(made.how == platform::Named::Created);
    platform::ScopedMapping mapping(kernel, made.handle);
    platform::ScopedView whole(kernel, kernel.MapView(mapping.Get(), 131072));
    CHECK(static_cast<bool>(whole));
    if (!whole) return;
    CHECK_EQ(whole.Get().bytes.size(), std::size_t{131072});
    CHECK_EQ(whole.Get().bytes[0] + whole.Get().bytes[131071], 0);
    CHECK(!kernel.MapView(mapping.Get(), 131072 + 65536));

    // An existing mapping keeps its size: asking for more maps no more.
    auto again = kernel.CreateFileMapping(name, 262144);
    CHECK(again.how == platform::Named::Existing);
    platform::ScopedMapping againHandle(kernel, again.handle);
    CHECK(!kernel.MapView(again.handle, 262144));

    // Two views of one mapping show the same bytes.
    platform::ScopedView other(kernel, kernel.MapView(again.handle, 65536));
    if (!other) return;
    std::memcpy(whole.Get().bytes.data() + 8, "shared", 6);
    CHECK_EQ(std::string(reinterpret_cast<const char*>(other.Get().bytes.data()) + 8, 6), std::string("shared"));
}

CONTRACT_TEST(KernelObjects, TheNameGoesWithTheLastHandleWhileAViewKeepsTheMemory) {
    auto& kernel = backend.System().kernel;
    const std::string name = UniqueName(backend.System(), "viewed");
    auto made = kernel.CreateFileMapping(name, 4096);
    platform::ScopedView old(kernel, kernel.MapView(made.handle, 4096));
    CHECK(static_cast<bool>(old));
    if (!old) return;
    std::memcpy(old.Get().bytes.data(), "old", 3);
    CHECK(kernel.CloseMapping(made.handle));
    CHECK_EQ(Text(old.Get(), 3), std::string("old"));

    auto fresh = kernel.CreateFileMapping(name, 4096);
    CHECK(fresh.how == platform::Named::Created);
    platform::ScopedMapping freshHandle(kernel, fresh.handle);
    platform::ScopedView view(kernel, kernel.MapView(fresh.handle, 4096));
    if (view) CHECK_EQ(view.Get().bytes[0], 0);
}

CONTRACT_TEST(KernelObjects, AMappingIsSharedBetweenProcessesAndEndsWithItsLastHandle) {
    auto& system = backend.System();
    const std::string name = UniqueName(system, "between");
    auto child = contract::StartChild(backend, "holdMapping", name);
    if (!child) return;

    auto opened = system.kernel.CreateFileMapping(name, 65536);
    CHECK(opened.how == platform::Named::Existing);
    {
        platform::ScopedMapping mapping(system.kernel, opened.handle);
        CHECK(!system.kernel.MapView(mapping.Get(), 65536));  // the child made 4096 bytes
        platform::ScopedView view(system.kernel, system.kernel.MapView(mapping.Get(), 4096));
        CHECK(static_cast<bool>(view));
        if (view) CHECK_EQ(Text(view.Get(), 14), std::string("from the child"));
    }
    // The child's handle keeps it.
    auto stillThere = system.kernel.CreateFileMapping(name, 4096);
    CHECK(stillThere.how == platform::Named::Existing);
    CHECK(system.kernel.CloseMapping(stillThere.handle));

    CHECK(child->Kill());
    auto anew = system.kernel.CreateFileMapping(name, 4096);
    CHECK(anew.how == platform::Named::Created);
    platform::ScopedMapping fresh(system.kernel, anew.handle);
    platform::ScopedView view(system.kernel, system.kernel.MapView(fresh.Get(), 4096));
    if (view) CHECK_EQ(view.Get().bytes[0], 0);
}
