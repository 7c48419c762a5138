// What the dialog framework relies on of the window manager, with the user's
// input as the dialog manager receives it: modal and child dialogs from the
// templates, placement, data exchange, automatic buttons, Enter, Escape and
// the close box, owned message boxes and the folder browser.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/Dialog.h"
#include "tests/contract/Contract.h"
#include "tests/contract/TestDialogs.h"

namespace {

using ScopeFrame = testdialogs::Frame<testdialogs::ScopePage>;
using OptionsFrame = testdialogs::Frame<testdialogs::OptionsPage>;

// The window manager, the program's strings and the user of one test, who
// must have taken every step of the script by the end of the test.
struct Desk {
    explicit Desk(contract::Backend& from)
        : windows(from.Dialogs()), resources(from.System().resources), user(from.User()) {
        resources.UseOwnModule();
    }
    ~Desk() { CHECK_EQ(user.StepsLeft(), std::size_t{0}); }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;
    platform::Dialogs& windows;
    platform::Resources& resources;
    contract::User& user;
};

// The browse description the setup uses: file-system folders only, an edit
// box with validation, and the new dialog style with its "Make New Folder".
platform::BrowseInfo SetupBrowseInfo(platform::Window owner, std::string title, platform::BrowseCallback callback) {
    platform::BrowseInfo info;
    info.owner = owner;
    info.title = std::move(title);
    info.flags = platform::bif::ReturnOnlyFsDirs | platform::bif::EditBox | platform::bif::Validate |
                 platform::bif::NewDialogStyle;
    info.callback = std::move(callback);
    return info;
}

}  // namespace

CONTRACT_TEST(Dialog, ModalEndsWithTheValueGivenToEndDialogAndTakesItsPagesAlong) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    frame.onBack = [&] { frame.EndDialog(42); };
    d.user.Click(IDC_BACK);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{42});
    CHECK_EQ(frame.GetSafeHwnd(), platform::Window{0});
    CHECK(frame.page != nullptr);
    CHECK_EQ(frame.page->GetSafeHwnd(), platform::Window{0});
}

CONTRACT_TEST(Dialog, ChildPageIsCreatedHiddenAndPlacedBesideThePicture) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    d.user.Then([&] {
        auto& page = *frame.page;
        CHECK(!page.visibleDuringInit);
        CHECK(page.IsWindowVisible());
        const platform::Rect picture = frame.ScreenToClient(frame.GetDlgItem(IDC_SIDE_PICTURE).GetWindowRect());
        const platform::Rect placed = frame.ScreenToClient(page.GetWindowRect());
        CHECK_EQ(placed.left, picture.right + 4);
        CHECK_EQ(placed.top, picture.top);
        CHECK_EQ(d.windows.GetFocus(), frame.GetDlgItem(IDC_NEXT).GetSafeHwnd());
        CHECK_EQ(frame.GetWindowText(), std::string("Lumetra Setup"));
        CHECK_EQ(page.GetDlgItemText(IDC_BROWSE), std::string("B&rowse..."));
    });
    d.user.PressEnter();
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK_EQ(frame.okCalls, 1);
}

// A child dialog (DS_CONTROL) created hidden gets no default focus, even
// when its OnInitDialog asks for it: the focus stays where it was.
CONTRACT_TEST(Dialog, HiddenChildPageTakesNoFocusWhateverItsInitAnswers) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    std::vector<platform::Window> focusAfterCreate;
    frame.onBack = [&] {
        for (const bool defaultFocus : {true, false}) {
            testdialogs::ScopePage page(frame);
            page.defaultFocus = defaultFocus;
            page.Create();
            focusAfterCreate.push_back(d.windows.GetFocus());
        }
    };
    platform::Window back = 0;
    d.user.Click(IDC_BACK);
    d.user.Then([&] { back = frame.GetDlgItem(IDC_BACK).GetSafeHwnd(); });
    d.user.Click(IDC_NEXT);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK(focusAfterCreate == (std::vector<platform::Window>{back, back}));
}

