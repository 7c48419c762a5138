#pragma once
// A small test framework for the contract tests. The same test files are
// compiled natively against the simulated Windows and with mingw against the
// real binding (run under Wine), so it depends on nothing but the standard
// library. Each test gets a fresh backend: an empty scratch folder and an
// empty scratch registry key.
//
// A test can start helper processes: this program again in a child role
// (on Windows, contract_tests.exe --child ROLE SCRATCH ARGUMENT), or, on the
// simulation, a process on the same machine that runs the role's code. A
// role runs in the child with the child's own System and ends by returning
// its exit code, by ending at once, or by waiting for ever (its windows
// then receive posted messages until it is terminated).

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/System.h"

namespace contract {

// A message that reached a child's window.
struct ReceivedMessage {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    friend bool operator==(const ReceivedMessage&, const ReceivedMessage&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ReceivedMessage& m) {
        return out << '{' << m.message << ',' << m.wParam << ',' << m.lParam << '}';
    }
};

// What a child role can do beyond its System.
class ChildTools {
public:
    virtual ~ChildTools() = default;
    // A hidden top-level window of this process (owned when owner is set).
    virtual platform::WindowHandle CreateWindow(const std::string& title, std::uint32_t exStyle,
                                                platform::WindowHandle owner) = 0;
    // Waits from now on, receiving messages, until the process is ended.
    [[noreturn]] void WaitForEver() {
        Wait();
        std::abort();  // not reached
    }

protected:
    virtual void Wait() = 0;
};

// A child role: returns the child's exit code (unless it ends otherwise).
using ChildRole = int (*)(platform::System& system, ChildTools& tools, const std::string& scratch,
                          const std::string& argument);

struct ChildRoleEntry {
    const char* name;
    ChildRole role;
};
std::vector<ChildRoleEntry>& ChildRoles();
[[nodiscard]] ChildRole FindChildRole(const std::string& name);

// A message box as the scripted user answered it.
struct AnsweredBox {
    std::string text;
    std::string title;
    platform::Window owner = 0;
    int answer = 0;
};

// The user in front of the dialogs: steps queued before a dialog runs and
// taken in order while it waits. On the simulation they are the scripted
// user's; on Windows a timer of the test's own thread plays them as input
// (a click is BM_CLICK, a key WM_KEYDOWN to the focus, an answer WM_COMMAND
// to the message box), so the real dialog manager handles them.
class User {
public:
    virtual ~User() = default;
    virtual void Click(int id) = 0;           // a button of the active dialog or its pages
    virtual void Type(int id, const std::string& text) = 0;  // focus an edit box and set its text
    virtual void PressEnter() = 0;
    virtual void PressEscape() = 0;
    virtual void PressCloseBox() = 0;
    virtual void Answer(int button) = 0;      // the message box shown
    virtual void Then(std::function<void()> check) = 0;
    // Presses Enter at once, from inside a handler that keeps the program
    // busy: the key waits in the input queue until the handler returns.
    virtual void PressEnterWhileBusy() = 0;
    virtual void BrowseType(const std::string& text) = 0;  // the folder browser's edit box
    // The browser's "Make New Folder" button: a folder named "New Folder"
    // inside the selection, which becomes the selection.
    virtual void BrowseMakeFolder() = 0;
    virtual void BrowseOk() = 0;
    virtual void BrowseCancel() = 0;
    // The message boxes answered so far.
    [[nodiscard]] virtual std::vector<AnsweredBox> Boxes() = 0;
    // The steps not taken.
    [[nodiscard]] virtual std::size_t StepsLeft() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual platform::System& System() = 0;
    virtual platform::FileLocks& Locks() = 0;
    // An empty folder for this test: a full path without a trailing backslash.
    virtual std::string Scratch() = 0;
    // The path below HKEY_CURRENT_USER of an empty key for this test.
    virtual std::string ScratchKey() = 0;
    // Makes a folder link at `link` to the existing folder `target` (both
    // full paths): under Wine a symbolic link on the host, which Wine shows
    // as a reparse point, as another user or program would make it; on the
    // simulation its folder link. False when it cannot.
    virtual bool MakeFolderLink(const std::string& link, const std::string& target) = 0;
    // Makes a registry link at `link` (below HKEY_CURRENT_USER, not yet
    // there) to the key `target` below HKEY_CURRENT_USER, named by its full
    // registry path ("\\Registry\\User\\<sid>\\..."). False when it cannot.
    virtual bool MakeKeyLink(const std::string& link, const std::string& target) = 0;
    // True on 64-bit Windows (where a 32-bit program runs under WOW64).
    virtual bool Is64BitWindows() = 0;

