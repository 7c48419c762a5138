// Running copies of the product under Wine: real copies of the test product
// join the shared instance list, the real setup.exe counts them, asks, and
// closes them; the raw list probe and the copies' traces show what happened.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kTrace = "C:\\lumapp6-trace.txt";
const std::string kProbe = "C:\\Tools\\ListProbe.exe";
const std::string kLooseCopy = "C:\\Lumetra\\LumApp6.exe";  // a copy that no installation owns
const std::string kVariant = "6.1.0.0";
const std::string kTwin = "6.1.0.0-twin";

const std::string kOneCopy =
    "1 instance of Lumetra is currently opened. If you click \"Yes\" button, SETUP will try to close it without "
    "saving any editing work you may have done. \n\nContinue installation?";
const std::string kThreeCopies =
    "3 instances of Lumetra are currently opened. ff you click \"Yes\" button, SETUP will try to close them without "
    "saving any editing work you may have done. \n\nContinue installation?";
const std::string kAborted =
    "Setup of Lumetra aborted. Please close other instances of Lumetra manually, saving any editing work you have "
    "done in them, then restart this setup program.";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The trace lines of every copy, by process id, without the id.
std::map<std::string, std::vector<std::string>> TraceByCopy(const WinePrefix& prefix) {
    std::map<std::string, std::vector<std::string>> copies;
    for (const auto& line : Lines(prefix.ReadFile(kTrace).value_or(""))) {
        const std::size_t blank = line.find(' ');
        copies[line.substr(0, blank)].push_back(line.substr(blank + 1));
    }
    return copies;
}

std::size_t CountLines(const WinePrefix& prefix, const std::string& part) {
    std::size_t count = 0;
    for (const auto& line : Lines(prefix.ReadFile(kTrace).value_or(""))) count += line.find(part) != std::string::npos;
    return count;
}

// What the raw probe read: the mapping's size, the format word and each
// listed id with whether it runs.
struct Probed {
    std::string size, format;
    std::vector<std::pair<std::string, bool>> ids;
    std::string output;
};

Probed Probe(WinePrefix& prefix) {
    Probed probed;
    probed.output = prefix.Run(kProbe, {}, 30).output;
    for (const auto& line : Lines(probed.output)) {
        if (line.rfind("size=", 0) == 0) probed.size = line.substr(5);
        if (line.rfind("format=", 0) == 0) probed.format = line.substr(7);
        if (line.rfind("id=", 0) == 0) {
            const std::size_t blank = line.find(' ');
            probed.ids.emplace_back(line.substr(3, blank - 3), line.find("running=1") != std::string::npos);
        }
    }
    return probed;
}

class RunningCopies {
public:
    explicit RunningCopies(WinePrefix& prefix) : prefix_(prefix) {}

    // Starts a copy of the product in the background with the mode given
    // by environment variables, and waits until it traces the event (by
    // default, that it has made its window or found that it makes none).
    // Returns its process id.
    std::string Start(const std::string& exe, const std::vector<std::pair<const char*, std::string>>& mode = {},
                      const std::string& event = " window=") {
        std::vector<std::unique_ptr<ScopedEnv>> env;
        env.push_back(std::make_unique<ScopedEnv>("LUMAPP6_TRACE", kTrace));
        for (const auto& [name, value] : mode) env.push_back(std::make_unique<ScopedEnv>(name, value));
        const std::string script = "C:\\Tools\\start-copy.cmd";
        EXPECT_TRUE(prefix_.WriteFile(script, "@start \"\" \"" + exe + "\"\r\n"));
        const std::size_t before = CountLines(prefix_, event);
        RunResult run = prefix_.Run("C:\\windows\\system32\\cmd.exe", {"/c", script}, 30);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (int i = 0; i < 150 && CountLines(prefix_, event) == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_GT(CountLines(prefix_, event), before) << prefix_.ReadFile(kTrace).value_or("");
        // The other copies trace the new one's arrival meanwhile: its id is
        // the one on the last line of the event.
        std::string id;
        for (const auto& line : Lines(prefix_.ReadFile(kTrace).value_or(""))) {
            if (line.find(event) != std::string::npos) id = line.substr(0, line.find(' '));
        }
        return id;
    }

private:
    WinePrefix& prefix_;
};

const DriverWindow* Box(const std::vector<DriverWindow>& windows, std::size_t index) {
    return index < windows.size() ? &windows[index] : nullptr;
}

std::string Text(const DriverWindow* box) {
    const DriverControl* text = box == nullptr ? nullptr : box->Find(0xFFFF);
    return text == nullptr ? "<no box>" : text->text;
}

// The question about running copies: its text, the exclamation icon and
// Yes as the default button.
void ExpectQuestion(const DriverWindow* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box), text);
    EXPECT_EQ(box->title, "Lumetra Setup");
    EXPECT_EQ(box->icon, "exclamation");
    EXPECT_EQ(box->defaultButton, 6);
}