CONTRACT_TEST(Dialog, RadioClicksKeepOneButtonOfTheGroupAndDataExchangeReadsIt) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    d.user.Then([&] {
        CHECK_EQ(frame.page->GetDlgItem(IDC_ALL_USERS).GetCheck(), 1);
        CHECK_EQ(frame.page->GetDlgItem(IDC_CURRENT_USER).GetCheck(), 0);
    });
    d.user.Click(IDC_CURRENT_USER);
    d.user.Then([&] {
        CHECK_EQ(frame.page->GetDlgItem(IDC_ALL_USERS).GetCheck(), 0);
        CHECK_EQ(frame.page->GetDlgItem(IDC_CURRENT_USER).GetCheck(), 1);
    });
    d.user.Click(IDC_NEXT);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK_EQ(frame.page->m_nScope, 0);
}

CONTRACT_TEST(Dialog, CheckBoxesToggleAndTextComesBackAsTyped) {
    Desk d(backend);
    OptionsFrame frame(d.windows, d.resources);
    d.user.Then([&] {
        CHECK_EQ(frame.page->GetDlgItemText(IDC_GROUP_NAME), std::string("Lumetra 6"));
        CHECK_EQ(frame.page->GetDlgItem(IDC_DESKTOP_ICON).GetCheck(), 1);
    });
    d.user.Click(IDC_AUTO_START);
    d.user.Click(IDC_DESKTOP_ICON);
    d.user.Type(IDC_GROUP_NAME, "  My Group ");
    d.user.Then([&] {
        CHECK_EQ(d.windows.GetFocus(), frame.page->GetDlgItem(IDC_GROUP_NAME).GetSafeHwnd());
        CHECK(frame.page->UpdateData(true));
        CHECK_EQ(frame.page->m_bAutoStart, 1);
        CHECK_EQ(frame.page->m_bDesktopIcon, 0);
        CHECK_EQ(frame.page->m_strGroup, std::string("  My Group "));
    });
    // Enter in the name box presses the frame's default button, Next.
    d.user.PressEnter();
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK_EQ(frame.okCalls, 1);
}

CONTRACT_TEST(Dialog, EnterPressesTheDefaultButtonUnlessItIsDisabled) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    // A click gives Back the focus but leaves Next the default button.
    d.user.Click(IDC_BACK);
    d.user.Then([&] {
        CHECK_EQ(d.windows.GetFocus(), frame.GetDlgItem(IDC_BACK).GetSafeHwnd());
        frame.GetDlgItem(IDC_NEXT).EnableWindow(false);
    });
    d.user.PressEnter();
    d.user.Then([&] {
        CHECK_EQ(frame.okCalls, 0);
        CHECK_EQ(frame.backClicks, 1);
        frame.GetDlgItem(IDC_NEXT).EnableWindow(true);
    });
    d.user.PressEnter();
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK_EQ(frame.okCalls, 1);
    CHECK_EQ(frame.backClicks, 1);
}

CONTRACT_TEST(Dialog, InputQueuedWhileBusyIsDroppedByDiscardInput) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    int backs = 0;
    frame.onBack = [&] {
        d.user.PressEnterWhileBusy();
        if (++backs == 1) d.windows.DiscardInput();
    };
    d.user.Click(IDC_BACK);
    d.user.Then([&] { CHECK_EQ(frame.okCalls, 0); });
    // The second time the key stays queued, and presses Next.
    d.user.Click(IDC_BACK);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK_EQ(frame.okCalls, 1);
    CHECK_EQ(backs, 2);
}

// Hiding the focused button hands the focus to the dialog's first tab stop:
// the page lies on top, and its first tab stop is a radio group, whose
// checked button takes it. Destroying the focused control leaves no focus.
CONTRACT_TEST(Dialog, HidingOrDestroyingTheFocusedControlTakesTheFocusAway) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    d.user.Click(IDC_BACK);
    d.user.Then([&] {
        CHECK_EQ(d.windows.GetFocus(), frame.GetDlgItem(IDC_BACK).GetSafeHwnd());
        frame.GetDlgItem(IDC_BACK).ShowWindow(false);
        CHECK_EQ(d.windows.GetFocus(), frame.page->GetDlgItem(IDC_ALL_USERS).GetSafeHwnd());
    });
    d.user.Click(IDC_CURRENT_USER);
    d.user.Then([&] {
        CHECK_EQ(d.windows.GetFocus(), frame.page->GetDlgItem(IDC_CURRENT_USER).GetSafeHwnd());
        frame.page->DestroyWindow();
        frame.page.reset();
        CHECK_EQ(d.windows.GetFocus(), platform::Window{0});
    });
    d.user.Click(IDC_NEXT);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
}

