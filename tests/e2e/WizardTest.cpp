// The interactive installation under Wine and Xvfb: the real setup.exe with
// its wizard, driven by the GUI driver as a user would, in a fresh prefix
// each. The driver prints the window at each look, and the test reads those
// prints back in order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kVariant = "6.1.0.0";
const std::string kFrameTitle = "Lumetra Setup";
const std::string kAgreementTitle = "Please accept the License Agreement";
constexpr int kSideImage = 1002;  // the frame's side picture; the Destination page's second radio button too

// A script for the GUI driver, with a name for each window it prints.
class Script {
public:
    Script& Do(const std::string& step) {
        steps_.push_back(step);
        return *this;
    }
    // A step that prints the window, remembered under `name`.
    Script& Look(const std::string& step, const std::string& name) {
        steps_.push_back(step);
        looks_[name] = printed_++;
        return *this;
    }
    // Presses `button`, then answers the message box it opens; the box's
    // print is remembered under `name`. The pause lets the box appear and
    // disable the frame, whose title may be the box's own.
    Script& AnswerBox(int button, const std::string& name, const std::string& answer) {
        Do("press:" + std::to_string(button)).Do("sleep:1000").Look("wait:" + kFrameTitle, name);
        return Do("answer:" + answer);
    }
    [[nodiscard]] const std::vector<std::string>& Steps() const { return steps_; }
    [[nodiscard]] int Index(const std::string& name) const { return looks_.at(name); }

private:
    std::vector<std::string> steps_;
    std::map<std::string, int> looks_;
    int printed_ = 0;
};

// The driver's prints by name.
class Looks {
public:
    Looks(const Script& script, const GuiRun& run) : script_(script), windows_(ParseDriverOutput(run.driver.output)) {}
    const DriverWindow& operator[](const std::string& name) const {
        static const DriverWindow none;
        const auto index = static_cast<std::size_t>(script_.Index(name));
        return index < windows_.size() ? windows_[index] : none;
    }

private:
    const Script& script_;
    std::vector<DriverWindow> windows_;
};

const DriverControl* Control(const DriverWindow& window, int id, const std::string& className) {
    for (const auto& control : window.controls) {
        if (control.id == id && control.className == className) return &control;
    }
    return nullptr;
}

std::string TextOf(const DriverWindow& window, int id) {
    const DriverControl* control = window.Find(id);
    return control ? control->text : "(no control " + std::to_string(id) + ")";
}

bool Visible(const DriverWindow& window, int id, const std::string& className) {
    const DriverControl* control = Control(window, id, className);
    return control && control->visible;
}

bool Enabled(const DriverWindow& window, int id) {
    const DriverControl* control = window.Find(id);
    return control && control->enabled;
}

class WizardTest : public testing::TestWithParam<Arch> {};