void PrepareTools(WinePrefix& prefix) {
    ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
    ASSERT_TRUE(prefix.CopyIn(ListProbeExe(), kProbe));
}

// The tools, the sample setup folder, and the product where no installation
// owns it, to run copies from.
void PrepareLooseCopy(WinePrefix& prefix) {
    ASSERT_NO_FATAL_FAILURE(PrepareTools(prefix));
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder));
    ASSERT_TRUE(prefix.CopyIn(SampleFolder(kVariant) + "/LumApp6.exe", kLooseCopy));
}

class RunningCopiesTest : public testing::TestWithParam<Arch> {};

// One copy runs and the user answers No: string 1 is asked with Yes as the
// default, string 3 follows with the information icon, the copy keeps
// running and nothing is installed. Meanwhile the list holds the copy and
// then the setup; the copy hears of the setup's arrival and departure.
TEST_P(RunningCopiesTest, NoKeepsTheCopyRunningAndInstallsNothing) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareLooseCopy(prefix));
    const std::string copy = RunningCopies(prefix).Start(kLooseCopy);

    // The setup starts in the background; the probe reads the list while the
    // question is shown (the driver waits before it answers).
    const std::string during = "C:\\Tools\\during.txt";
    ASSERT_TRUE(prefix.WriteFile("C:\\Tools\\during.cmd",
                                 "@echo off\r\n"
                                 "start \"\" \"" + kSetupExe + "\" -s\r\n"
                                 ":probe\r\n"
                                 "ping -n 2 127.0.0.1 >nul\r\n"
                                 + kProbe + " > " + during + "\r\n"
                                 "find \"count=2\" " + during + " >nul\r\n"
                                 "if errorlevel 1 goto probe\r\n"));
    GuiRun run = prefix.RunWithDriver("C:\\windows\\system32\\cmd.exe", {"/c", "C:\\Tools\\during.cmd"},
                                      {"wait:Lumetra Setup", "sleep:6000", "answer:no", "wait:Lumetra Setup",
                                       "answer:ok"},
                                      60, "setup.exe");
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output << run.program.output;

    const auto boxes = ParseDriverOutput(run.driver.output);
    ASSERT_EQ(boxes.size(), 2u) << run.driver.output;
    ExpectQuestion(Box(boxes, 0), kOneCopy);
    EXPECT_EQ(Text(Box(boxes, 1)), kAborted);
    EXPECT_EQ(boxes[1].icon, "asterisk");
    EXPECT_EQ(boxes[1].title, "Lumetra Setup");

    // While the setup ran: format 1, two regions of 64 KiB, the copy and
    // then the setup in registration order.
    const std::string probedDuring = prefix.ReadFile(during).value_or("");
    EXPECT_NE(probedDuring.find("size=131072"), std::string::npos) << probedDuring;
    EXPECT_NE(probedDuring.find("format=1"), std::string::npos) << probedDuring;
    const auto listed = Lines(probedDuring);
    ASSERT_GE(listed.size(), 5u) << probedDuring;
    EXPECT_EQ(listed[3], "id=" + copy + " running=1") << probedDuring;
    const std::string setup = listed[4].substr(3, listed[4].find(' ') - 3);

    // After the setup's normal end: it has left the list; the copy runs on.
    Probed after;
    for (int i = 0; i < 50; ++i) {
        after = Probe(prefix);
        if (after.ids.size() == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(after.format, "1") << after.output;
    EXPECT_EQ(after.ids, (std::vector<std::pair<std::string, bool>>{{copy, true}})) << after.output;

    const auto traces = TraceByCopy(prefix);
    EXPECT_EQ(traces.at(copy), (std::vector<std::string>{traces.at(copy)[0], "window=1",
                                                         "message=1946 lparam=" + setup,
                                                         "message=1947 lparam=" + setup}))
        << prefix.ReadFile(kTrace).value_or("");
    EXPECT_FALSE(prefix.Exists(DefaultInstallDir(arch)));
}

// "setup.exe -s" still asks about a running copy; No ends it with exit code
// 9 after string 3, the copy running and nothing installed.
TEST_P(RunningCopiesTest, NoToASilentSetupEndsWithNineAndInstallsNothing) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareLooseCopy(prefix));
    const std::string copy = RunningCopies(prefix).Start(kLooseCopy);

    GuiRun run = prefix.RunWithDriver(kSetupExe, {"-s"},
                                      {"wait:Lumetra Setup", "answer:no", "wait:Lumetra Setup", "answer:ok"}, 60);

    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output << run.program.output;
    const auto boxes = ParseDriverOutput(run.driver.output);
    ASSERT_EQ(boxes.size(), 2u) << run.driver.output;
    ExpectQuestion(Box(boxes, 0), kOneCopy);
    EXPECT_EQ(Text(Box(boxes, 1)), kAborted);
    EXPECT_FALSE(run.program.timedOut) << Describe(run.program);
    EXPECT_EQ(run.program.exitCode, 9) << Describe(run.program);
    EXPECT_FALSE(prefix.Exists(DefaultInstallDir(arch)));
    EXPECT_EQ(Probe(prefix).ids, (std::vector<std::pair<std::string, bool>>{{copy, true}}));
}

