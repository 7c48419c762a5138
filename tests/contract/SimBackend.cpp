// The contract tests' backend on the simulated Windows: a fresh machine per
// test, with a scratch folder on drive C: and a scratch key under
// HKEY_CURRENT_USER. The test runs as the machine's first process; its
// children are processes on the same machine.
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/Machine.h"
#include "platform/sim/SimDialogs.h"
#include "tests/contract/Contract.h"

namespace contract {

namespace {

// The test program's path on the simulated machine: the constructor puts a file there and makes it
// the environment's program, and StartChild begins each child's command line with it.
constexpr const char* kProgram = "C:\\contract\\contract_tests.exe";

// A child's windows are the kernel's; waiting hands control back to the test.
class SimChildTools final : public ChildTools {
public:
    // `windows` is this child's entry in SimBackend's windows_, held by reference so that windows
    // made while the child runs can be read later by ChildMessages.
    SimChildTools(sim::Machine& machine, platform::ProcessId self, std::vector<platform::WindowHandle>& windows)
        : machine_(machine), self_(self), windows_(windows) {}

    platform::WindowHandle CreateWindow(const std::string& title, std::uint32_t exStyle,
                                        platform::WindowHandle owner) override {
        // The kernel creates the window under the child's process id; its handle is kept so the
        // child's posted messages can be found.
        windows_.push_back(machine_.kernel.CreateWindow(self_, title, exStyle, owner));
        return windows_.back();
    }
private:
    void Wait() override { machine_.WaitForEver(); }

    sim::Machine& machine_;
    platform::ProcessId self_;
    std::vector<platform::WindowHandle>& windows_;
};

// The contract's user is the simulation's scripted user; its failures are
// the test's.
class SimUser final : public User {
public:
    explicit SimUser(sim::SimDialogs& dialogs) : dialogs_(dialogs) {
        // Failures of the scripted dialogs go to ReportFailure and count against the running test;
        // the file and line reported are this one's.
        dialogs_.OnFailure([](const std::string& why) { ReportFailure(__FILE__, __LINE__, why); });
    }
    void Click(int id) override { dialogs_.Click(id); }
    void Type(int id, const std::string& text) override { dialogs_.Type(id, text); }
    void PressEnter() override { dialogs_.PressEnter(); }
    void PressEscape() override { dialogs_.PressEscape(); }
    void PressCloseBox() override { dialogs_.PressCloseBox(); }
    void Answer(int button) override { dialogs_.Answer(button); }
    void Then(std::function<void()> check) override { dialogs_.Then(std::move(check)); }
    void PressEnterWhileBusy() override { dialogs_.PressEnterWhileBusy(); }
    void BrowseType(const std::string& text) override { dialogs_.BrowseType(text); }
    // A folder made in the browser is always named "New Folder" here.
    void BrowseMakeFolder() override { dialogs_.BrowseMakeFolder("New Folder"); }
    void BrowseOk() override { dialogs_.BrowseOk(); }
    void BrowseCancel() override { dialogs_.BrowseCancel(); }
    // Copies each message box that the simulation recorded, with its text, title, owner and
    // answer, into the contract's form.
    std::vector<AnsweredBox> Boxes() override {
        std::vector<AnsweredBox> boxes;
        for (const auto& box : dialogs_.MessageBoxes()) boxes.push_back({box.text, box.title, box.owner, box.answer});
        return boxes;
    }
    std::size_t StepsLeft() override { return dialogs_.StepsLeft(); }

private:
    sim::SimDialogs& dialogs_;
};

class SimBackend final : public Backend {
public:
    // The test number keeps tests apart: test 3 gets the folder C:\contract\t3 and the key
    // Software\ContractTests\t3. The key is created and closed at once, and a failure to create it
    // is not reported.
    explicit SimBackend(int number) {
        scratch_ = "C:\\contract\\t" + std::to_string(number);
        machine_.files.AddFolder(scratch_);
        machine_.files.SetShortNameMatching(true);
        machine_.files.AddFile(kProgram, "MZ contract tests");
        machine_.env.SetProgram(kProgram);
        key_ = "Software\\ContractTests\\t" + std::to_string(number);
        platform::RegKey key = 0;
        if (machine_.registry.CreateKey(platform::kCurrentUser, key_, key) == platform::err::Success)
            machine_.registry.CloseKey(key);
    }