CONTRACT_TEST(Dialog, DisablingTheFocusedButtonTakesTheFocusAway) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    d.user.Then([&] {
        CHECK_EQ(d.windows.GetFocus(), frame.GetDlgItem(IDC_NEXT).GetSafeHwnd());
        frame.GetDlgItem(IDC_NEXT).EnableWindow(false);
        CHECK(d.windows.GetFocus() != frame.GetDlgItem(IDC_NEXT).GetSafeHwnd());
        frame.GetDlgItem(IDC_NEXT).EnableWindow(true);
    });
    d.user.Click(IDC_NEXT);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
}

CONTRACT_TEST(Dialog, EscapeAndTheCloseBoxGiveIdCancelEvenWithCancelDisabled) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    d.user.Then([&] { frame.GetDlgItem(IDC_CANCEL).EnableWindow(false); });
    d.user.PressEscape();
    d.user.Answer(platform::answer::No);
    d.user.PressCloseBox();
    d.user.Answer(platform::answer::Yes);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Cancel});
    CHECK_EQ(frame.cancelCalls, 2);
}

CONTRACT_TEST(Dialog, MessageBoxIsOwnedByTheFrameWhichItDisables) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    platform::Window frameWindow = 0;
    d.user.Then([&] { frameWindow = frame.GetSafeHwnd(); });
    d.user.Click(IDC_CANCEL);
    d.user.Then([&] { CHECK(!d.windows.IsEnabled(frame.GetSafeHwnd())); });
    d.user.Answer(platform::answer::Yes);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Cancel});
    const auto boxes = d.user.Boxes();
    CHECK_EQ(boxes.size(), std::size_t{1});
    if (boxes.empty()) return;
    CHECK_EQ(boxes[0].text, std::string("Do you really want to cancel Lumetra setup?"));
    CHECK_EQ(boxes[0].title, std::string("Lumetra Setup"));
    CHECK_EQ(boxes[0].owner, frameWindow);
}

CONTRACT_TEST(Dialog, ControlsShowHideEnableAndTakeText) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    d.user.Then([&] {
        framework::CWnd back = frame.GetDlgItem(IDC_BACK);
        back.ShowWindow(false);
        CHECK(!back.IsWindowVisible());
        back.ShowWindow(true);
        CHECK(back.IsWindowVisible());
        back.EnableWindow(false);
        CHECK(!back.IsWindowEnabled());
        frame.SetDlgItemText(IDC_NEXT, "&Finish >");
        CHECK_EQ(frame.GetDlgItemText(IDC_NEXT), std::string("&Finish >"));
        frame.SetWindowText("Please accept the License Agreement");
        CHECK_EQ(frame.GetWindowText(), std::string("Please accept the License Agreement"));
        CHECK(!frame.GetDlgItem(12345).IsWindow());
        frame.page->GetDlgItem(IDC_FOLDER).UpdateWindow();
        // A hidden parent hides its children, whatever their own style.
        frame.page->ShowWindow(false);
        CHECK(!frame.page->GetDlgItem(IDC_BROWSE).IsWindowVisible());
        frame.page->ShowWindow(true);
    });
    d.user.Click(IDC_NEXT);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
}

CONTRACT_TEST(Dialog, PageThatRefusesToCloseStaysAndTheFrameGoesOn) {
    Desk d(backend);
    ScopeFrame frame(d.windows, d.resources);
    d.user.Then([&] { frame.page->refuse = true; });
    d.user.Click(IDC_NEXT);
    d.user.Then([&] {
        CHECK_EQ(frame.okCalls, 1);
        CHECK(frame.page->GetSafeHwnd() != 0);
        CHECK(frame.page->IsWindowVisible());
        frame.page->refuse = false;
    });
    d.user.Click(IDC_NEXT);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK_EQ(frame.okCalls, 2);
}

