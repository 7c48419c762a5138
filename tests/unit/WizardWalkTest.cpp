// Walks through the wizard on the simulated dialog manager, driven by the
// scripted user: each walk is a row of steps, then the windows seen on the
// way, the driver's result, the setup state, the message boxes and what the
// machine holds afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Handovers.h"
#include "install/InstallDriver.h"
#include "platform/sim/Machine.h"
#include "platform/sim/SimDialogs.h"
#include "res/DialogStyles.h"
#include "res/ResourceTables.h"
#include "tests/unit/InstallFixtures.h"
#include "wizard/SetupDlg.h"

namespace {

using platform::answer::No;
using platform::answer::Yes;

// The destination the folder page offers on a machine with no recorded earlier installation; walks
// compare installDir with it to show that a browse was refused or cancelled.
constexpr const char* kDefaultDir = "C:\\Program Files\\Lumetra 6";
// Has CR LF line ends and an ampersand; the Agreement page must show it unchanged (see the first
// walk), so the ampersand is not doubled there.
constexpr const char* kAgreement = "LICENCE\r\nSecond line & more\r\n";

// Dereferences the table lookup without a check, so the id must be a string of the table.
std::string Text(std::uint32_t id) { return std::string(res::FindString(id)->text); }

// One interactive run of the install driver with the wizard bound to it.
struct WizardRun {
    // The simulated machine; every file, registry value, process and window a walk checks lives in
    // it.
    sim::Machine m;
    // Declared after m, so it binds to this run's own machine once m is built.
    sim::SimDialogs& dialogs = m.dialogs;
    // Filled by the hand-overs while the wizard runs; the walks' expectations read it afterwards.
    product::SetupState state;
    // Collected through OnFailure so that the test body can report them together with a dump of
    // the dialogs.
    std::vector<std::string> failures;

    WizardRun() {
        m.resources.UseOwnModule();
        fixtures::AddShellFolders(m);
        fixtures::AddSetupFolder(m, {6, 1, 0, 0});
        m.files.AddFolder(fixtures::kProgramFiles);
        m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\agreement.txt", kAgreement);
        (void)m.files.SetCurrentDirectory(fixtures::kSetupFolder);
        // Failures are stored rather than reported at once; the test body later checks that the
        // list is empty.
        dialogs.OnFailure([this](const std::string& why) { failures.push_back(why); });
        // Shortcuts and opened documents go through this shell, which the expectations then query.
        dialogs.UseShell(m.shell);
        dialogs.SetDesktopFolder(fixtures::kUserDesktop);
    }

    // The install-mode hand-over of start-up, with the wizard bound to it.
    int Run() {
        // Steps must be queued on the dialogs before this call, because the driver only returns
        // when the wizard ends; the queued steps play as its windows appear.
        instances::COXInstanceManager instanceList(m.System());
        return app::BindHandovers(m.System(), state, instanceList).runInstallDriver().value;
    }
    // The programs this run started: every process but the first.
    std::vector<sim::ProcessInfo> StartedPrograms() const {
        // Setup itself is taken as the first process, so an empty list stays empty and one started
        // program gives a size of 1.
        std::vector<sim::ProcessInfo> started = m.kernel.Processes();
        // Only the first entry is dropped, so this is safe on an empty list.
        if (!started.empty()) started.erase(started.begin());
        return started;
    }

    // What the user sees.
    platform::Window Frame() const { return dialogs.FindDialog(IDD_SETUP); }
    // The template id of the child page the frame currently shows, such as IDD_FOLDER after two
    // clicks on Next.
    int Page() const { return dialogs.ShownChildTemplate(Frame()); }
    // Returns a shared, default-built window when the control cannot be found, so a check on a
    // missing control fails on its fields instead of dereferencing null.
    const sim::SimWindow& Control(int templateId, int id) const {
        const sim::SimWindow* window = dialogs.Find(dialogs.FindControl(templateId, id));
        static const sim::SimWindow none;
        return window ? *window : none;
    }
    std::string FrameText(int id) const { return Control(IDD_SETUP, id).text; }
    bool Visible(int templateId, int id) { return dialogs.IsVisible(dialogs.FindControl(templateId, id)); }
    bool Enabled(int templateId, int id) { return dialogs.IsEnabled(dialogs.FindControl(templateId, id)); }
    // True only when the control's own handle holds the focus.
    bool Focused(int templateId, int id) { return dialogs.GetFocus() == dialogs.FindControl(templateId, id); }

