// The GUI driver against message boxes whose look is known, so that what it
// reports about the setup's own boxes can be trusted.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "res/ResourceIds.h"
#include "tests/e2e/WineHarness.h"

namespace e2e {
namespace {

// One message box case: the flags go to the probe as its first argument, and the rest is what the
// driver must report (icon, default button, set of button ids), the word its "answer:" command
// takes, and the exit code the probe must then end with.
struct BoxCase {
    const char* name;
    const char* flags;  // MessageBoxA flags
    const char* icon;
    int defaultButton;
    std::set<int> buttons;
    const char* answer;
    int answerId;
};

const BoxCase kBoxes[] = {
    {"YesNoExclamationSecondDefault", "0x134", "exclamation", 7, {6, 7}, "no", 7},
    {"YesNoQuestion", "0x24", "question", 6, {6, 7}, "yes", 6},
    {"OkHand", "0x10", "hand", 1, {1}, "ok", 1},
    {"OkCancelAsteriskSecondDefault", "0x141", "asterisk", 2, {1, 2}, "ok", 1},
    {"YesNoCancelThirdDefaultNoIcon", "0x203", "none", 2, {2, 6, 7}, "cancel", 2},
};

// The ids of the "Button" controls only, as a set, so that the static text, the icon and the order
// of the controls play no part in the comparison.
std::set<int> Buttons(const DriverWindow& window) {
    std::set<int> ids;
    for (const auto& control : window.controls) {
        if (control.className == "Button") ids.insert(control.id);
    }
    return ids;
}

TEST(GuiDriverTest, ReadsAndAnswersMessageBoxes) {
    ASSERT_TRUE(std::filesystem::exists(MessageBoxProbeExe())) << "build the win32 preset first";
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    // All cases share one prefix, but each starts a new probe and a new driver run, with a
    // 60-second limit per run.
    for (const auto& box : kBoxes) {
        SCOPED_TRACE(box.name);
        GuiRun run = prefix.RunWithDriver(MessageBoxProbeExe(), {box.flags, "First line\nsecond \"line\"", "Probe"},
                                          {"wait:Probe", std::string("answer:") + box.answer}, 60);
        ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output;
        auto windows = ParseDriverOutput(run.driver.output);
        // The script has a single wait, so exactly one window may be reported; ASSERT stops here
        // before windows[0] could be read out of range.
        ASSERT_EQ(windows.size(), 1u) << run.driver.output;
        const DriverWindow& window = windows[0];
        EXPECT_EQ(window.title, "Probe");
        EXPECT_EQ(window.process, "MessageBoxProbe.exe");
        EXPECT_EQ(window.icon, box.icon);
        EXPECT_EQ(window.defaultButton, box.defaultButton);
        EXPECT_EQ(Buttons(window), box.buttons);
        // Asserted before the next line dereferences it; the text must come back whole, with its
        // line break and quotes.
        ASSERT_NE(window.Find(0xFFFF), nullptr);
        EXPECT_EQ(window.Find(0xFFFF)->text, "First line\nsecond \"line\"");
        EXPECT_FALSE(run.program.timedOut);
        // The answered box returns the chosen button's id, which the probe passes on as its exit
        // code.
        EXPECT_EQ(run.program.exitCode, box.answerId);
    }
}

// A dialog that never comes must end the run within its time limit, with the
// driver's reason and the program stopped, instead of hanging the suite.
TEST(GuiDriverTest, GivesUpOnADialogThatNeverComes) {
    ASSERT_TRUE(std::filesystem::exists(MessageBoxProbeExe())) << "build the win32 preset first";
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    // The 3-second limit is short on purpose: no window ever has this title, so the driver must
    // give up and the unanswered probe must be reported as timed out.
    GuiRun run = prefix.RunWithDriver(MessageBoxProbeExe(), {"0x0", "text", "Probe"}, {"wait:Another title"}, 3);
    EXPECT_EQ(run.driver.exitCode, 1);
    EXPECT_NE(run.driver.output.find("error: wait:Another title: no dialog appeared"), std::string::npos)
        << run.driver.output;
    EXPECT_TRUE(run.program.timedOut);
}

// A frame with a page inside it: the driver tells the page shown (by its
// template), which of the repeated ids lies where, the focus, and drives the
// shell's folder browser.
TEST(GuiDriverTest, ReadsPagesFocusAndDrivesTheFolderBrowser) {
    ASSERT_TRUE(std::filesystem::exists(DialogProbeExe())) << "build the win32 preset first";
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    // Made on the host side before the run, so that both the preselected folder and the one to
    // browse to exist.
    std::filesystem::create_directories(prefix.DriveC() + "/Preselected");
    std::filesystem::create_directories(prefix.DriveC() + "/Chosen/Folder");
    // "click:3" opens the folder browser from the frame; after "answer:ok" the frame comes back
    // and "press:1" ends the probe, whose exit code is then 1.
    GuiRun run = prefix.RunWithDriver(DialogProbeExe(), {"C:\\Preselected"},
                                      {"wait:Lumetra Setup", "click:3", "waitbrowser", "browse:C:\\Chosen\\Folder",
                                       "dump", "answer:ok", "wait:Lumetra Setup", "press:1"},
                                      60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output;
    EXPECT_EQ(run.program.exitCode, 1);
    EXPECT_NE(run.program.output.find("chosen=C:\\Chosen\\Folder\r\n"), std::string::npos) << run.program.output;

    // In the order the checks below read them: the frame, the browser at "waitbrowser" and again
    // at "dump", then the frame after the browser closed.
    auto windows = ParseDriverOutput(run.driver.output);
    ASSERT_EQ(windows.size(), 4u) << run.driver.output;
    const DriverWindow& frame = windows[0];
    EXPECT_EQ(frame.kind, "dialog");
    EXPECT_EQ(frame.ShownPage(), IDD_FOLDER);
    EXPECT_EQ(frame.focus, IDC_NEXT);
    ASSERT_NE(frame.Focused(), nullptr);
    EXPECT_EQ(frame.Focused()->text, "&Next >");
    EXPECT_EQ(frame.defaultButton, IDC_NEXT);
    // Page 0 looks the id up among the frame's own controls, IDD_FOLDER among those of that page;
    // the two lookups must find different classes.
    ASSERT_NE(frame.FindIn(0, IDC_SIDE_PICTURE), nullptr);
    EXPECT_EQ(frame.FindIn(0, IDC_SIDE_PICTURE)->className, "Static");
    ASSERT_NE(frame.FindIn(IDD_FOLDER, IDC_ALL_USERS), nullptr);
    EXPECT_EQ(frame.FindIn(IDD_FOLDER, IDC_ALL_USERS)->className, "Button");
    ASSERT_EQ(frame.pages.size(), 1u);
    EXPECT_GT(frame.pages[0].x, 0);
    EXPECT_GT(frame.pages[0].width, 0);

    const DriverWindow& browser = windows[1];
    EXPECT_EQ(browser.kind, "browser");
    bool titleShown = false;
    // Any one control carrying the browser's exact caption text is enough, hence the OR over all
    // of them.
    for (const auto& control : browser.controls) {
        titleShown |= control.text == "Select the folder where where Lumetra should be installed.";
    }
    EXPECT_TRUE(titleShown) << run.driver.output;
    EXPECT_EQ(windows[2].kind, "browser");
    EXPECT_EQ(windows[3].ShownPage(), IDD_FOLDER);
}

TEST(GuiDriverTest, CancelsTheFolderBrowserAndRefusesAFolderItCannotSelect) {
    ASSERT_TRUE(std::filesystem::exists(DialogProbeExe())) << "build the win32 preset first";
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    // The browser is opened twice: the first time it is cancelled, the second time it is sent to a
    // folder that does not exist.
    GuiRun run = prefix.RunWithDriver(DialogProbeExe(), {"C:\\"},
                                      {"wait:Lumetra Setup", "click:3", "waitbrowser", "answer:cancel",
                                       "wait:Lumetra Setup", "click:3", "waitbrowser", "browse:C:\\No\\Such"},
                                      30);
    // The failed "browse:" step ends the driver with 1 and its reason, while the probe has already
    // printed the outcome of the cancelled first choice.
    EXPECT_EQ(run.driver.exitCode, 1);
    EXPECT_NE(run.driver.output.find("error: browse:C:\\No\\Such: the browser cannot select the folder"),
              std::string::npos)
        << run.driver.output;
    EXPECT_NE(run.program.output.find("chosen=(cancelled)"), std::string::npos) << run.program.output;
}

}  // namespace
}  // namespace e2e
