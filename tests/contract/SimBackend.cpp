// The contract tests' backend on the simulated Windows: a fresh machine per
// test, with a scratch folder on drive C: and a scratch key under
// HKEY_CURRENT_USER.
#include <memory>

#include "platform/sim/Machine.h"
#include "platform/sim/SimDialogs.h"
#include "tests/contract/Contract.h"

namespace contract {

namespace {

// The contract's user is the simulation's scripted user; its failures are
// the test's.
class SimUser final : public User {
public:
    explicit SimUser(sim::SimDialogs& dialogs) : dialogs_(dialogs) {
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
    void BrowseMakeFolder() override { dialogs_.BrowseMakeFolder("New Folder"); }
    void BrowseOk() override { dialogs_.BrowseOk(); }
    void BrowseCancel() override { dialogs_.BrowseCancel(); }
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
    explicit SimBackend(int number) {
        scratch_ = "C:\\contract\\t" + std::to_string(number);
        machine_.files.AddFolder(scratch_);
        machine_.env.SetProgram("C:\\contract\\contract_tests.exe");
        key_ = "Software\\ContractTests\\t" + std::to_string(number);
        platform::RegKey key = 0;
        if (machine_.registry.CreateKey(platform::kCurrentUser, key_, key) == platform::err::Success)
            machine_.registry.CloseKey(key);
    }

    platform::System& System() override { return machine_.System(); }
    platform::FileLocks& Locks() override { return machine_.files; }
    std::string Scratch() override { return scratch_; }
    std::string ScratchKey() override { return key_; }
    bool Is64BitWindows() override { return false; }
    platform::Dialogs& Dialogs() override { return dialogs_; }
    contract::User& User() override { return user_; }

private:
    sim::Machine machine_;
    sim::SimDialogs dialogs_{machine_.files};
    SimUser user_{dialogs_};
    std::string scratch_;
    std::string key_;
};

}  // namespace

std::unique_ptr<Backend> MakeBackend(int testNumber) { return std::make_unique<SimBackend>(testNumber); }
const char* BackendName() { return "sim"; }

}  // namespace contract