    // The string numbers of the message boxes shown, in order (0 for a text
    // that is no string of the table).
    std::vector<std::uint32_t> Boxes() const {
        // Matches each box text against the whole table; if two entries share a text, the last one
        // wins, and a text that matches no entry gives 0.
        std::vector<std::uint32_t> ids;
        for (const auto& box : dialogs.MessageBoxes()) {
            std::uint32_t found = 0;
            for (const auto& entry : res::StringTable()) {
                if (entry.text == box.text) found = entry.id;
            }
            ids.push_back(found);
        }
        return ids;
    }
    // Looks only below the default destination, so an installation into a browsed folder is not
    // counted here.
    bool Installed() { return m.files.Exists(std::string(kDefaultDir) + "\\LumApp6.exe"); }
    // The text as the control shows it: "C:\R&D" appears as "C:\R&&D".
    std::string FolderLine() const { return Control(IDD_FOLDER, IDC_FOLDER).text; }
    std::string Hint() const { return Control(IDD_FOLDER, IDC_FOLDER_HINT).text; }
};

// A cancelled wizard ends the setup with this exit code.
constexpr int kCancelled = product::kExitCancelled;

using Steps = std::function<void(WizardRun&, sim::SimDialogs&)>;
using Expect = std::function<void(WizardRun&)>;

// One row of the parameterised walk test.
struct Walk {
    // Used as the test's name by the name generator below, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // Queues the clicks, keys, answers and checks; it runs before Run and plays while the driver
    // runs.
    Steps steps;
    int result;                          // the install driver's: 0 installed, or the exit code it ends with
    std::vector<std::uint32_t> boxes;    // string numbers, in order
    Expect expect;                       // windows seen on the way are checked in the steps
};

// Next from Welcome up to the page at that position.
void NextTo(sim::SimDialogs& d, int position) {
    // Position 0 is Welcome, 1 the Agreement, 2 the folder page, 3 the group page and 4 the ready
    // page; 5 runs the installation and reaches the finished page. A click on Next on the
    // Agreement page counts as Yes.
    for (int i = 0; i < position; ++i) d.Click(IDC_NEXT);
}

// The folder page's hint as the template gives it; expected whenever the hint has not been
// replaced by the previous-copy warning.
constexpr const char* kTemplateHint = "To install into a different folder, Click Browse, and select another one.";

// From Welcome through the installation to the finished page.
void ToFinished(sim::SimDialogs& d) { NextTo(d, 5); }

// Each row runs in a fresh WizardRun through the test body below.
const Walk kWalks[] = {
    {"whole_installation_with_defaults",
     [](WizardRun& r, sim::SimDialogs& d) {
         // A Then check runs once every step queued before it has played, so this one sees the
         // Welcome page.
         d.Then([&r] {
             EXPECT_EQ(r.Page(), IDD_INTO);
             EXPECT_FALSE(r.Visible(IDD_SETUP, IDC_BACK));
             EXPECT_EQ(r.FrameText(IDC_NEXT), "&Next >");
             EXPECT_TRUE(r.Focused(IDD_SETUP, IDC_NEXT));
             EXPECT_EQ(r.dialogs.DefaultButton(r.Frame()), IDC_NEXT);
             EXPECT_EQ(r.dialogs.Find(r.Frame())->text, "Lumetra Setup");
             EXPECT_TRUE(r.Visible(IDD_SETUP, IDC_SIDE_PICTURE));
             // A prefix check: the setup folder's version {6, 1, 0, 0} appears as "6.01.00", and
             // only the start of the line is compared.
             EXPECT_EQ(r.Control(IDD_INTO, IDC_VERSION_LINE).text.rfind("Lumetra ver. 6.01.00 \n", 0), 0u);
         });
         d.Click(IDC_NEXT).Then([&r] {
             EXPECT_EQ(r.Page(), IDD_AGREEMENT);
             EXPECT_EQ(r.FrameText(IDC_NEXT), "Yes");
             EXPECT_EQ(r.FrameText(IDC_CANCEL), "No");
             EXPECT_TRUE(r.Visible(IDD_SETUP, IDC_BACK));
             EXPECT_FALSE(r.Visible(IDD_SETUP, IDC_SIDE_PICTURE));
             EXPECT_EQ(r.dialogs.Find(r.Frame())->text, Text(IDS_ACCEPT_AGREEMENT));
             const sim::SimWindow& box = r.Control(IDD_AGREEMENT, IDC_AGREEMENT_TEXT);
             EXPECT_EQ(box.text, kAgreement);
             // -1 means the agreement box opens with no text selected.
             EXPECT_EQ(box.selectionStart, -1);
             EXPECT_TRUE(r.Focused(IDD_SETUP, IDC_NEXT));
             const sim::SimWindow* page = r.dialogs.Find(r.dialogs.FindDialog(IDD_AGREEMENT));
             // With the side picture hidden, the agreement page sits at (4, 4), while the folder
             // page below sits beside the picture.
             EXPECT_EQ(page->rect.left, 4);
             EXPECT_EQ(page->rect.top, 4);
         });
         // Enter on the Agreement page means "Yes".
         d.PressEnter().Then([&r] {
             EXPECT_EQ(r.Page(), IDD_FOLDER);
             EXPECT_EQ(r.Control(IDD_FOLDER, IDC_FOLDER).text, kDefaultDir);
             // The current-user scope is checked by default; the "scope and options" walk switches
             // it to all users.
             EXPECT_EQ(r.Control(IDD_FOLDER, IDC_CURRENT_USER).check, 1);
             EXPECT_EQ(r.Hint(), kTemplateHint);
             // The page lies 4 pixels right of the side picture, level with its top.
             const sim::SimWindow& picture = r.Control(IDD_SETUP, IDC_SIDE_PICTURE);
             const sim::SimWindow* page = r.dialogs.Find(r.dialogs.FindDialog(IDD_FOLDER));
             EXPECT_EQ(page->rect.left, picture.rect.right + 4);
             EXPECT_EQ(page->rect.top, picture.rect.top);
         });
         d.Click(IDC_NEXT).Then([&r] {
             EXPECT_EQ(r.Page(), IDD_GROUP);
             // The defaults: the group is named after the product, a desktop icon is on and
             // autostart is off.
             EXPECT_EQ(r.Control(IDD_GROUP, IDC_GROUP_NAME).text, "Lumetra 6");
             EXPECT_EQ(r.Control(IDD_GROUP, IDC_DESKTOP_ICON).check, 1);
             EXPECT_EQ(r.Control(IDD_GROUP, IDC_AUTO_START).check, 0);
         });
         d.Click(IDC_NEXT).Then([&r] {
             EXPECT_EQ(r.Page(), IDD_START);
             // Nothing is copied while the ready page is shown; the next Next runs the
             // installation.
             EXPECT_FALSE(r.Installed());
         });
         d.Click(IDC_NEXT).Then([&r] {
             // The same IDD_START template now serves as the finished page, with its texts
             // replaced.
             EXPECT_TRUE(r.Installed());
             EXPECT_EQ(r.Page(), IDD_START);
             EXPECT_EQ(r.Control(IDD_START, IDC_READY).text, Text(IDS_INSTALLED));
             EXPECT_EQ(r.Control(IDD_START, IDC_READY_HINT).text, Text(IDS_PRESS_FINISH));
             EXPECT_FALSE(r.Visible(IDD_START, IDC_INSTALLING));
             EXPECT_TRUE(r.Visible(IDD_START, IDC_RUN_AFTER));
             EXPECT_EQ(r.Control(IDD_START, IDC_RUN_AFTER).check, 0);
             EXPECT_EQ(r.FrameText(IDC_NEXT), "&Finish >");
             EXPECT_TRUE(r.Enabled(IDD_SETUP, IDC_NEXT));
             EXPECT_TRUE(r.Focused(IDD_SETUP, IDC_NEXT));
             // Once the installation has run, Back and Cancel are disabled, so only Finish ends
             // the wizard.
             EXPECT_FALSE(r.Enabled(IDD_SETUP, IDC_BACK));
             EXPECT_FALSE(r.Enabled(IDD_SETUP, IDC_CANCEL));
             EXPECT_EQ(r.dialogs.CurrentCursor(), platform::Cursor::Arrow);
         });
         // Finish, with Run after left unchecked.
         d.Click(IDC_NEXT);
     },
     0, {},
     [](WizardRun& r) {
         // With the current-user scope, shortcuts go to the user's Programs and Desktop folders;
         // no Startup shortcut is made because autostart was off.
         EXPECT_EQ(r.state.runAfter, 0);
         EXPECT_EQ(r.state.groupName, "Lumetra 6");
         EXPECT_TRUE(r.m.files.Exists(std::string(fixtures::kUserPrograms) + "\\Lumetra 6\\Lumetra 6.lnk"));
         EXPECT_TRUE(r.m.files.Exists(std::string(fixtures::kUserDesktop) + "\\Lumetra 6.lnk"));
         EXPECT_FALSE(r.m.files.Exists(std::string(fixtures::kUserStartup) + "\\Lumetra 6.lnk"));
         // Exactly one document is opened after a normal finish, and no program is started because
         // Run after stayed unchecked.
         EXPECT_EQ(r.m.shell.OpenedDocuments().size(), 1u);
         EXPECT_TRUE(r.StartedPrograms().empty());
         // The run ends with the installation folder as the current directory, not the setup
         // folder.
         EXPECT_EQ(r.m.files.GetCurrentDirectory(), kDefaultDir);
     }},

    // A full disk during the installation: the finished page says that the
    // installation is incomplete, and the run ends as a silent one would.
    {"an_incomplete_installation_is_no_success",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 4);
         // The fault is armed just before the click that installs, so it hits the installation and
         // not the earlier pages.
         d.Then([&r] { r.m.faults.FailCall("CopyFile", 1); });
         d.Click(IDC_NEXT).Then([&r] {
             EXPECT_EQ(r.Control(IDD_START, IDC_READY).text, Text(IDS_INSTALL_INCOMPLETE));
             EXPECT_EQ(r.Control(IDD_START, IDC_READY_HINT).text, Text(IDS_INSTALL_INCOMPLETE_HINT));
             EXPECT_EQ(r.FrameText(IDC_NEXT), "&Finish >");
             EXPECT_TRUE(r.Visible(IDD_START, IDC_READY));
             EXPECT_TRUE(r.Visible(IDD_START, IDC_READY_HINT));
         });
         d.Click(IDC_NEXT);
     },
     install::kExitIncomplete, {}, {}},

    {"finish_with_run_checked_starts_the_product",
     [](WizardRun&, sim::SimDialogs& d) {
         ToFinished(d);
         // Checking Run after on the finished page and then clicking Finish starts exactly one
         // program.
         d.Click(IDC_RUN_AFTER).Click(IDC_NEXT);
     },
     0, {},
     [](WizardRun& r) {
         EXPECT_EQ(r.state.runAfter, 1);
         ASSERT_EQ(r.StartedPrograms().size(), 1u);
     }},

    {"run_box_overrides_the_runafter_option",
     [](WizardRun& r, sim::SimDialogs& d) {
         // Setup is started with -runafter, yet the box on the finished page opens unchecked and
         // its state decides: Enter leaves runAfter at 0.
         r.m.env.SetProgram(std::string(fixtures::kSetupFolder) + "\\setup.exe", {"-runafter"});
         ToFinished(d);
         d.Then([&r] { EXPECT_EQ(r.Control(IDD_START, IDC_RUN_AFTER).check, 0); });
         d.PressEnter();
     },
     0, {},
     [](WizardRun& r) {
         EXPECT_EQ(r.state.runAfter, 0);
         EXPECT_TRUE(r.StartedPrograms().empty());
     }},

    {"no_on_the_agreement_then_no_keeps_the_page",
     [](WizardRun& r, sim::SimDialogs& d) {
         // "No" on the Agreement page acts as Cancel; answering No to the confirmation keeps the
         // page and its Yes/No labels.
         d.Click(IDC_NEXT).Click(IDC_CANCEL).Answer(No).Then([&r] {
             EXPECT_EQ(r.Page(), IDD_AGREEMENT);
             EXPECT_EQ(r.FrameText(IDC_NEXT), "Yes");
             EXPECT_EQ(r.FrameText(IDC_CANCEL), "No");
         });
         // The click gave "No" the focus, so Enter would press it: "Yes" is clicked.
         d.Click(IDC_NEXT).Then([&r] { EXPECT_EQ(r.Page(), IDD_FOLDER); });
         // The second confirmation, answered Yes, ends the run with kCancelled before anything is
         // installed.
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL, IDS_CONFIRM_CANCEL},
     [](WizardRun& r) {
         const auto& box = r.dialogs.MessageBoxes()[0];
         // A Yes/No question whose default is the second button, No, owned by the setup frame.
         EXPECT_EQ(box.flags, platform::mb::YesNo | platform::mb::IconQuestion | platform::mb::DefButton2);
         EXPECT_EQ(box.ownerTemplate, IDD_SETUP);
         EXPECT_FALSE(r.Installed());
         EXPECT_TRUE(r.m.shell.OpenedDocuments().empty());
     }},

    {"back_from_the_agreement_restores_welcome",
     [](WizardRun& r, sim::SimDialogs& d) {
         // Back from the Agreement page restores every Welcome label, hides Back and shows the
         // side picture again.
         d.Click(IDC_NEXT).Click(IDC_BACK).Then([&r] {
             EXPECT_EQ(r.Page(), IDD_INTO);
             EXPECT_EQ(r.FrameText(IDC_NEXT), "&Next >");
             EXPECT_EQ(r.FrameText(IDC_CANCEL), "Cancel");
             EXPECT_FALSE(r.Visible(IDD_SETUP, IDC_BACK));
             EXPECT_TRUE(r.Visible(IDD_SETUP, IDC_SIDE_PICTURE));
             EXPECT_EQ(r.dialogs.Find(r.Frame())->text, "Lumetra Setup");
         });
         // Escape asks the same confirmation as Cancel.
         d.PressEscape().Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, [](WizardRun& r) { EXPECT_FALSE(r.Installed()); }},

    {"scope_and_options_kept_over_back",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 2);
         // All users is stored in the state by the time the page is shown again after Back and
         // Next.
         d.Click(IDC_ALL_USERS).Click(IDC_BACK).Click(IDC_NEXT).Then([&r] {
             EXPECT_EQ(r.state.allUsers, 1);
             EXPECT_EQ(r.Control(IDD_FOLDER, IDC_ALL_USERS).check, 1);
         });
         // The option boxes and the typed name must survive a Back and Next round trip.
         d.Click(IDC_NEXT).Click(IDC_AUTO_START).Click(IDC_DESKTOP_ICON).Type(IDC_GROUP_NAME, "Tools");
         d.Click(IDC_BACK).Click(IDC_NEXT).Then([&r] {
             EXPECT_EQ(r.Control(IDD_GROUP, IDC_AUTO_START).check, 1);
             EXPECT_EQ(r.Control(IDD_GROUP, IDC_DESKTOP_ICON).check, 0);
             EXPECT_EQ(r.Control(IDD_GROUP, IDC_GROUP_NAME).text, "Tools");
         });
         // Group to ready, ready through the installation, then Finish.
         d.Click(IDC_NEXT).Click(IDC_NEXT).Click(IDC_NEXT);
     },
     0, {},
     [](WizardRun& r) {
         EXPECT_EQ(r.state.allUsers, 1);
         EXPECT_EQ(r.state.autoStart, 1);
         EXPECT_EQ(r.state.desktopIcon, 0);
         // With the all-users scope, the shortcuts go to the common folders, under the typed group
         // name.
         EXPECT_TRUE(r.m.files.Exists(std::string(fixtures::kCommonPrograms) + "\\Tools\\Lumetra 6.lnk"));
         EXPECT_TRUE(r.m.files.Exists(std::string(fixtures::kCommonStartup) + "\\Lumetra 6.lnk"));
         EXPECT_FALSE(r.m.files.Exists(std::string(fixtures::kCommonDesktop) + "\\Lumetra 6.lnk"));
     }},

    {"short_group_name_refused_on_back_too",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 3);
         // A name that is too short is refused even when leaving with Back; the field keeps the
         // raw text, while the state keeps the previous name.
         d.Type(IDC_GROUP_NAME, " ab ").Click(IDC_BACK).Answer(platform::answer::Ok).Then([&r] {
             EXPECT_EQ(r.Page(), IDD_GROUP);
             EXPECT_EQ(r.Control(IDD_GROUP, IDC_GROUP_NAME).text, " ab ");
             EXPECT_EQ(r.state.groupName, "Lumetra 6");
         });
         // After trimming, "ab" (2 letters) is refused and "abc" (3 letters) is accepted and
         // stored trimmed.
         d.Click(IDC_NEXT).Answer(platform::answer::Ok).Type(IDC_GROUP_NAME, " abc ").Click(IDC_NEXT).Then([&r] {
             EXPECT_EQ(r.Page(), IDD_START);
             EXPECT_EQ(r.state.groupName, "abc");
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_INVALID_GROUP, IDS_INVALID_GROUP, IDS_CONFIRM_CANCEL},
     [](WizardRun& r) {
         EXPECT_EQ(r.dialogs.MessageBoxes()[0].ownerTemplate, IDD_SETUP);
         EXPECT_FALSE(r.Installed());
     }},

    {"startup_spelled_with_a_separator_refused",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 3);
         // Names that would point at Startup or Desktop, through a leading separator or "..", are
         // refused with IDS_GROUP_FAILED.
         d.Type(IDC_GROUP_NAME, "\\Startup").Click(IDC_NEXT).Answer(platform::answer::Ok);
         d.Type(IDC_GROUP_NAME, "..\\Desktop").Click(IDC_NEXT).Answer(platform::answer::Ok);
         // Both refusals keep the group page.
         d.Then([&r] { EXPECT_EQ(r.Page(), IDD_GROUP); });
         // Surrounding spaces and slashes are dropped and inner slashes become backslashes, which
         // gives "Orvane\Lumetra 6"; then the walk installs and clicks Finish.
         d.Type(IDC_GROUP_NAME, " /Orvane/Lumetra 6/ ").Click(IDC_NEXT).Click(IDC_NEXT).Click(IDC_NEXT);
     },
     0, {IDS_GROUP_FAILED, IDS_GROUP_FAILED},
     [](WizardRun& r) {
         EXPECT_EQ(r.state.groupName, "Orvane\\Lumetra 6");
         // The shortcuts land in the nested group under Programs, and nothing escapes into
         // Startup.
         EXPECT_TRUE(r.m.files.Exists(std::string(fixtures::kUserPrograms) + "\\Orvane\\Lumetra 6\\Uninstall Lumetra 6.lnk"));
         EXPECT_FALSE(r.m.files.Exists(std::string(fixtures::kUserStartup) + "\\Uninstall Lumetra 6.lnk"));
     }},

    {"back_from_ready_returns_to_options",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 4);
         // From the ready page, Back returns to the group page without installing.
         d.Click(IDC_BACK).Then([&r] { EXPECT_EQ(r.Page(), IDD_GROUP); });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, [](WizardRun& r) { EXPECT_FALSE(r.Installed()); }},

    {"escape_and_close_box_do_nothing_once_installed",
     [](WizardRun& r, sim::SimDialogs& d) {
         ToFinished(d);
         // After the installation, Escape and the close box neither ask nor close: the Finish
         // label is still shown.
         d.PressEscape().PressCloseBox().Then([&r] { EXPECT_EQ(r.FrameText(IDC_NEXT), "&Finish >"); });
         d.Click(IDC_NEXT);
     },
     0, {},
     [](WizardRun& r) { EXPECT_EQ(r.m.shell.OpenedDocuments().size(), 1u); }},

    {"enter_typed_during_the_installation_is_dropped",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 4);
         // The Enter is marked as typed ahead while the installation runs, so it is dropped rather
         // than pressing Finish.
         d.Click(IDC_NEXT).TypedAhead().PressEnter();
         d.Then([&r] {
             EXPECT_TRUE(r.Visible(IDD_START, IDC_RUN_AFTER));
             // Exactly one input was discarded, and Run after can still be clicked afterwards.
             EXPECT_EQ(r.dialogs.DiscardedInputs(), 1);
         });
         d.Click(IDC_RUN_AFTER).Click(IDC_NEXT);
     },
     0, {}, [](WizardRun& r) { EXPECT_EQ(r.StartedPrograms().size(), 1u); }},

    {"missing_agreement_file_shows_an_empty_box",
     [](WizardRun& r, sim::SimDialogs& d) {
         (void)r.m.files.DeleteFile(std::string(fixtures::kSetupFolder) + "\\agreement.txt");
         // A missing agreement file leaves the box empty rather than stopping setup; Yes still
         // leads on.
         d.Click(IDC_NEXT).Then([&r] { EXPECT_EQ(r.Control(IDD_AGREEMENT, IDC_AGREEMENT_TEXT).text, ""); });
         d.Click(IDC_NEXT).Then([&r] { EXPECT_EQ(r.Page(), IDD_FOLDER); });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, {}},

    {"browse_to_a_folder_with_content_adds_the_product_folder",
     [](WizardRun& r, sim::SimDialogs& d) {
         // C:\Tools holds a file, so the product folder name is added below it.
         r.m.files.AddFile("C:\\Tools\\tool.exe", "x");
         NextTo(d, 2);
         // The missing default destination is created so the browser can preselect it.
         d.Click(IDC_BROWSE).Then([&r] {
             // The missing destination is made for the browser to preselect.
             EXPECT_TRUE(r.m.files.Exists(kDefaultDir));
         });
         d.BrowseSelect("C:\\Tools").BrowseOk().Then([&r] {
             // The folder made for preselection is removed again once another folder is chosen.
             EXPECT_FALSE(r.m.files.Exists(kDefaultDir));
             EXPECT_EQ(r.state.installDir, "C:\\Tools\\Lumetra 6");
             EXPECT_EQ(r.FolderLine(), "C:\\Tools\\Lumetra 6");
             EXPECT_EQ(r.Hint(), kTemplateHint);
         });
         // The choice stays over Back.
         d.Click(IDC_BACK).Click(IDC_NEXT).Then([&r] { EXPECT_EQ(r.FolderLine(), "C:\\Tools\\Lumetra 6"); });
         // The walk installs into the chosen folder and clicks Finish.
         d.Click(IDC_NEXT).Click(IDC_NEXT).Click(IDC_NEXT).Click(IDC_NEXT);
     },
     0, {},
     [](WizardRun& r) {
         ASSERT_EQ(r.dialogs.Browses().size(), 1u);
         const sim::SimBrowse& browse = r.dialogs.Browses()[0];
         EXPECT_EQ(browse.title, Text(IDS_SELECT_FOLDER));
         // The flags passed to the browser are compared as a whole number.
         EXPECT_EQ(browse.flags, 0x71u);
         EXPECT_EQ(browse.initialSelection, kDefaultDir);
         // Every item list the browser handed out has been released by the end of the run.
         EXPECT_EQ(r.dialogs.LiveItemLists(), 0u);
         EXPECT_TRUE(r.m.files.Exists("C:\\Tools\\Lumetra 6\\LumApp6.exe"));
         EXPECT_FALSE(r.m.files.Exists(kDefaultDir));
         // The browser's new dialog style needs the component system, which
         // the shortcuts then use without initialising it again.
         EXPECT_TRUE(browse.comInitialised);
         EXPECT_TRUE(r.state.comInitialized);
         // The component system is initialised once, by the browser, and not again for the
         // shortcuts.
         EXPECT_EQ(r.m.shell.CoInitializeCalls(), 1);
     }},

    {"browse_beside_an_old_version_keeps_the_destination",
     [](WizardRun& r, sim::SimDialogs& d) {
         // A folder that holds an older product executable next to this one is refused with
         // IDS_OLD_VERSION_FOLDER.
         r.m.files.AddFile("C:\\Old\\LumApp5.exe", "x");
         r.m.files.AddFile("C:\\Old\\LumApp6.exe", "x");
         NextTo(d, 2);
         d.Click(IDC_BROWSE).BrowseSelect("C:\\Old").BrowseOk().Answer(platform::answer::Ok).Then([&r] {
             // After the refusal, the state and the folder line keep the default, which is not
             // left behind on disk.
             EXPECT_EQ(r.state.installDir, kDefaultDir);
             EXPECT_EQ(r.FolderLine(), kDefaultDir);
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_OLD_VERSION_FOLDER, IDS_CONFIRM_CANCEL},
     [](WizardRun& r) {
         EXPECT_EQ(r.dialogs.MessageBoxes()[0].ownerTemplate, IDD_SETUP);
         EXPECT_FALSE(r.m.files.Exists(kDefaultDir));
     }},

    {"browse_to_a_system_folder_keeps_the_destination",
     [](WizardRun& r, sim::SimDialogs& d) {
         // USERPROFILE points at an empty folder, which the second browse tries to take.
         r.m.files.AddFolder("C:\\users\\Empty");
         r.m.env.SetVariable("USERPROFILE", "C:\\users\\Empty");
         NextTo(d, 2);
         // With content, the Windows folder gets the product folder below it, which is still inside it.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\windows").BrowseOk().Answer(platform::answer::Ok);
         // An empty profile would be taken as it is.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\users\\Empty").BrowseOk().Answer(platform::answer::Ok).Then([&r] {
             // Both refusals keep the default destination.
             EXPECT_EQ(r.state.installDir, kDefaultDir);
             EXPECT_EQ(r.FolderLine(), kDefaultDir);
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_INVALID_FOLDER, IDS_INVALID_FOLDER, IDS_CONFIRM_CANCEL},
     [](WizardRun& r) {
         EXPECT_EQ(r.dialogs.MessageBoxes()[0].ownerTemplate, IDD_SETUP);
         EXPECT_TRUE(r.m.files.Exists("C:\\users\\Empty"));  // the user's own folder stays
     }},

    {"browse_cancelled_keeps_the_users_own_empty_destination",
     [](WizardRun& r, sim::SimDialogs& d) {
         // The default destination already exists here, so it is the user's own folder and not one
         // made for the browser.
         r.m.files.AddFolder(kDefaultDir);
         NextTo(d, 2);
         // A cancelled browse and then OK on the same folder must both leave it in place.
         d.Click(IDC_BROWSE).BrowseSelect(kDefaultDir).BrowseCancel();
         d.Click(IDC_BROWSE).BrowseSelect(kDefaultDir).BrowseOk();
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL},
     [](WizardRun& r) {
         // The user's own empty folder survives both browses.
         EXPECT_TRUE(r.m.files.Exists(kDefaultDir));
         EXPECT_EQ(r.state.installDir, kDefaultDir);
     }},

    // Only a chosen folder that the user made in the browser and left empty
    // goes when the browser closes; other folders made in it, and folders
    // that were there before, stay.
    {"browse_keeps_folders_made_in_it_that_were_not_chosen",
     [](WizardRun& r, sim::SimDialogs& d) {
         r.m.files.AddFolder("C:\\Data\\Empty");
         r.m.files.AddFolder("C:\\Target");
         NextTo(d, 2);
         // "New" is made inside C:\Data, but the walk then moves on to other folders before OK.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\Data").BrowseMakeFolder("New");
         d.BrowseSelect("C:\\Data\\Empty").BrowseSelect("C:\\Target").BrowseOk().Then([&r] {
             // C:\Target existed before the browse, so it is taken as it is and kept.
             EXPECT_EQ(r.state.installDir, "C:\\Target");
             EXPECT_TRUE(r.m.files.Exists("C:\\Data\\New"));
             EXPECT_TRUE(r.m.files.Exists("C:\\Data\\Empty"));
             EXPECT_TRUE(r.m.files.Exists("C:\\Target"));
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, {}},

    {"browse_cancelled_changes_nothing",
     [](WizardRun& r, sim::SimDialogs& d) {
         r.m.files.AddFolder("C:\\Data");
         NextTo(d, 2);
         // A cancelled browse still keeps a folder made inside it, and the destination stays the
         // default.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\Data").BrowseMakeFolder("New").BrowseCancel().Then([&r] {
             EXPECT_TRUE(r.m.files.Exists("C:\\Data\\New"));
             EXPECT_EQ(r.state.installDir, kDefaultDir);
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, {}},

    {"browse_to_an_empty_folder_that_was_there_keeps_it",
     [](WizardRun& r, sim::SimDialogs& d) {
         r.m.files.AddFolder("C:\\Data\\Empty");
         NextTo(d, 2);
         // An empty folder that was already there is taken without adding the product folder name.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\Data\\Empty").BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, "C:\\Data\\Empty");
             EXPECT_TRUE(r.m.files.Exists("C:\\Data\\Empty"));
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, {}},

    {"browse_to_an_empty_folder_made_in_it_takes_it_and_removes_it_until_installed",
     [](WizardRun& r, sim::SimDialogs& d) {
         r.m.files.AddFolder("C:\\Data");
         NextTo(d, 2);
         // A folder made in the browser and left empty is taken as the destination itself, but
         // removed from disk until the installation creates it again.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\Data").BrowseMakeFolder("New").BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, "C:\\Data\\New");
             EXPECT_FALSE(r.m.files.Exists("C:\\Data\\New"));
         });
         // The walk installs and clicks Finish, so the exe shows that the folder was made again.
         d.Click(IDC_NEXT).Click(IDC_NEXT).Click(IDC_NEXT).Click(IDC_NEXT);
     },
     0, {}, [](WizardRun& r) { EXPECT_TRUE(r.m.files.Exists("C:\\Data\\New\\LumApp6.exe")); }},

    {"browse_to_a_drive_root_joins_with_one_backslash",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 2);
         // "C:\" plus the product folder gives "C:\Lumetra 6", with no doubled backslash.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\").BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, "C:\\Lumetra 6");
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, {}},

    {"browse_with_a_typed_name_that_is_no_folder_stays_open",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 2);
         // A typed path that is no folder fails validation inside the browser; it stays open until
         // it is cancelled.
         d.Click(IDC_BROWSE).BrowseType("C:\\Nowhere\\x").BrowseOk().Answer(platform::answer::Ok).BrowseCancel();
         d.Then([&r] { EXPECT_EQ(r.state.installDir, kDefaultDir); });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_INVALID_FOLDER, IDS_CONFIRM_CANCEL},
     [](WizardRun& r) {
         // The box belongs to the browser, which stayed open.
         EXPECT_NE(r.dialogs.MessageBoxes()[0].ownerTemplate, IDD_SETUP);
         // One validation failure is recorded on the browser, and the destination is unchanged.
         EXPECT_EQ(r.dialogs.Browses()[0].validateFailures.size(), 1u);
         EXPECT_EQ(r.dialogs.LiveItemLists(), 0u);
     }},

    {"an_ampersand_in_the_folder_shows_as_itself",
     [](WizardRun& r, sim::SimDialogs& d) {
         r.m.files.AddFolder("C:\\R&D");
         NextTo(d, 2);
         d.Click(IDC_BROWSE).BrowseSelect("C:\\R&D").BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, "C:\\R&D");
             // The state keeps the real path, while the label doubles the ampersand so that it is
             // shown rather than taken as a mnemonic.
             EXPECT_EQ(r.FolderLine(), "C:\\R&&D");
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, {}},

    // OK without a choice keeps the destination: the browser opens at it (made
    // for the browser when missing), or at its nearest existing parent when
    // it cannot be made; never at the desktop, which OK would return.
    {"browse_ok_without_a_choice_keeps_the_default_destination",
     [](WizardRun& r, sim::SimDialogs& d) {
         NextTo(d, 2);
         // OK with nothing chosen returns the preselected destination, which is kept as it is.
         d.Click(IDC_BROWSE).BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, kDefaultDir);
             EXPECT_EQ(r.FolderLine(), kDefaultDir);
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL},
     [](WizardRun& r) {
         EXPECT_EQ(r.dialogs.Browses()[0].initialSelection, kDefaultDir);
         // The folder made for preselection does not stay behind.
         EXPECT_FALSE(r.m.files.Exists(kDefaultDir));
     }},

    {"browse_ok_without_a_choice_keeps_a_destination_that_cannot_be_made",
     [](WizardRun& r, sim::SimDialogs& d) {
         // A recorded installation path whose parent C:\Gone\Deep cannot be found becomes the
         // destination.
         r.m.registry.SetString(platform::kLocalMachine, "SOFTWARE\\Orvane\\Lumetra 6", "Path",
                                "C:\\Gone\\Deep\\Lumetra 6");
         r.m.files.AddFolder("C:\\Gone");
         NextTo(d, 2);
         // The browser opens at C:\Gone, the nearest existing parent; OK returns that folder, and
         // the destination is kept.
         d.Click(IDC_BROWSE).BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, "C:\\Gone\\Deep\\Lumetra 6");
             EXPECT_EQ(r.FolderLine(), "C:\\Gone\\Deep\\Lumetra 6");
         });
         // Any other folder is a choice.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\").BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, "C:\\Lumetra 6");
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL},
     [](WizardRun& r) {
         EXPECT_EQ(r.dialogs.Browses()[0].initialSelection, "C:\\Gone");
         EXPECT_TRUE(r.m.files.Exists("C:\\Gone"));
     }},

    {"upgrade_warns_until_another_folder_is_chosen",
     [](WizardRun& r, sim::SimDialogs& d) {
         fixtures::AddPreviousInstallation(r.m, "C:\\Apps\\L6", {6, 0, 1, 0});
         r.m.files.AddFolder("C:\\Empty");
         NextTo(d, 2);
         d.Then([&r] {
             EXPECT_EQ(r.FolderLine(), "C:\\Apps\\L6");
             EXPECT_EQ(r.Hint(), Text(IDS_PREVIOUS_COPY_FOLDER));
         });
         // Another folder replaces the warning with the template hint.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\Empty").BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, "C:\\Empty");
             EXPECT_EQ(r.Hint(), kTemplateHint);
         });
         // Choosing the earlier installation's folder again brings the warning back.
         d.Click(IDC_BROWSE).BrowseSelect("C:\\Apps\\L6").BrowseOk().Then([&r] {
             EXPECT_EQ(r.Hint(), Text(IDS_PREVIOUS_COPY_FOLDER));
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, {}},

    {"fresh_installation_never_warns_of_a_previous_copy",
     [](WizardRun& r, sim::SimDialogs& d) {
         // On a fresh installation, a folder that already holds LumApp6.exe is taken as it is and
         // gives no warning.
         r.m.files.AddFile("C:\\Copy\\LumApp6.exe", "x");
         NextTo(d, 2);
         d.Click(IDC_BROWSE).BrowseSelect("C:\\Copy").BrowseOk().Then([&r] {
             EXPECT_EQ(r.state.installDir, "C:\\Copy");
             EXPECT_EQ(r.Hint(), kTemplateHint);
         });
         d.Click(IDC_CANCEL).Answer(Yes);
     },
     kCancelled, {IDS_CONFIRM_CANCEL}, {}},
};