CONTRACT_TEST(Dialog, BrowserOpensAtTheCallbacksSelectionAndReturnsIt) {
    Desk d(backend);
    [[maybe_unused]] auto com = backend.System().shell.CoInitialize();
    // A folder that the browser's tree lists on every system (the
    // temporary folder may lie below a hidden one).
    const std::string folder = "C:\\BrowseContract";
    auto& files = backend.System().files;
    CHECK(files.CreateDirectory(folder));
    std::vector<std::uint32_t> messages;
    std::string lastSelection;
    ScopeFrame frame(d.windows, d.resources);
    platform::ItemList chosen = 0;
    frame.onBack = [&] {
        const auto info = SetupBrowseInfo(
            frame.GetSafeHwnd(), "Select the folder where where Lumetra should be installed.",
            [&](platform::Window browser, std::uint32_t message, const std::string& text) {
                messages.push_back(message);
                if (message == platform::bffm::Initialized) d.windows.SetBrowserSelection(browser, folder);
                if (message == platform::bffm::SelChanged) lastSelection = text;
                return 0;
            });
        chosen = d.windows.BrowseForFolder(info);
    };
    d.user.Click(IDC_BACK);
    d.user.BrowseOk();
    d.user.Click(IDC_NEXT);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK(chosen != 0);
    CHECK(std::find(messages.begin(), messages.end(), platform::bffm::Initialized) != messages.end());
    CHECK_EQ(lastSelection, folder);
    CHECK_EQ(d.windows.PathFromItemList(chosen).value_or("(none)"), folder);
    CHECK(d.windows.FreeItemList(chosen));
    CHECK(files.RemoveDirectory(folder));
}

// The browser tells every selection with its path: the preselection made at
// BFFM_INITIALIZED, then a folder made with its button, which it selects.
// The callback uses this to tell folders made while it was open.
CONTRACT_TEST(Dialog, BrowserTellsThePreselectionAndAFolderMadeInIt) {
    Desk d(backend);
    [[maybe_unused]] auto com = backend.System().shell.CoInitialize();
    const std::string folder = "C:\\BrowseMakeContract";
    const std::string made = folder + "\\New Folder";
    auto& files = backend.System().files;
    CHECK(files.CreateDirectory(folder));
    // The selections told after BFFM_INITIALIZED, one a line; a selection
    // told again at once counts once (Wine tells a new folder twice).
    std::string told;
    std::string last;
    bool initialized = false;
    ScopeFrame frame(d.windows, d.resources);
    platform::ItemList chosen = 0;
    frame.onBack = [&] {
        const auto info = SetupBrowseInfo(
            frame.GetSafeHwnd(), "Select", [&](platform::Window browser, std::uint32_t message, const std::string& text) {
                if (message == platform::bffm::Initialized) {
                    initialized = true;
                    d.windows.SetBrowserSelection(browser, folder);
                }
                if (message == platform::bffm::SelChanged && initialized && text != last) told += text + "\n";
                if (message == platform::bffm::SelChanged) last = text;
                return 0;
            });
        chosen = d.windows.BrowseForFolder(info);
    };
    d.user.Click(IDC_BACK);
    d.user.BrowseMakeFolder();
    d.user.Then([&] { CHECK(files.Exists(made)); });
    d.user.BrowseOk();
    d.user.Click(IDC_NEXT);
    CHECK_EQ(frame.DoModal(), platform::DialogResult{platform::cmd::Ok});
    CHECK_EQ(told, folder + "\n" + made + "\n");
    CHECK_EQ(d.windows.PathFromItemList(chosen).value_or("(none)"), made);
    if (chosen != 0) CHECK(d.windows.FreeItemList(chosen));
    (void)files.RemoveDirectory(made);
    CHECK(files.RemoveDirectory(folder));
}
