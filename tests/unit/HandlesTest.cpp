// The handles of registry keys, open files and searches: each kind is its
// own type, and a scoped owner closes its handle on every path out of its
// block.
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

TEST(Handles, AScopedKeyIsClosedWhenResetAndWhenItsBlockEnds) {
    sim::Machine machine;
    platform::Registry& registry = machine.registry;
    machine.registry.SetString(platform::kLocalMachine, "SOFTWARE\\A", "v", "x");
    RegKey first = 0;
    RegKey second = 0;
    ASSERT_EQ(registry.OpenKey(platform::kLocalMachine, "SOFTWARE\\A", platform::RegAccess::Read, first),
              platform::err::Success);
    ASSERT_EQ(registry.CreateKey(platform::kLocalMachine, "SOFTWARE\\B", second), platform::err::Success);
    {
        platform::ScopedRegKey a(registry, first);
        const platform::ScopedRegKey b(registry, second);
        EXPECT_EQ(machine.registry.OpenHandleCount(), 2u);
        a.Reset();
        EXPECT_EQ(machine.registry.OpenHandleCount(), 1u);
    }
    EXPECT_EQ(machine.registry.OpenHandleCount(), 0u);
    // An owner of a root key closes it harmlessly.
    { const platform::ScopedRegKey root(registry, platform::kLocalMachine); }
    EXPECT_TRUE(machine.registry.GetString(platform::kLocalMachine, "SOFTWARE\\A", "v"));
}

TEST(Handles, AScopedFileAndSearchAreClosedWhenTheirBlockEnds) {
    sim::Machine machine;
    machine.files.AddFile("C:\\x\\a.txt", "a\r\n");
    platform::FindData found;
    const FindHandle search = machine.files.FindFirst("C:\\x\\*", found);
    {
        const platform::ScopedFile file(machine.files, machine.files.OpenText("C:\\x\\a.txt"));
        const platform::ScopedFind owner(machine.files, search);
        ASSERT_TRUE(file);
        ASSERT_TRUE(owner);
        EXPECT_NE(machine.files.Dump().find("open for reading"), std::string::npos);
    }
    EXPECT_EQ(machine.files.Dump().find("open for reading"), std::string::npos);
    // A search closed once is no search any more.
    EXPECT_FALSE(machine.files.FindNext(search, found));
}

}  // namespace