// Shown by its name in test names and failure messages.
void PrintTo(const Walk& c, std::ostream* out) { *out << c.name; }

// Parameterised over the rows of kWalks.
class WizardWalks : public ::testing::TestWithParam<Walk> {};

// The steps are queued first, because Run plays them and only returns when the wizard ends.
TEST_P(WizardWalks, ShowTheWindowsAndLeaveTheMachineAsExpected) {
    const Walk& walk = GetParam();
    WizardRun run;
    walk.steps(run, run.dialogs);

    EXPECT_EQ(run.Run(), walk.result);
    // The streamed message is only evaluated when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(run.failures.empty()) << run.failures.front() << "\n" << run.dialogs.Dump();
    // Every queued step must have played, so a walk cannot pass by ending early.
    EXPECT_EQ(run.dialogs.StepsLeft(), 0u);
    EXPECT_EQ(run.Boxes(), walk.boxes);
    // Rows without extra checks leave expect empty.
    if (walk.expect) walk.expect(run);
}

// Names each instance after its walk's name.
INSTANTIATE_TEST_SUITE_P(Walks, WizardWalks, ::testing::ValuesIn(kWalks),
                         [](const auto& test) { return std::string(test.param.name); });

// A confirmed cancel on each of the five pages ends the run with 1 and
// leaves the machine as it was.
class CancelOnPage : public ::testing::TestWithParam<int> {};

