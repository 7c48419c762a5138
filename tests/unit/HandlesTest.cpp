// The seam's handles: each kind is its own type, and a scoped owner closes
// its handle on every path out of its block.
#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/sim/Machine.h"

namespace {

using platform::FileHandle;
using platform::FindHandle;
using platform::RegKey;

static_assert(!std::is_convertible_v<RegKey, FileHandle> && !std::is_convertible_v<RegKey, FindHandle>,
              "a registry key is no file and no search");
static_assert(!std::is_convertible_v<FileHandle, FindHandle> && !std::is_convertible_v<FindHandle, FileHandle>,
              "an open file is no search");
static_assert(!std::is_convertible_v<FileHandle, std::uintptr_t>, "a handle is no number to compute with");

TEST(Handles, AScopedKeyIsClosedWhenReplacedAndWhenItsBlockEnds) {
    sim::Machine machine;
    platform::Registry& registry = machine.registry;
    machine.registry.SetString(platform::kLocalMachine, "SOFTWARE\\A", "v", "x");
    {
        platform::ScopedRegKey key(registry);
        ASSERT_EQ(registry.OpenKey(platform::kLocalMachine, "SOFTWARE\\A", platform::RegAccess::Read, key.Receive()),
                  platform::err::Success);
        ASSERT_EQ(registry.OpenKey(platform::kLocalMachine, "SOFTWARE", platform::RegAccess::Read, key.Receive()),
                  platform::err::Success);
        EXPECT_EQ(machine.registry.OpenHandleCount(), 1u);
        // A failed open leaves no handle to close.
        EXPECT_NE(registry.OpenKey(platform::kLocalMachine, "SOFTWARE\\None", platform::RegAccess::Read, key.Receive()),
                  platform::err::Success);
        EXPECT_FALSE(key);
        EXPECT_EQ(machine.registry.OpenHandleCount(), 0u);
        ASSERT_EQ(registry.CreateKey(platform::kLocalMachine, "SOFTWARE\\B", key.Receive()), platform::err::Success);
    }
    EXPECT_EQ(machine.registry.OpenHandleCount(), 0u);
}

TEST(Handles, AScopedFileAndSearchAreClosedWhenTheirBlockEnds) {
    sim::Machine machine;
    machine.files.AddFile("C:\\x\\a.txt", "a\r\n");
    {
        platform::ScopedFile file(machine.files, machine.files.OpenText("C:\\x\\a.txt"));
        platform::FindData found;
        platform::ScopedFind search(machine.files, machine.files.FindFirst("C:\\x\\*", found));
        ASSERT_TRUE(file);
        ASSERT_TRUE(search);
        EXPECT_NE(machine.files.Dump().find("open for reading"), std::string::npos);
    }
    EXPECT_EQ(machine.files.Dump().find("open for reading"), std::string::npos);
    // A search closed once is no search any more.
    platform::FindData found;
    const FindHandle search = machine.files.FindFirst("C:\\x\\*", found);
    { platform::ScopedFind owner(machine.files, search); }
    EXPECT_FALSE(machine.files.FindNext(search, found));
}

}  // namespace