    platform::System& System() override { return machine_.System(); }
    platform::FileLocks& Locks() override { return machine_.files; }
    std::string Scratch() override { return scratch_; }
    std::string ScratchKey() override { return key_; }
    bool MakeFolderLink(const std::string& link, const std::string& target) override {
        return machine_.files.AddFolderLink(link, target);
    }
    bool MakeKeyLink(const std::string& link, const std::string& target) override {
        // The link points at a full registry path in the current user's hive: the target
        // "Software\X" becomes "\Registry\User\<sid>\Software\X".
        return machine_.registry.AddLink(platform::kCurrentUser, link,
                                         "\\Registry\\User\\" + machine_.registry.CurrentUserSid() + "\\" + target);
    }
    bool Is64BitWindows() override { return false; }
    // The body runs on the caller's thread and is done before this returns.
    void RunOnFreshThread(const std::function<void()>& body) override { body(); }

    std::optional<platform::StartedProcess> StartChild(const std::string& role, const std::string& argument,
                                                       const std::string& currentFolder) override {
        // A role that FindChildRole does not know gives null; the process is still created, but no
        // body runs in it.
        ChildRole body = FindChildRole(role);
        // With role "wait", scratch C:\contract\t3 and argument "x", this gives:
        // C:\contract\contract_tests.exe --child wait "C:\contract\t3" "x".
        const std::string commandLine =
            std::string(kProgram) + " --child " + role + " \"" + scratch_ + "\" \"" + argument + "\"";
        auto started = System().processes.CreateProcess(commandLine, currentFolder);
        if (!started || body == nullptr) return started;
        // Inserting into the map creates this child's entry; std::map keeps the reference valid
        // when later children are added.
        std::vector<platform::WindowHandle>& windows = windows_[started->id];
        (void)machine_.Run(started->id, [&, id = started->id](platform::System& system) {
            SimChildTools tools(machine_, id, windows);
            return body(system, tools, scratch_, argument);
        });
        return started;
    }

    // The count is ignored: messages are read once, with no waiting, window by window in creation
    // order.
    std::vector<ReceivedMessage> ChildMessages(platform::ProcessId child, std::size_t) override {
        std::vector<ReceivedMessage> received;
        for (platform::WindowHandle window : windows_[child]) {
            for (const sim::PostedMessage& posted : machine_.kernel.Posted(window))
                received.push_back({posted.message, posted.wParam, posted.lParam});
        }
        return received;
    }

    // Gives no answer on the simulation.
    std::optional<bool> ExitHandlersRan(platform::ProcessId) override { return std::nullopt; }
    platform::Dialogs& Dialogs() override { return dialogs_; }
    contract::User& User() override { return user_; }

private:
    // Declaration order matters: dialogs_ is built on machine_.files, and user_ on dialogs_.
    sim::Machine machine_;
    sim::SimDialogs dialogs_{machine_.files};
    SimUser user_{dialogs_};
    std::string scratch_;
    std::string key_;
    std::map<platform::ProcessId, std::vector<platform::WindowHandle>> windows_;
};

}  // namespace

// Each test gets a new backend, and so a new simulated machine.
std::unique_ptr<Backend> MakeBackend(int testNumber) { return std::make_unique<SimBackend>(testNumber); }
const char* BackendName() { return "sim"; }

// On the simulation a child runs inside the test program, never as a program.
int RunChild(int, char**) { return 1; }

}  // namespace contract