    // Starts a child in a role, in the current folder given (empty: this
    // process's), with the scratch folder and the argument; returns once the
    // child waits for ever or has ended: its process handle (all access, to
    // be closed) and id, none when it could not start.
    [[nodiscard]] virtual std::optional<platform::StartedProcess> StartChild(const std::string& role,
                                                                            const std::string& argument,
                                                                            const std::string& currentFolder = {}) = 0;
    // The messages the child's windows have received, in order, once there
    // are at least `count` of them or a few seconds have passed.
    [[nodiscard]] virtual std::vector<ReceivedMessage> ChildMessages(platform::ProcessId child,
                                                                     std::size_t count) = 0;
    // Whether the C run-time library's exit handlers ran when the child
    // ended (on Windows every child registers one); none on the
    // simulation, which has no run-time library.
    [[nodiscard]] virtual std::optional<bool> ExitHandlersRan(platform::ProcessId child) = 0;
    // Runs `body` on a thread whose component-system state is fresh: a new
    // thread of the real process; the simulation's single thread of the
    // test's fresh machine.
    virtual void RunOnFreshThread(const std::function<void()>& body) = 0;
    // The window manager, and the user who drives its dialogs.
    virtual platform::Dialogs& Dialogs() = 0;
    virtual contract::User& User() = 0;
};

// A started child whose process handle closes with it.
class Child {
public:
    Child(platform::Processes& processes, const platform::StartedProcess& started)
        : id(started.id), process(processes, started.process), processes_(processes) {}

    // Waits up to ten seconds for the child's end; true when it ended.
    [[nodiscard]] bool Ended() {
        return processes_.WaitForProcess(process.Get(), 10000) == platform::WaitResult::Signaled;
    }
    // Terminates the child and waits for its end; true when it ended.
    [[nodiscard]] bool Kill(std::uint32_t exitCode = 1) {
        return processes_.TerminateProcess(process.Get(), exitCode) && Ended();
    }

    platform::ProcessId id;
    platform::ScopedProcess process;

private:
    platform::Processes& processes_;
};

// Backend::StartChild that reports a child that cannot be started.
std::optional<Child> StartChild(Backend& backend, const std::string& role, const std::string& argument,
                                const std::string& currentFolder = {});

// The child side of StartChild: runs the role that the command line names
// (argv: program, "--child", role, scratch, argument); returns the exit code.
int RunChild(int argc, char** argv);

// Provided once per build: the simulation or the real binding.
std::unique_ptr<Backend> MakeBackend(int testNumber);
const char* BackendName();

struct TestCase {
    const char* suite;
    const char* name;
    void (*body)(Backend&);
};

std::vector<TestCase>& Registry();
void ReportFailure(const char* file, int line, const std::string& what);

struct Registrar {
    Registrar(const char* suite, const char* name, void (*body)(Backend&)) {
        Registry().push_back({suite, name, body});
    }
    Registrar(const char* role, ChildRole body) { ChildRoles().push_back({role, body}); }
};

template <typename A, typename B>
std::string Describe(const char* a, const char* b, const A& va, const B& vb) {
    std::ostringstream out;
    out << a << " == " << b << "\n    left:  " << va << "\n    right: " << vb;
    return out.str();
}

}  // namespace contract

#define CONTRACT_CAT2(a, b) a##b
#define CONTRACT_CAT(a, b) CONTRACT_CAT2(a, b)
#define CONTRACT_TEST(suite, name)                                                               \
    static void CONTRACT_CAT(contract_##suite##_, name)(contract::Backend & backend);            \
    static contract::Registrar CONTRACT_CAT(contract_reg_##suite##_, name)(#suite, #name,        \
                                                                           &CONTRACT_CAT(contract_##suite##_, name)); \
    static void CONTRACT_CAT(contract_##suite##_, name)([[maybe_unused]] contract::Backend & backend)

// A child role, found by its name.
#define CONTRACT_CHILD(role)                                                                                   \
    static int CONTRACT_CAT(contract_child_, role)(platform::System & system, contract::ChildTools & tools,    \
                                                    const std::string& scratch, const std::string& argument); \
    static contract::Registrar CONTRACT_CAT(contract_child_reg_, role)(#role,                                  \
                                                                       &CONTRACT_CAT(contract_child_, role)); \
    static int CONTRACT_CAT(contract_child_, role)(                                                            \
        [[maybe_unused]] platform::System & system, [[maybe_unused]] contract::ChildTools & tools,           \
        [[maybe_unused]] const std::string& scratch, [[maybe_unused]] const std::string& argument)

#define CHECK(cond)                                                                   \
    do {                                                                              \
        if (!(cond)) contract::ReportFailure(__FILE__, __LINE__, "CHECK(" #cond ")"); \
    } while (0)

#define CHECK_EQ(a, b)                                                                                 \
    do {                                                                                               \
        const auto& contract_va = (a);                                                                 \
        const auto& contract_vb = (b);                                                                 \
        if (!(contract_va == contract_vb))                                                             \
            contract::ReportFailure(__FILE__, __LINE__, contract::Describe(#a, #b, contract_va, contract_vb)); \
    } while (0)