TEST_P(WizardTest, InstallsAsTheUserChoosesAndStartsTheProduct) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "build the win32 preset first";
    const std::string installDir = DefaultInstallDir(arch);
    ScopedEnv trace("LUMAPP6_TRACE", kTrace);

    Script script;
    script.Look("wait:" + kFrameTitle, "welcome");
    script.Do("press:1").Look("wait:" + kAgreementTitle, "agreement");
    script.AnswerBox(2, "confirm", "no").Look("wait:" + kAgreementTitle, "still agreement");
    script.Do("press:1").Look("waittext:1013:" + installDir, "destination");
    script.Do("click:1002").Do("press:3").Look("waittext:1:Yes", "back to agreement");
    script.Do("press:1").Look("waittext:1013:" + installDir, "destination again");
    script.Do("press:1").Look("waittext:1000:Lumetra 6", "options");
    script.Do("set:1000:ab").AnswerBox(1, "too short", "ok").Look("wait:" + kFrameTitle, "still options");
    script.Do("set:1000:\\Startup").AnswerBox(1, "startup", "ok").Look("wait:" + kFrameTitle, "options again");
    script.Do("set:1000:Orvane Tools").Do("click:1008").Do("click:1009");
    script.Do("press:1").Look("waittext:1010:You are now ready to install Lumetra.", "ready");
    script.Do("press:3").Look("waittext:1000:Orvane Tools", "options kept");
    script.Do("press:1").Look("waittext:1010:You are now ready to install Lumetra.", "ready again");
    script.Do("press:1").Look("waittext:1:&Finish >", "finished");
    script.Do("click:1012").Do("answer:1");

    GuiRun run = prefix.RunWithDriver(kSetupExe, {}, script.Steps(), 60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output;
    EXPECT_EQ(run.program.exitCode, 0) << Describe(run.program);
    const Looks looks(script, run);

    const DriverWindow& welcome = looks["welcome"];
    EXPECT_EQ(TextOf(welcome, 1003).rfind("Lumetra ver. 6.01.00 \n", 0), 0u) << TextOf(welcome, 1003);
    EXPECT_FALSE(Visible(welcome, 3, "Button"));
    EXPECT_EQ(welcome.defaultButton, 1);
    EXPECT_EQ(welcome.focus, 1);
    EXPECT_EQ(welcome.ShownPage(), 105);
    EXPECT_TRUE(Visible(welcome, kSideImage, "Static"));

    const DriverWindow& agreement = looks["agreement"];
    EXPECT_EQ(TextOf(agreement, 1000), ReadHostFile(SampleFolder(kVariant) + "/agreement.txt"));
    EXPECT_EQ(TextOf(agreement, 1), "Yes");
    EXPECT_EQ(TextOf(agreement, 2), "No");
    EXPECT_FALSE(Visible(agreement, kSideImage, "Static"));
    EXPECT_EQ(agreement.ShownPage(), 104);
    for (const DriverPage& page : agreement.pages) {
        if (!page.visible) continue;
        EXPECT_EQ(page.x, 4);
        EXPECT_EQ(page.y, 4);
    }
    EXPECT_EQ(looks["confirm"].Find(0xFFFF)->text, "Do you really want to cancel Lumetra setup?");
    EXPECT_EQ(looks["confirm"].icon, "question");
    EXPECT_EQ(looks["confirm"].defaultButton, 7);
    EXPECT_EQ(looks["still agreement"].title, kAgreementTitle);
    EXPECT_EQ(TextOf(looks["still agreement"], 1), "Yes");

    EXPECT_EQ(TextOf(looks["destination"], 1006),
              "To install into a different folder, Click Browse, and select another one.");
    // The scope chosen is kept over Back.
    EXPECT_EQ(Control(looks["destination again"], 1002, "Button")->checked, 1);

    EXPECT_EQ(TextOf(looks["too short"], 0xFFFF), "Error: Please enter a valid group name, minimum 3 letters");
    EXPECT_EQ(TextOf(looks["startup"], 0xFFFF),
              "Error: Can not install shortcuts into this group, please select a different name.");
    EXPECT_EQ(TextOf(looks["options again"], 1000), "\\Startup");
    const DriverWindow& kept = looks["options kept"];
    EXPECT_EQ(Control(kept, 1008, "Button")->checked, 1);
    EXPECT_EQ(Control(kept, 1009, "Button")->checked, 0);

    const DriverWindow& finished = looks["finished"];
    EXPECT_EQ(finished.ShownPage(), 108);
    EXPECT_EQ(finished.focus, 1);
    EXPECT_EQ(TextOf(finished, 1010), "Lumetra 6 has been successfully installed.");
    EXPECT_EQ(TextOf(finished, 1011), "Press the Finish button to exit this installation.");
    EXPECT_FALSE(Enabled(finished, 3));
    EXPECT_FALSE(Enabled(finished, 2));
    EXPECT_EQ(Control(finished, 1012, "Button")->checked, 0);

    // The installation the choices asked for: all users, the group, start-up
    // but no desktop shortcut; and the product started by Finish.
    EXPECT_EQ(CheckProductFiles(prefix, installDir, kVariant, arch), "");
    const ShellFolders folders = ReadShellFolders(prefix, Scope::AllUsers);
    const std::string group = folders.programs + "\\Orvane Tools";
    const auto links = ExpectedShortcuts(installDir, group, folders, Desktop::No, AutoStart::Yes);
    EXPECT_EQ(CheckShortcuts(prefix, links), "");
    EXPECT_FALSE(prefix.Exists(folders.desktop + "\\Lumetra 6.lnk"));
    const auto start = WaitForProductStart(prefix);
    ASSERT_TRUE(start) << "the product was not started; trace:\n" << prefix.ReadFile(kTrace).value_or("");
    EXPECT_NE(start->find(" cwd=" + installDir + " "), std::string::npos) << *start;
}

INSTANTIATE_TEST_SUITE_P(Wine, WizardTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const auto& test) { return std::string(ArchName(test.param)); });

// Over an earlier installation, the Destination page warns that its folder
// holds a previous copy.
TEST(WizardUpgradeTest, DestinationWarnsOfThePreviousCopy) {
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    const std::string oldSetup = "C:\\Downloads\\Old";
    ASSERT_TRUE(CopySample(prefix, "6.0.1.0", oldSetup)) << "build the win32 preset first";
    const RunResult old = prefix.Run(oldSetup + "\\setup.exe", {"-s"}, kSetupSeconds);
    ASSERT_EQ(old.exitCode, 0) << Describe(old);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder));

    Script script;
    script.Look("wait:" + kFrameTitle, "welcome").Do("press:1").Look("wait:" + kAgreementTitle, "agreement");
    script.Do("press:1").Look("waittext:1013:" + DefaultInstallDir(Arch::Win32), "destination");
    script.AnswerBox(2, "confirm", "yes");

    GuiRun run = prefix.RunWithDriver(kSetupExe, {}, script.Steps(), 60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output;
    const Looks looks(script, run);
    EXPECT_EQ(TextOf(looks["destination"], 1006),
              "This folder already contains a previous copy of Lumetra 6. To upgrade or re-install that copy, please "
              "do not change the destination folder.");
}