// The machine dump is taken after the fixture has been set up but before any step has played.
TEST_P(CancelOnPage, LeavesTheMachineUnchanged) {
    WizardRun run;
    const std::string before = run.m.Dump();
    // Positions 0 to 4 reach Welcome through the ready page, all of them before the installation.
    NextTo(run.dialogs, GetParam());
    run.dialogs.Click(IDC_CANCEL).Answer(Yes);

    EXPECT_EQ(run.Run(), kCancelled);
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_EQ(run.Boxes(), std::vector<std::uint32_t>{IDS_CONFIRM_CANCEL});
    // Byte-for-byte equal dumps: no file, folder or registry value is left behind.
    EXPECT_EQ(run.m.Dump(), before);
}

// Generates the parameters 0, 1, 2, 3 and 4.
INSTANTIATE_TEST_SUITE_P(Pages, CancelOnPage, ::testing::Range(0, 5));

}  // namespace

namespace {

// Back and Next sent to the frame once the installation has run (as another
// program may post them, past the disabled button) change nothing: the
// finished page stays until Finish.
TEST(WizardFrame, IgnoresBackAfterTheInstallation) {
    // Without the hand-overs, the test fills in the state fields that the frame needs to install.
    WizardRun run;
    run.state.installDir = kDefaultDir;
    run.state.freshInstall = 1;
    run.state.sourceDir = fixtures::kSetupFolder;
    run.state.groupName = "Lumetra 6";
    run.state.productVersion = {6, 1, 0, 0};
    // The frame is built directly, and its OnBack is called from a queued check.
    wizard::CSetupDlg frame(run.m.System(), run.state);
    ToFinished(run.dialogs);
    run.dialogs.Then([&] {
        // Called while the finished page is shown; neither the position nor the page may change.
        frame.OnBack();
        EXPECT_EQ(frame.Position(), wizard::kInstallingPosition);
        EXPECT_EQ(run.Page(), IDD_START);
        EXPECT_TRUE(run.Visible(IDD_START, IDC_RUN_AFTER));
    });
    // Finish ends the modal loop.
    run.dialogs.Click(IDC_NEXT);

    // DoModal plays the queued steps and returns Ok after Finish.
    EXPECT_EQ(frame.DoModal(), platform::cmd::Ok);
    EXPECT_TRUE(run.failures.empty()) << run.failures.front();
}

}  // namespace
