// The simulated machine's processes where the contract tests cannot reach:
// how a program to start is found and refused, what a started process
// inherits, and the scoped owners of kernel handles.
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/sim/Machine.h"

namespace {

// Handles of different kinds do not mix, and a number is no handle.
static_assert(!std::is_convertible_v<platform::MutexHandle, platform::ProcessHandle>);
// These checks run at compile time, so passing one kind of handle where another is expected, or a
// raw number where a process handle is expected, fails the build instead of a test.
static_assert(!std::is_convertible_v<platform::ProcessHandle, platform::MappingHandle>);
static_assert(!std::is_convertible_v<std::uintptr_t, platform::ProcessHandle>);
static_assert(!std::is_convertible_v<platform::WindowHandle, platform::MutexHandle>);

// One row of the start table: the command line and folder handed to CreateProcess, and what the
// run must show afterwards.
struct StartCase {
    const char* name;
    const char* commandLine;
    // Empty in every case that succeeds, so the started process takes the caller's folder, which
    // the test sets to C:\Work.
    const char* currentFolder;
    long error;              // 0: started
    // Compared only when error is 0; the failing rows leave it empty.
    const char* imagePath;   // of the started process
};

// Example: "tool.exe" has no folder, so it is looked up against the current directory C:\Work and
// becomes C:\Work\tool.exe. The quotes around the first path keep "Tool One.exe" as one name, and
// "-x" stays an argument.
const StartCase kStartCases[] = {
    {"full_path", "\"C:\\Apps\\Tool One.exe\" -x", "", 0, "C:\\Apps\\Tool One.exe"},
    {"relative_to_the_current_folder", "tool.exe", "", 0, "C:\\Work\\tool.exe"},
    {"missing_program", "C:\\Apps\\none.exe", "", 2, ""},
    {"not_an_image", "C:\\Apps\\readme.exe", "", 193, ""},
    {"current_folder_missing", "C:\\Work\\tool.exe", "C:\\Nowhere", 267, ""},
    {"current_folder_is_a_file", "C:\\Work\\tool.exe", "C:\\Apps\\readme.exe", 267, ""},
};

// Shown by its name in test names and failure messages.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartingAProgram : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartingAProgram, FindsItsImageAndFolderOrFailsWithTheSystemsError) {
    const StartCase& c = GetParam();
    // Each case builds its own machine, so no process, handle or file lock carries over between
    // rows.
    sim::Machine machine;
    machine.files.AddFolder("C:\\Apps");
    machine.files.AddFolder("C:\\Work");
    machine.files.AddFile("C:\\Apps\\Tool One.exe", "MZ tool");
    machine.files.AddFile("C:\\Work\\tool.exe", "MZ tool");
    // The two runnable images hold content beginning "MZ"; readme.exe does not, and that is the
    // only difference the not_an_image row relies on.
    machine.files.AddFile("C:\\Apps\\readme.exe", "plain text");
    // This must come before the start: the relative row resolves against it, and the started
    // process inherits it as its folder.
    ASSERT_TRUE(machine.files.SetCurrentDirectory("C:\\Work"));
    // The new process is started through the first process's own process interface, as a program
    // on the machine would start it.
    auto& processes = machine.Process(machine.FirstProcessId()).processes;

    const auto started = processes.CreateProcess(c.commandLine, c.currentFolder);

    ASSERT_EQ(started.has_value(), c.error == 0) << machine.Dump();
    if (!started) {
        EXPECT_EQ(processes.LastError(), c.error);
        // A refused start must leave nothing behind: the kernel still holds only the first
        // process.
        EXPECT_EQ(machine.kernel.Processes().size(), 1u);
        return;
    }
    EXPECT_EQ(machine.kernel.Find(started->id)->imagePath, c.imagePath);
    EXPECT_EQ(machine.kernel.Find(started->id)->currentFolder, "C:\\Work");
    // The started process sees the command line unchanged, quotes and arguments included.
    EXPECT_EQ(machine.Process(started->id).env.CommandLine(), c.commandLine);
    EXPECT_FALSE(machine.files.DeleteFile(c.imagePath));  // in use while the process lives
    // The first close releases the process handle; the second fails because that handle is already
    // gone.
    EXPECT_TRUE(processes.CloseHandle(started->process));
    EXPECT_FALSE(processes.CloseHandle(started->process));
}

// The generator names each test after its row, matching what PrintTo shows.
INSTANTIATE_TEST_SUITE_P(Cases, StartingAProgram, ::testing::ValuesIn(kStartCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SimMachine, AStartedProcessInheritsTheVariablesAndKeepsItsOwnFolder) {
    sim::Machine machine;
    machine.files.AddFolder("C:\\Work");
    machine.files.AddFile("C:\\Work\\tool.exe", "MZ tool");
    // Set on the machine before the start, so the started process must receive it as a copy of its
    // parent's environment.
    machine.env.SetVariable("sfxname", "C:\\Downloads\\L6.exe");
    const auto id = machine.StartProcess("C:\\Work\\tool.exe", "C:\\Work");
    ASSERT_TRUE(id.has_value());

    std::optional<std::string> variable;
    // Run executes the lambda as the started process; the lambda returns 0 when the folder change
    // succeeds and 1 when it fails.
    machine.Run(*id, [&](platform::System& system) {
        variable = system.env.GetEnv("sfxname");
        return system.files.SetCurrentDirectory("C:\\") ? 0 : 1;
    });

    EXPECT_EQ(variable.value_or("none"), "C:\\Downloads\\L6.exe");
    EXPECT_EQ(machine.files.GetCurrentDirectory(), "C:\\");
    // Unlike the delete attempt in the start test, this one succeeds: once Run has finished, the
    // image is no longer held.
    EXPECT_TRUE(machine.files.DeleteFile("C:\\Work\\tool.exe"));  // released at the end
}

TEST(SimMachine, ScopedOwnersCloseOnEveryPathAndGiveUpOnRelease) {
    sim::Machine machine;
    // Handles are made through the platform interface, while machine.kernel is used only to count
    // and inspect them.
    auto& kernel = machine.System().kernel;
    const platform::ProcessId self = machine.FirstProcessId();
    {
        platform::ScopedMutex first(kernel, kernel.CreateMutex("a").handle);
        platform::ScopedMapping mapping(kernel, kernel.CreateFileMapping("b", 4096).handle);
        // The view is the third handle of this process, next to the mutex and the mapping.
        platform::ScopedView view(kernel, kernel.MapView(mapping.Get(), 16));
        EXPECT_EQ(machine.kernel.OpenHandles(self), 3u);
        // Moving hands over the handle: the source becomes empty, and the count stays at three
        // because nothing is closed or duplicated.
        platform::ScopedMutex moved = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(machine.kernel.OpenHandles(self), 3u);
    }
    // Leaving the scope closes all three handles, including the one now held by moved.
    EXPECT_EQ(machine.kernel.OpenHandles(self), 0u);
    // With its only handle closed, the mutex's name is free again.
    EXPECT_FALSE(machine.kernel.NameExists("a"));

    platform::MutexHandle kept;
    {
        platform::ScopedMutex owner(kernel, kernel.CreateMutex("c").handle);
        // Release hands out the handle without closing it, so the owner's destructor leaves it
        // open.
        kept = owner.Release();
    }
    EXPECT_TRUE(machine.kernel.NameExists("c"));
    // The released handle is still valid and must be closed by hand.
    EXPECT_TRUE(kernel.CloseMutex(kept));
}

}  // namespace