// The folder browser: cancelled, it leaves no folder behind; a folder with
// other content gives that folder plus "\\Lumetra 6"; a folder beside
// version 4 gives string 14 and keeps the destination.
TEST(WizardBrowseTest, ChoosesTheDestinationAsTheRulesSay) {
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "build the win32 preset first";
    ASSERT_TRUE(prefix.WriteFile("C:\\Tools\\tool.txt", "x"));
    ASSERT_TRUE(prefix.WriteFile("C:\\Old\\LumApp.exe", "x"));
    const std::string installDir = DefaultInstallDir(Arch::Win32);
    const std::string chosen = "C:\\Tools\\Lumetra 6";

    Script script;
    script.Look("wait:" + kFrameTitle, "welcome").Do("press:1").Look("wait:" + kAgreementTitle, "agreement");
    script.Do("press:1").Look("waittext:1013:" + installDir, "destination");
    script.Do("click:1005").Look("waitbrowser", "browser").Do("answer:cancel");
    script.Look("wait:" + kFrameTitle, "after cancel");
    script.Do("click:1005").Look("waitbrowser", "browser again").Do("browse:C:\\Tools").Do("answer:ok");
    script.Look("wait:" + kFrameTitle, "frame").Look("waittext:1013:" + chosen, "after content");
    script.Do("click:1005").Look("waitbrowser", "third browser").Do("browse:C:\\Old").Do("answer:ok");
    script.Do("sleep:1000").Look("wait:" + kFrameTitle, "old version").Do("answer:ok");
    script.Look("wait:" + kFrameTitle, "kept");
    script.AnswerBox(2, "confirm", "yes");

    GuiRun run = prefix.RunWithDriver(kSetupExe, {}, script.Steps(), 60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output;
    const Looks looks(script, run);
    EXPECT_EQ(looks["browser"].kind, "browser");
    EXPECT_EQ(TextOf(looks["after cancel"], 1013), installDir);
    EXPECT_EQ(TextOf(looks["old version"], 0xFFFF),
              "Lumetra ver. 6 can not be installed into the same folder where the old version 4 or 5 is installed. "
              "Please select a different folder.");
    EXPECT_EQ(TextOf(looks["kept"], 1013), chosen);
    // The destination made for the browser is gone again, and nothing was
    // made below the folders chosen.
    EXPECT_FALSE(prefix.Exists(installDir));
    EXPECT_FALSE(prefix.Exists(chosen));
    EXPECT_TRUE(prefix.Exists("C:\\Tools\\tool.txt"));
}

// OK in the browser without a choice, then Cancel: what the folder line
// shows after the browser, and the setup's exit code. The setup is started
// from another drive's root as its current folder, as from a shell.
struct BrowseOkRun {
    std::string folderLine;
    int exitCode = -1;
};

BrowseOkRun BrowseOkThenCancel(WinePrefix& prefix, const std::string& installDir) {
    Script script;
    script.Look("wait:" + kFrameTitle, "welcome").Do("press:1").Look("wait:" + kAgreementTitle, "agreement");
    script.Do("press:1").Look("waittext:1013:" + installDir, "destination");
    // The browser is shown while it still fills its tree and selects the
    // folder it opens at; OK is pressed once that is done, as a user would.
    script.Do("click:1005").Look("waitbrowser", "browser").Do("sleep:1000").Do("answer:ok");
    script.Do("sleep:1000").Look("wait:" + kFrameTitle, "after ok");
    script.AnswerBox(2, "confirm", "yes");
    EXPECT_TRUE(prefix.WriteFile("C:\\Tools\\from-z.cmd", "@cd /d Z:\\\r\n@\"" + kSetupExe + "\"\r\n"));
    GuiRun run = prefix.RunWithDriver("C:\\windows\\system32\\cmd.exe", {"/c", "C:\\Tools\\from-z.cmd"},
                                      script.Steps(), 60, "setup.exe");
    EXPECT_EQ(run.driver.exitCode, 0) << run.driver.output;
    EXPECT_FALSE(run.program.timedOut) << Describe(run.program);
    const Looks looks(script, run);
    return {TextOf(looks["after ok"], 1013), run.program.exitCode};
}

// The browser opens at the destination, even one that does not exist yet
// (the default folder of a fresh installation), so OK without a choice keeps
// it; the destination made for the browser is gone again. Cancelling the
// wizard then ends the setup with exit code 8, nothing installed.
TEST_P(WizardTest, BrowserOkWithoutAChoiceKeepsTheDestinationAndCancelEndsWithEight) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "build the win32 preset first";
    const std::string installDir = DefaultInstallDir(arch);

    const BrowseOkRun run = BrowseOkThenCancel(prefix, installDir);

    EXPECT_EQ(run.folderLine, installDir);
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_FALSE(prefix.Exists(installDir));
}

