#pragma once
// Running copies of the product on the simulated machine, for the tests of
// the shared instance list and of the closing of running copies. A copy is
// a started process whose code does not run: the test acts for it through
// its own System, so it joins the list with a list object of its own and
// shows the windows the test gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "instances/InstanceManager.h"
#include "platform/sim/Machine.h"

namespace instances_test {

inline const std::string kProductExe = "C:\\Program Files\\Lumetra 6\\LumApp6.exe";
inline const std::string kMappingName = "COXInstanceManager_FileMap_Orvane.Lumetra-QX.v4";
inline const std::string kListMutexName = "COXInstanceManager_InstanceList_Mutex_Orvane.Lumetra-QX.v4";
inline const std::string kAdditionalMutexName = "COXInstanceManager_Additional_Mutex_Orvane.Lumetra-QX.v4";
inline constexpr std::uint32_t kWmInstanceAdded = 1946;
inline constexpr std::uint32_t kWmInstanceRemoved = 1947;

class Programs {
public:
    explicit Programs(sim::Machine& machine) : machine_(machine) {}
    ~Programs() { lists_.clear(); }

    // A started program that has not joined the list.
    platform::ProcessId Start(const std::string& image = kProductExe) {
        if (!machine_.files.FileText(image)) {
            EXPECT_TRUE(machine_.files.AddFile(image, "MZ program"));
        }
        const auto id = machine_.StartProcess("\"" + image + "\"");
        EXPECT_TRUE(id.has_value()) << image;
        return id.value_or(0);
    }
    // A copy of the product: it joins the list, then shows a main window
    // with that title (none for an empty one).
    platform::ProcessId StartCopy(const std::string& title = "Lumetra 6 - Drawing.lum",
                                  const std::string& image = kProductExe) {
        const platform::ProcessId id = Start(image);
        Join(id);
        if (!title.empty()) windows_[id] = machine_.kernel.CreateWindow(id, title);
        return id;
    }
    void Join(platform::ProcessId id) {
        lists_[id] = std::make_unique<instances::COXInstanceManager>(machine_.Process(id).System());
    }
    // The copy leaves the list as at its normal end.
    void Leave(platform::ProcessId id) { lists_.erase(id); }
    // The copy takes the list mutex and never lets it go, as one that hung
    // inside a list operation.
    void HoldList(platform::ProcessId id) {
        platform::KernelObjects& kernel = machine_.Process(id).System().kernel;
        const auto mutex = kernel.CreateMutex(kListMutexName);
        EXPECT_EQ(kernel.WaitForMutex(mutex.handle, 0), platform::WaitResult::Signaled);
    }
    // The copy ends without leaving the list (a crash, or a termination).
    void Crash(platform::ProcessId id) { machine_.kernel.EndProcess(id, 3); }

    [[nodiscard]] instances::COXInstanceManager& List(platform::ProcessId id) { return *lists_.at(id); }
    [[nodiscard]] platform::WindowHandle Window(platform::ProcessId id) const { return windows_.at(id); }
    // The messages posted to the copy's main window.
    [[nodiscard]] std::vector<sim::PostedMessage> Posted(platform::ProcessId id) const {
        return machine_.kernel.Posted(windows_.at(id));
    }
    // How often that message was posted to the copy's main window.
    [[nodiscard]] std::size_t Received(platform::ProcessId id, const sim::PostedMessage& message) const {
        const auto posted = Posted(id);
        return static_cast<std::size_t>(std::count(posted.begin(), posted.end(), message));
    }

private:
    sim::Machine& machine_;
    std::map<platform::ProcessId, std::unique_ptr<instances::COXInstanceManager>> lists_;
    std::map<platform::ProcessId, platform::WindowHandle> windows_;
};

// The list region read and written raw, by name and byte offset, as another
// program would, through a process of its own that holds no list object.
class RawList {
public:
    explicit RawList(platform::KernelObjects& kernel) : kernel_(kernel) {}

    // The mapping's words; none when the mapping does not exist.
    [[nodiscard]] std::optional<std::uint32_t> Word(std::size_t offset) {
        std::optional<std::uint32_t> value;
        WithView(4008, [&](std::span<unsigned char> bytes) {
            value = std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
                    std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
        });
        return value;
    }
    void SetWord(std::size_t offset, std::uint32_t value) {
        WithView(4008, [&](std::span<unsigned char> bytes) {
            for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
        });
    }
    [[nodiscard]] std::uint32_t Format() { return Word(0).value_or(0xDEAD); }
    [[nodiscard]] std::uint32_t Count() { return Word(4).value_or(0xDEAD); }
    [[nodiscard]] std::uint32_t Slot(std::size_t slot) { return Word(8 + 4 * slot).value_or(0xDEAD); }
    // Slots 0 to count-1.
    [[nodiscard]] std::vector<platform::ProcessId> Ids() {
        std::vector<platform::ProcessId> ids;
        for (std::uint32_t slot = 0; slot < Count() && slot < 1000; ++slot) ids.push_back(Slot(slot));
        return ids;
    }
    // Whether a view of this many bytes can be mapped: the mapping's size.
    [[nodiscard]] bool Holds(std::size_t size) {
        bool mapped = false;
        WithView(size, [&](std::span<unsigned char>) { mapped = true; });
        return mapped;
    }

private:
    template <class Work>
    void WithView(std::size_t size, Work work) {
        // Opening an existing mapping never creates one: a size of 1 would
        // show a mapping made here.
        auto mapping = kernel_.CreateFileMapping(kMappingName, 1);
        platform::ScopedMapping owner(kernel_, mapping.handle);
        if (mapping.how != platform::Named::Existing) return;
        platform::ScopedView view(kernel_, kernel_.MapView(mapping.handle, size));
        if (view) work(view.Get().bytes);
    }

    platform::KernelObjects& kernel_;
};

}  // namespace instances_test