// Three copies run from the installation folder, one ignoring the close
// request and one without any window: string 4 asks about 3; after Yes
// each copy is ended, the ones with a main window after the request, and
// the re-installation replaces LumApp6.exe outright, with no copy left to
// hold it.
TEST_P(RunningCopiesTest, YesClosesEveryCopyAndTheInstallationCompletes) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareTools(prefix));
    const std::string installDir = DefaultInstallDir(arch);
    const std::string product = installDir + "\\LumApp6.exe";
    ASSERT_TRUE(CopySample(prefix, kVariant, "C:\\Downloads\\First"));
    RunResult first = prefix.Run("C:\\Downloads\\First\\setup.exe", {"-s"}, kSetupSeconds);
    ASSERT_EQ(first.exitCode, 0) << Describe(first);
    ASSERT_TRUE(CopySample(prefix, kTwin, kSetupFolder));

    RunningCopies copies(prefix);
    const std::string plain = copies.Start(product);
    const std::string stubborn = copies.Start(product, {{"LUMAPP6_IGNORE_CLOSE", "1"}});
    const std::string windowless = copies.Start(product, {{"LUMAPP6_WINDOW", "none"}});

    GuiRun run = prefix.RunWithDriver(kSetupExe, {"-s"}, {"wait:Lumetra Setup", "answer:yes"}, 60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output << run.program.output;
    const auto boxes = ParseDriverOutput(run.driver.output);
    ASSERT_EQ(boxes.size(), 1u) << run.driver.output;
    ExpectQuestion(Box(boxes, 0), kThreeCopies);
    EXPECT_FALSE(run.program.timedOut);
    EXPECT_EQ(run.program.exitCode, 0) << run.program.output;

    const auto traces = TraceByCopy(prefix);
    for (const std::string& id : {plain, stubborn}) {
        const auto& lines = traces.at(id);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "close wparam=1001 lparam=0"), lines.end())
            << id << "\n" << prefix.ReadFile(kTrace).value_or("");
    }
    // The copy that ignores the request was ended, not returned from its
    // message loop. The plain copy may close on its own within the 10 ms
    // before the termination, so its end is not checked here.
    const auto& stubbornLines = traces.at(stubborn);
    EXPECT_EQ(std::count_if(stubbornLines.begin(), stubbornLines.end(),
                            [](const auto& l) { return l.rfind("exit", 0) == 0; }),
              0);
    EXPECT_EQ(traces.at(windowless).back(), "window=0");
    for (const auto& [id, running] : Probe(prefix).ids) EXPECT_FALSE(running) << id;

    EXPECT_EQ(CheckProductFiles(prefix, installDir, kTwin, arch), "");
    EXPECT_FALSE(prefix.Exists(product + ".old"));
}

INSTANTIATE_TEST_SUITE_P(Wine, RunningCopiesTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

// "-install -s" closes the copies without asking; so does the uninstaller,
// which the user has already confirmed (here with -s).
struct QuietCase {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string registeredFolder;  // the installation the uninstaller belongs to; empty for the setup
};

void PrintTo(const QuietCase& c, std::ostream* out) { *out << c.name; }

class QuietCloseTest : public testing::TestWithParam<std::tuple<QuietCase, Arch>> {};

TEST_P(QuietCloseTest, ClosesTheCopyWithoutAQuestion) {
    const auto& [c, arch] = GetParam();
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareLooseCopy(prefix));
    ASSERT_TRUE(prefix.CopyIn(SetupExe(), "C:\\Lumetra\\OrvUnInst.exe"));
    if (!c.registeredFolder.empty()) {
        ASSERT_TRUE(prefix.RegSetString("HKLM\\SOFTWARE\\Orvane\\Lumetra 6", "Path", c.registeredFolder));
    }
    const std::string copy = RunningCopies(prefix).Start(kLooseCopy);

    // A question nobody answers would keep the program until the limit.
    RunResult run = prefix.Run(c.program, c.args, 60);
    EXPECT_FALSE(run.timedOut) << Describe(run);

    const auto lines = TraceByCopy(prefix).at(copy);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "close wparam=1001 lparam=0"), lines.end())
        << prefix.ReadFile(kTrace).value_or("");
    for (const auto& [id, running] : Probe(prefix).ids) EXPECT_FALSE(running && id == copy) << id;
}