// A registered installation folder whose parent is gone cannot be made for
// the browser, which then opens at its nearest existing parent instead of
// the desktop; OK there keeps the destination.
TEST_P(WizardTest, BrowserOkWithoutAChoiceKeepsADestinationThatCannotBeMade) {
    WinePrefix prefix(GetParam(), Screen::Xvfb);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "build the win32 preset first";
    const std::string installDir = "C:\\Gone\\Deep\\Lumetra 6";
    ASSERT_TRUE(prefix.RegSetString("HKLM\\SOFTWARE\\Orvane\\Lumetra 6", "Path", installDir));

    const BrowseOkRun run = BrowseOkThenCancel(prefix, installDir);

    EXPECT_EQ(run.folderLine, installDir);
    EXPECT_EQ(run.exitCode, 8);
}

// A manifest entry that reaches outside the setup folder is refused, so the
// installation is incomplete: the finished page says so instead of claiming
// success, and the setup ends with exit code 2, as a silent run does.
TEST(WizardIncompleteTest, TheFinishedPageSaysSoAndTheExitCodeIsTwo) {
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "build the win32 preset first";
    const std::string manifest = kSetupFolder + "\\OrvUnInst.log";
    ASSERT_TRUE(prefix.WriteFile(manifest, prefix.ReadFile(manifest).value_or("") + "File Copy: ..\\outside.txt\r\n"));
    const std::string installDir = DefaultInstallDir(Arch::Win32);

    Script script;
    script.Look("wait:" + kFrameTitle, "welcome");
    script.Do("press:1").Look("wait:" + kAgreementTitle, "agreement");
    script.Do("press:1").Look("waittext:1013:" + installDir, "destination");
    script.Do("press:1").Look("waittext:1000:Lumetra 6", "options");
    script.Do("press:1").Look("waittext:1010:You are now ready to install Lumetra.", "ready");
    script.Do("press:1").Look("waittext:1:&Finish >", "finished");
    script.Do("answer:1");

    GuiRun run = prefix.RunWithDriver(kSetupExe, {}, script.Steps(), 60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output;
    EXPECT_EQ(run.program.exitCode, 2) << Describe(run.program);
    const Looks looks(script, run);
    const DriverWindow& finished = looks["finished"];
    EXPECT_EQ(TextOf(finished, 1010),
              "Lumetra 6 could not be installed completely. Some of its files or settings are missing.");
    EXPECT_EQ(TextOf(finished, 1011),
              "Press the Finish button to exit this installation, then run this setup program again to complete it.");
    EXPECT_TRUE(prefix.Exists(installDir + "\\LumApp6.exe"));
}

// A confirmed cancel on each page leaves the prefix as it was.
class WizardCancelTest : public testing::TestWithParam<int> {};

TEST_P(WizardCancelTest, LeavesThePrefixUnchanged) {
    const int page = GetParam();
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "build the win32 preset first";
    const PrefixSnapshot before = prefix.Snapshot();

    // A control that only that page has, by position.
    constexpr int kPageMarks[] = {1003, 1000, 1013, 1008, 1010};
    const int mark = kPageMarks[page];
    Script script;
    script.Look("wait:", "welcome");
    for (int i = 0; i < page; ++i) script.Do("press:1").Do("sleep:500");
    script.Look("dump", "page").AnswerBox(2, "confirm", "yes");

    GuiRun run = prefix.RunWithDriver(kSetupExe, {}, script.Steps(), 60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output;
    EXPECT_FALSE(run.program.timedOut);
    const Looks looks(script, run);
    ASSERT_NE(looks["page"].Find(mark), nullptr) << run.driver.output;
    EXPECT_EQ(TextOf(looks["confirm"], 0xFFFF), "Do you really want to cancel Lumetra setup?");
    EXPECT_EQ(Difference(before, prefix.Snapshot()), "");
}

INSTANTIATE_TEST_SUITE_P(Wine, WizardCancelTest, testing::Range(0, 5),
                         [](const auto& test) { return "Page" + std::to_string(test.param); });

}  // namespace
}  // namespace e2e::install
