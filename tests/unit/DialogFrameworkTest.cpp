// The dialog framework on the simulated dialog manager: a frame with a page
// inside it, driven by the scripted user. These are the behaviours that only
// the simulation can show (what a script may not do, running out of steps,
// input typed ahead); what both window managers share is in the dialog
// contract tests.
#include <gtest/gtest.h>

#include <memory>

#include "framework/Dialog.h"
#include "platform/sim/Machine.h"
#include "platform/sim/SimDialogs.h"
#include "res/ResourceIds.h"

namespace {

using framework::CDataExchange;
using framework::CDialog;
using framework::CommandMapEntry;
using framework::OnClicked;

// A page with a radio group, a Browse button and a close request that may
// refuse: the destination page's template, without its logic.
class TestPage : public CDialog {
public:
    explicit TestPage(CDialog& parent) : CDialog(IDD_FOLDER, parent) {}

    int m_nScope = 1;
    int browseClicks = 0;
    bool refuse = false;

    void DoDataExchange(CDataExchange& dx) override { framework::DDX_Radio(dx, IDC_CURRENT_USER, m_nScope); }
    bool DestroyWindow() override {
        UpdateData(true);
        return !refuse && CDialog::DestroyWindow();
    }
    std::span<const CommandMapEntry> GetMessageMap() const override {
        static const CommandMapEntry kMap[] = {OnClicked(IDC_BROWSE, &TestPage::OnBrowse)};
        return kMap;
    }
    void OnBrowse() { ++browseClicks; }
};

// A frame that shows the page beside its side picture; OK closes the page
// and ends, Cancel asks first; Back hides itself.
class TestFrame : public CDialog {
public:
    TestFrame(platform::Dialogs& dialogs, platform::Resources& resources) : CDialog(dialogs, resources, IDD_SETUP) {}

    std::unique_ptr<TestPage> page;
    int storedScope = -1;
    int backClicks = 0;

    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        page = std::make_unique<TestPage>(*this);
        page->Create();
        CWnd picture = GetDlgItem(IDC_SIDE_PICTURE);
        picture.ShowWindow(true);
        const platform::Rect beside = ScreenToClient(picture.GetWindowRect());
        page->SetWindowPos(beside.right + 4, beside.top, 0, 0, platform::swp::NoSize | platform::swp::ShowWindow);
        GetDlgItem(IDC_NEXT).SetFocus();
        return false;
    }
    void OnOK() override {
        if (page && !page->DestroyWindow()) return;
        if (page) storedScope = page->m_nScope;
        EndDialog(platform::cmd::Ok);
    }
    void OnCancel() override {
        const auto flags = platform::mb::YesNo | platform::mb::IconQuestion | platform::mb::DefButton2;
        if (MessageBox(IDS_CONFIRM_CANCEL, flags) == platform::answer::Yes) EndDialog(platform::cmd::Cancel);
    }
    std::span<const CommandMapEntry> GetMessageMap() const override {
        static const CommandMapEntry kMap[] = {OnClicked(IDC_BACK, &TestFrame::OnBack)};
        return kMap;
    }
    void OnBack() {
        ++backClicks;
        GetDlgItem(IDC_BACK).ShowWindow(false);
    }
};

class DialogFrameworkTest : public testing::Test {
protected:
    DialogFrameworkTest() {
        machine.resources.UseOwnModule();
        dialogs.OnFailure([this](const std::string& why) { failures.push_back(why); });
    }

    platform::DialogResult Run() { return frame.DoModal(); }

    sim::Machine machine;
    sim::SimDialogs dialogs{machine.files};
    TestFrame frame{dialogs, machine.resources};
    std::vector<std::string> failures;
};

TEST_F(DialogFrameworkTest, RadioClicksFollowTheGroupAndReachTheMembersOnOk) {
    dialogs.Then([&] {
        const auto* allUsers = dialogs.Find(dialogs.FindControl(IDD_FOLDER, IDC_ALL_USERS));
        ASSERT_NE(allUsers, nullptr);
        EXPECT_EQ(allUsers->check, 1) << "OnInitDialog moves m_nScope into the group";
    });
    dialogs.Click(IDC_CURRENT_USER).Click(IDC_BROWSE).Click(IDC_BROWSE).Focus(IDC_ALL_USERS).Click(IDC_CURRENT_USER).PressEnter();
    EXPECT_EQ(Run(), platform::cmd::Ok);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(frame.storedScope, 0);
    EXPECT_EQ(frame.page->browseClicks, 2);
    EXPECT_EQ(frame.page->GetSafeHwnd(), 0u) << "the page's window went with the frame";
}

TEST_F(DialogFrameworkTest, EscapeAndTheCloseBoxReachOnCancelWhichAsksFirst) {
    dialogs.PressEscape().Answer(platform::answer::No).PressCloseBox().Answer(platform::answer::Yes);
    EXPECT_EQ(Run(), platform::cmd::Cancel);
    EXPECT_TRUE(failures.empty()) << failures.front();
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    const auto& box = dialogs.MessageBoxes()[0];
    EXPECT_EQ(box.ownerTemplate, IDD_SETUP);
    EXPECT_EQ(box.title, "Lumetra Setup");
    EXPECT_EQ(box.text, "Do you really want to cancel Lumetra setup?");
    EXPECT_EQ(box.answer, platform::answer::No);
}

TEST_F(DialogFrameworkTest, ScriptMistakesAreFailuresThatEndTheDialog) {
    struct Case {
        const char* name;
        std::function<void(sim::SimDialogs&)> script;
        const char* failure;
    };
    const Case cases[] = {
        {"script runs out", [](sim::SimDialogs&) {}, "the script ran out while dialog 103 waits"},
        {"click a hidden button", [](sim::SimDialogs& d) { d.Click(IDC_BACK).Click(IDC_BACK); },
         "the button is hidden or disabled"},
        {"answer with no box", [](sim::SimDialogs& d) { d.Answer(platform::answer::Yes); }, "a dialog is waiting"},
        {"answer a button the box lacks",
         [](sim::SimDialogs& d) { d.PressEscape().Answer(platform::answer::Ok); }, "has no such button"},
        {"type into a button", [](sim::SimDialogs& d) { d.Type(IDC_NEXT, "x"); }, "not an edit box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimDialogs local(machine.files);
        std::vector<std::string> seen;
        local.OnFailure([&](const std::string& why) { seen.push_back(why); });
        TestFrame localFrame(local, machine.resources);
        c.script(local);
        EXPECT_EQ(localFrame.DoModal(), -1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].find(c.failure), std::string::npos) << seen[0];
    }
}

}  // namespace
