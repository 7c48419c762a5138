// The simulated dialog manager and its scripted user: what only the
// simulation can show (what a script may not do, running out of steps,
// input typed ahead, the folder browser's validation, which the browser of
// Wine does not implement). What both window managers share is in the dialog
// contract tests, which run the same small dialogs.
#include <gtest/gtest.h>

#include <functional>

#include "platform/sim/Machine.h"
#include "platform/sim/SimDialogs.h"
#include "tests/contract/TestDialogs.h"

namespace {

using ScopeFrame = testdialogs::Frame<testdialogs::ScopePage>;

// Each test gets a fresh machine, a simulated dialog manager built on its files, and a scope-page
// frame driven by that manager. Failures the manager reports are collected in failures rather than
// failing the test at once, so tests can assert on their text.
class DialogFrameworkTest : public testing::Test {
protected:
    DialogFrameworkTest() {
        machine.resources.UseOwnModule();
        // The handler is registered here, before any script step runs, so every failure a test
        // triggers lands in failures.
        dialogs.OnFailure([this](const std::string& why) { failures.push_back(why); });
    }
    // A script with steps left over at the end of a test fails it, with the manager's dump as the
    // message.
    ~DialogFrameworkTest() override { EXPECT_EQ(dialogs.StepsLeft(), 0u) << dialogs.Dump(); }

