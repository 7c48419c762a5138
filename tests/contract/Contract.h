#pragma once
// A small test framework for the contract tests. The same test files are
// compiled natively against the simulated Windows and with mingw against the
// real binding (run under Wine), so it depends on nothing but the standard
// library. Each test gets a fresh backend: an empty scratch folder and an
// empty scratch registry key.

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/System.h"

namespace contract {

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
    // True on 64-bit Windows (where a 32-bit program runs under WOW64).
    virtual bool Is64BitWindows() = 0;
    // The window manager, and the user who drives its dialogs.
    virtual platform::Dialogs& Dialogs() = 0;
    virtual contract::User& User() = 0;
};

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