const QuietCase kQuietCases[] = {
    {"InstallDashS", kSetupExe, {"-install", "-s"}, ""},
    {"Uninstall", "C:\\Lumetra\\OrvUnInst.exe", {"-s"}, "C:\\Lumetra"},
};

INSTANTIATE_TEST_SUITE_P(Wine, QuietCloseTest,
                         testing::Combine(testing::ValuesIn(kQuietCases), testing::Values(Arch::Win32, Arch::Win64)),
                         [](const testing::TestParamInfo<std::tuple<QuietCase, Arch>>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    ArchName(std::get<1>(param.param));
                         });

// A copy whose only window is owned, a tool window or titled in lower case
// has no main window: it hears nothing from the setup, neither of its
// arrival nor a close request, and is ended all the same, being a running
// LumApp6.exe.
class NoMainWindowTest : public testing::TestWithParam<const char*> {};

TEST_P(NoMainWindowTest, TheCopyHearsNothingAndIsEnded) {
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareLooseCopy(prefix));
    const std::string copy = RunningCopies(prefix).Start(kLooseCopy, {{"LUMAPP6_WINDOW", GetParam()}});

    RunResult run = prefix.Run(kSetupExe, {"-install", "-s"}, 60);
    EXPECT_FALSE(run.timedOut) << Describe(run);

    const auto lines = TraceByCopy(prefix).at(copy);
    EXPECT_EQ(lines.size(), 2u) << prefix.ReadFile(kTrace).value_or("");  // start, window=1
    EXPECT_EQ(lines.back(), "window=1");
    for (const auto& [id, running] : Probe(prefix).ids) EXPECT_FALSE(running && id == copy) << id;
}

INSTANTIATE_TEST_SUITE_P(Wine, NoMainWindowTest, testing::Values("owned", "tool", "lower"),
                         [](const testing::TestParamInfo<const char*>& param) { return param.param; });

// A copy that holds the list mutex for a few seconds, well within the
// setup's limit, holds the setup up that long, and then the setup goes on,
// finds the copy and closes it.
TEST(ListMutexTest, TheSetupWaitsForACopyThatHoldsTheList) {
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareLooseCopy(prefix));
    const std::string copy = RunningCopies(prefix).Start(kLooseCopy, {{"LUMAPP6_HOLD_LIST", "4"}}, " hold ");

    const auto started = std::chrono::steady_clock::now();
    RunResult run = prefix.Run(kSetupExe, {"-install", "-s"}, 60);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);

    const auto lines = TraceByCopy(prefix).at(copy);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "released"), lines.end());
    EXPECT_GE(seconds, 3.0) << prefix.ReadFile(kTrace).value_or("");
    for (const auto& [id, running] : Probe(prefix).ids) EXPECT_FALSE(running && id == copy) << id;
    EXPECT_EQ(CheckProductFiles(prefix, DefaultInstallDir(Arch::Win32), kVariant, Arch::Win32), "");
}

// A copy that holds the list mutex for longer than the 30 seconds that a
// run waits for it: the copies cannot be found, so the setup and the
// uninstaller stop after the wait, before they change anything, and end
// with exit code 6; a run that is not silent says why.
struct ListBusyCase {
    const char* name;
    bool uninstall;
    bool silent;
};

void PrintTo(const ListBusyCase& c, std::ostream* out) { *out << c.name; }

class ListBusyTest : public testing::TestWithParam<std::tuple<ListBusyCase, Arch>> {};