    sim::Machine machine;
    // Declared after machine because it is built from machine.files, and members initialise in
    // declaration order; frame likewise follows dialogs.
    sim::SimDialogs dialogs{machine.files};
    ScopeFrame frame{dialogs, machine.resources};
    std::vector<std::string> failures;
};

// Each case builds its own manager and frame, so its failures go to its own list and never reach
// the fixture's. A script mistake must end the dialog with -1 and report exactly one failure
// containing the expected text.
TEST_F(DialogFrameworkTest, ScriptMistakesAreFailuresThatEndTheDialog) {
    struct Case {
        const char* name;
        std::function<void(sim::SimDialogs&, ScopeFrame&)> script;
        const char* failure;
    };
    const Case cases[] = {
        {"script runs out", [](sim::SimDialogs&, ScopeFrame&) {}, "the script ran out while dialog 103 waits"},
        {"click a hidden button",
         [](sim::SimDialogs& d, ScopeFrame& f) {
             // Then runs its code before the next step, so the button is already hidden when the
             // click is checked and refused.
             d.Then([&f] { f.GetDlgItem(IDC_BACK).ShowWindow(false); }).Click(IDC_BACK);
         },
         "the button is hidden or disabled"},
        {"click a disabled button",
         [](sim::SimDialogs& d, ScopeFrame& f) {
             d.Then([&f] { f.GetDlgItem(IDC_NEXT).EnableWindow(false); }).Click(IDC_NEXT);
         },
         "the button is hidden or disabled"},
        {"click inside a hidden page",
         [](sim::SimDialogs& d, ScopeFrame& f) { d.Then([&f] { f.page->ShowWindow(false); }).Click(IDC_BROWSE); },
         "the button is hidden or disabled"},
        {"click a group box", [](sim::SimDialogs& d, ScopeFrame&) { d.ClickIn(IDD_FOLDER, IDC_STATIC); }, "a group box"},
        {"answer with no box", [](sim::SimDialogs& d, ScopeFrame&) { d.Answer(platform::answer::Yes); },
         "a dialog is waiting"},
        {"answer a button the box lacks",
         [](sim::SimDialogs& d, ScopeFrame&) { d.PressEscape().Answer(platform::answer::Ok); }, "has no such button"},
        {"box left unanswered", [](sim::SimDialogs& d, ScopeFrame&) { d.PressEscape(); },
         "the script ran out while the message box \"Do you really want to cancel Lumetra setup?\""},
        {"type into a button", [](sim::SimDialogs& d, ScopeFrame&) { d.Type(IDC_NEXT, "x"); }, "not an edit box"},
        {"browser step in a dialog", [](sim::SimDialogs& d, ScopeFrame&) { d.BrowseOk(); }, "a dialog is waiting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The local manager starts with no steps, and each case scripts its own.
        sim::SimDialogs local(machine.files);
        std::vector<std::string> seen;
        local.OnFailure([&](const std::string& why) { seen.push_back(why); });
        ScopeFrame localFrame(local, machine.resources);
        c.script(local, localFrame);
        EXPECT_EQ(localFrame.DoModal(), -1);
        // ASSERT stops the case on a wrong count, so seen[0] below is only read when exactly one
        // failure exists.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].find(c.failure), std::string::npos) << seen[0];
    }
}

TEST_F(DialogFrameworkTest, InputTypedAheadWaitsUntilDiscarded) {
    // The first Back click is a long operation that discards the input
    // queued meanwhile; the second is not.
    int backs = 0;
    // Only the first Back calls DiscardInput. Trace: Back (backs 1) drops the Enter typed ahead
    // during it; the second Back (backs 2) keeps its Enter, which closes the dialog with OK. That
    // gives one discarded input and one OK call.
    frame.onBack = [&] {
        if (++backs == 1) dialogs.DiscardInput();
    };
    dialogs.Click(IDC_BACK).TypedAhead().PressEnter().Click(IDC_BACK).TypedAhead().PressEnter();
    EXPECT_EQ(frame.DoModal(), platform::cmd::Ok);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(dialogs.DiscardedInputs(), 1);
    EXPECT_EQ(frame.okCalls, 1);
}

TEST_F(DialogFrameworkTest, TabOntoAPushButtonMakesItTheOneEnterPresses) {
    // Focusing Back makes it the default button, so the first Enter clicks Back. Focusing
    // IDC_CURRENT_USER, which is not a push button here, returns the default to Next, so the
    // second Enter ends the dialog with OK.
    dialogs.Focus(IDC_BACK).Then([&] {
        EXPECT_EQ(dialogs.DefaultButton(frame.GetSafeHwnd()), IDC_BACK);
    }).PressEnter().Focus(IDC_CURRENT_USER).Then([&] {
        EXPECT_EQ(dialogs.DefaultButton(frame.GetSafeHwnd()), IDC_NEXT);
    }).PressEnter();
    EXPECT_EQ(frame.DoModal(), platform::cmd::Ok);
    EXPECT_EQ(frame.backClicks, 1);
    EXPECT_EQ(frame.okCalls, 1);
}

TEST_F(DialogFrameworkTest, FolderBrowserChoices) {
    struct Case {
        const char* name;
        std::function<void(sim::SimDialogs&)> browse;
        const char* chosen;
        std::vector<std::string> validateFailures;
    };
    // Every case opens the browser from the Back handler and then clicks Next. The handler writes
    // "(cancelled)" for a zero item list and "(not a folder)" when the list has no path.
    const Case cases[] = {
        {"select and OK", [](sim::SimDialogs& d) { d.BrowseSelect("C:\\Data\\Empty").BrowseOk(); }, "C:\\Data\\Empty", {}},
        {"a drive root keeps its backslash", [](sim::SimDialogs& d) { d.BrowseSelect("C:\\").BrowseOk(); }, "C:\\", {}},
        {"typed full path", [](sim::SimDialogs& d) { d.BrowseType("C:\\Data").BrowseOk(); }, "C:\\Data", {}},
        {"typed name inside the selection",
         [](sim::SimDialogs& d) { d.BrowseSelect("C:\\Data").BrowseType("Empty").BrowseOk(); }, "C:\\Data\\Empty", {}},
        {"typed name of no folder keeps the browser open",
         [](sim::SimDialogs& d) { d.BrowseType("C:\\Nowhere").BrowseOk().BrowseType("").BrowseSelect("C:\\Data").BrowseOk(); },
         "C:\\Data", {"C:\\Nowhere"}},
        {"new folder", [](sim::SimDialogs& d) { d.BrowseSelect("C:\\Data").BrowseMakeFolder("New").BrowseOk(); },
         "C:\\Data\\New", {}},
        {"item that is no folder", [](sim::SimDialogs& d) { d.BrowseSelectNonFolder().BrowseOk(); }, "(not a folder)", {}},
        {"cancel", [](sim::SimDialogs& d) { d.BrowseSelect("C:\\Data").BrowseCancel(); }, "(cancelled)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Machine local;
        ASSERT_TRUE(local.files.AddFolder("C:\\Data\\Empty"));
        sim::SimDialogs localDialogs(local.files);
        // No case here expects a script failure, so any failure fails the test immediately.
        localDialogs.OnFailure([](const std::string& why) { ADD_FAILURE() << why; });
        ScopeFrame localFrame(localDialogs, local.resources);
        std::string chosen;
        std::vector<std::string> failed;
        localFrame.onBack = [&] {
            // The callback records the typed text on each ValidateFailed and returns 1 for it.
            // Trace for "C:\Nowhere": OK reports that text, returning 1 keeps the browser open,
            // and selecting C:\Data then OK yields C:\Data.
            platform::BrowseInfo info{localFrame.GetSafeHwnd(), "Select", 0x71,
                                      [&](platform::Window, std::uint32_t message, const std::string& typed) {
                                          if (message == platform::bffm::ValidateFailed) failed.push_back(typed);
                                          return message == platform::bffm::ValidateFailed ? 1 : 0;
                                      }};
            const platform::ItemList items = localDialogs.BrowseForFolder(info);
            chosen = items == 0 ? "(cancelled)" : localDialogs.PathFromItemList(items).value_or("(not a folder)");
            // Each non-zero list is freed, so LiveItemLists is zero after every case.
            if (items != 0) {
                EXPECT_TRUE(localDialogs.FreeItemList(items));
            }
        };
        // The scripted order is the Back click, then the browser steps, then Next, which ends the
        // dialog only after the browser has returned.
        localDialogs.Click(IDC_BACK);
        c.browse(localDialogs);
        localDialogs.Click(IDC_NEXT);
        EXPECT_EQ(localFrame.DoModal(), platform::cmd::Ok);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(failed, c.validateFailures);
        EXPECT_EQ(localDialogs.LiveItemLists(), 0u);
    }
}

TEST_F(DialogFrameworkTest, BrowserTellsTheCallbackEverySelection) {
    ASSERT_TRUE(machine.files.AddFolder("C:\\Data"));
    std::vector<std::string> selections;
    frame.onBack = [&] {
        platform::BrowseInfo info{frame.GetSafeHwnd(), "Select", 0x71,
                                  [&](platform::Window browser, std::uint32_t message, const std::string& text) {
                                      if (message == platform::bffm::Initialized) {
                                          // The selection is set with a trailing backslash, yet it
                                          // is reported as "C:\Data". Making New selects it, and
                                          // the non-folder is reported as an empty string.
                                          dialogs.SetBrowserSelection(browser, "C:\\Data\\");
                                      }
                                      if (message == platform::bffm::SelChanged) selections.push_back(text);
                                      return 0;
                                  }};
        // Cancel returns a zero item list, so nothing is chosen or freed.
        EXPECT_EQ(dialogs.BrowseForFolder(info), 0u);
    };
    dialogs.Click(IDC_BACK).BrowseMakeFolder("New").BrowseSelectNonFolder().BrowseCancel().Click(IDC_NEXT);
    EXPECT_EQ(frame.DoModal(), platform::cmd::Ok);
    EXPECT_EQ(selections, (std::vector<std::string>{"C:\\Data", "C:\\Data\\New", ""}));
    // The folder made stays recorded in the browse even though the browse was cancelled.
    EXPECT_EQ(dialogs.Browses().at(0).foldersMade, std::vector<std::string>{"C:\\Data\\New"});
}

TEST_F(DialogFrameworkTest, BrowserOpensAtTheCallbacksSelectionAndOkWithoutOneIsAFailure) {
    frame.onBack = [&] {
        platform::BrowseInfo info{frame.GetSafeHwnd(), "Select", 0x71,
                                  [&](platform::Window browser, std::uint32_t message, const std::string&) {
                                      if (message == platform::bffm::Initialized) {
                                          dialogs.SetBrowserSelection(browser, "C:\\Missing");
                                      }
                                      return 0;
                                  }};
        EXPECT_EQ(dialogs.BrowseForFolder(info), 0u);
    };
    // A missing folder cannot be selected, so the browser stays on the
    // desktop, where OK is disabled for BIF_RETURNONLYFSDIRS.
    dialogs.UseShell(machine.shell);
    // COM is initialised on the shell before the script runs, and the browse record reports this
    // as comInitialised.
    ASSERT_EQ(machine.shell.CoInitialize(), platform::hr::Ok);
    dialogs.Click(IDC_BACK).BrowseOk();
    // Pressing OK while it is disabled is a script failure, which ends the dialog with -1.
    EXPECT_EQ(frame.DoModal(), -1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("OK is disabled"), std::string::npos);
    ASSERT_EQ(dialogs.Browses().size(), 1u);
    EXPECT_EQ(dialogs.Browses()[0].initialSelection, "");
    EXPECT_TRUE(dialogs.Browses()[0].comInitialised);
}

}  // namespace