TEST_P(ListBusyTest, TheRunStopsAfterTheWaitWithExitCodeSix) {
    const auto& [c, arch] = GetParam();
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareLooseCopy(prefix));
    const std::string installDir = DefaultInstallDir(arch);
    if (c.uninstall) {
        RunResult installed = prefix.Run(kSetupExe, {"-s"}, kSetupSeconds);
        ASSERT_EQ(installed.exitCode, 0) << Describe(installed);
    }
    const std::string program = c.uninstall ? installDir + "\\OrvUnInst.exe" : kSetupExe;
    const std::string copy = RunningCopies(prefix).Start(kLooseCopy, {{"LUMAPP6_HOLD_LIST", "55"}}, " hold ");

    const auto started = std::chrono::steady_clock::now();
    int exitCode = -1;
    std::vector<DriverWindow> boxes;
    if (c.silent) {
        RunResult run = prefix.Run(program, {"-s"}, 60);
        EXPECT_FALSE(run.timedOut) << Describe(run);
        exitCode = run.exitCode;
    } else {
        std::vector<std::string> steps = {"wait:Lumetra Setup", "answer:ok"};
        if (c.uninstall) steps.insert(steps.begin(), {"wait:Lumetra Setup", "answer:yes"});
        GuiRun run = prefix.RunWithDriver(program, {}, steps, 60);
        EXPECT_EQ(run.driver.exitCode, 0) << run.driver.output << run.program.output;
        exitCode = run.program.exitCode;
        boxes = ParseDriverOutput(run.driver.output);
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(exitCode, 6);
    EXPECT_GE(seconds, 29.0);
    EXPECT_LT(seconds, 50.0);
    if (!c.silent) {
        ASSERT_FALSE(boxes.empty());
        const DriverWindow& box = boxes.back();
        EXPECT_EQ(Text(&box),
                  "Lumetra Setup cannot find out which copies of Lumetra are running, because another program keeps "
                  "their list locked. Nothing has been changed.\n\nPlease close every copy of Lumetra, then run this "
                  "program again.");
        EXPECT_EQ(box.icon, "hand");
        EXPECT_EQ(box.title, "Lumetra Setup");
    }
    // Nothing was changed, and the copy was left alone.
    EXPECT_EQ(prefix.Exists(installDir + "\\LumApp6.exe"), c.uninstall);
    EXPECT_EQ(prefix.Exists(installDir + "\\OrvUnInst.exe"), c.uninstall);
    const auto lines = TraceByCopy(prefix).at(copy);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "close wparam=1001 lparam=0"), lines.end())
        << prefix.ReadFile(kTrace).value_or("");
}

const ListBusyCase kListBusyCases[] = {
    {"Setup", false, false},
    {"SilentUninstaller", true, true},
};

INSTANTIATE_TEST_SUITE_P(Wine, ListBusyTest,
                         testing::Combine(testing::ValuesIn(kListBusyCases), testing::Values(Arch::Win32, Arch::Win64)),
                         [](const testing::TestParamInfo<std::tuple<ListBusyCase, Arch>>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    ArchName(std::get<1>(param.param));
                         });

// A program that is no copy of the product survives an uninstallation,
// though it stands in the list and shows a "Lumetra 6" window: here the
// test product under another name, as an editor showing "Lumetra notes.txt"
// would stand there once an ended copy's id has passed to it. It hears no
// close request and keeps running.
class UnrelatedProcessTest : public testing::TestWithParam<Arch> {};

TEST_P(UnrelatedProcessTest, SurvivesAnUninstallation) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareTools(prefix));
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder));
    RunResult installed = prefix.Run(kSetupExe, {"-s"}, kSetupSeconds);
    ASSERT_EQ(installed.exitCode, 0) << Describe(installed);
    const std::string installDir = DefaultInstallDir(arch);
    const std::string notes = "C:\\Tools\\notes.exe";
    ASSERT_TRUE(prefix.CopyIn(SampleFolder(kVariant) + "/LumApp6.exe", notes));
    const std::string other = RunningCopies(prefix).Start(notes);

    RunResult first = prefix.Run(installDir + "\\OrvUnInst.exe", {"-s"}, 60);
    EXPECT_FALSE(first.timedOut) << Describe(first);
    EXPECT_EQ(first.exitCode, 0) << Describe(first);
    // The second stage removes the product while the other program runs on.
    for (int i = 0; i < 150 && prefix.Exists(installDir + "\\LumApp6.exe"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_FALSE(prefix.Exists(installDir + "\\LumApp6.exe"));

    const auto lines = TraceByCopy(prefix).at(other);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "close wparam=1001 lparam=0"), lines.end())
        << prefix.ReadFile(kTrace).value_or("");
    const Probed probed = Probe(prefix);
    const bool running = std::any_of(probed.ids.begin(), probed.ids.end(),
                                     [&](const auto& entry) { return entry.first == other && entry.second; });
    EXPECT_TRUE(running) << probed.output;
}

INSTANTIATE_TEST_SUITE_P(Wine, UnrelatedProcessTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

}  // namespace
}  // namespace e2e::install
