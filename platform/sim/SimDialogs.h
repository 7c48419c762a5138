#pragma once
// Simulated dialogs, driven by a scripted user.
//
// Windows are built from the program's dialog templates (res/Dialogs.inc):
// ids, classes, texts, styles, hidden and disabled bits, positions in
// pixels. They behave like the dialog manager's:
//   - a click on an automatic check box toggles it; a click on an automatic
//     radio button checks it and clears the other radio buttons of its group,
//     which runs from a control with WS_GROUP to the next one;
//   - a clicked button takes the focus, and its parent dialog gets
//     WM_COMMAND with BN_CLICKED;
//   - a click or SetFocus moves the focus; moving it with the keyboard
//     (Focus) onto a push button makes that button the default one;
//   - Enter sends the focused default push button's id to the active modal
//     dialog, or else its default button's (the first with
//     BS_DEFPUSHBUTTON, pages included, else IDOK) unless that button is
//     disabled;
//   - a disabled window loses the focus; a hidden one (or one inside a
//     hidden window) passes it to the dialog's first tab stop, which in a
//     radio group is the checked button;
//   - when WM_INITDIALOG answers TRUE the first tab stop gets the focus,
//     except in a child dialog (DS_CONTROL) created hidden;
//   - a message box or the folder browser disables its owner while it shows;
//   - Escape and the close box send IDCANCEL to the active modal dialog,
//     whether or not a Cancel button is enabled;
//   - hidden or disabled controls cannot be clicked or typed into.
//
// The scripted user is a queue of steps, added before the dialog runs. A
// modal loop, a message box or the folder browser takes the next step each
// time it waits for the user. A step that a user could not do (a click on a
// hidden button, an answer when no box is shown, a box answered with a
// button it does not have) and a script that runs out while a window waits
// are failures: they are recorded (and reported to the failure hook), and
// every modal loop, box and browser then ends at once (-1, the default
// button, cancelled) so that nothing hangs.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/sim/SimShell.h"

namespace sim {

// One window as the simulation holds it.
struct SimWindow {
    platform::Window handle = 0;
    platform::Window parent = 0;     // 0 for a top-level window
    platform::Window owner = 0;      // a top-level window's owner
    int templateId = 0;              // the template of a dialog; 0 for a control
    int controlId = 0;               // a control's id (-1 for IDC_STATIC)
    std::string className;           // "#32770" for a dialog
    std::string text;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    platform::Rect rect;             // in the parent's client coordinates (screen for top-level)
    int check = 0;
    bool defaultInTemplate = false;  // a push button with BS_DEFPUSHBUTTON in its template
    int selectionStart = 0;          // an edit control's selection (EM_SETSEL)
    int selectionEnd = 0;
    int paints = 0;                  // UpdateWindow calls
    bool modal = false;
    bool ended = false;
    platform::DialogResult result = 0;
    platform::DialogEvents* events = nullptr;
    std::vector<platform::Window> children;  // in template order
};

// A message box as the user saw it, and the answer given.
struct SimMessageBox {
    int ownerTemplate = 0;           // the template of the top-level owner, 0 for none
    platform::Window owner = 0;      // that top-level window
    std::string text;
    std::string title;
    std::uint32_t flags = 0;
    int answer = 0;
};

// One run of the folder browser.
struct SimBrowse {
    platform::Window owner = 0;
    std::string title;
    std::uint32_t flags = 0;
    std::string initialSelection;    // what BFFM_SETSELECTIONA selected on BFFM_INITIALIZED
    std::vector<std::string> validateFailures;  // texts sent with BFFM_VALIDATEFAILEDA
    std::vector<std::string> foldersMade;       // by "Make New Folder"
    std::optional<std::string> chosen;          // the folder returned; nothing when cancelled
    bool comInitialised = false;     // the component system was initialised (known with UseShell)
};

class SimDialogs final : public platform::Dialogs {
public:
    explicit SimDialogs(platform::FileSystem& files);

    // The shell whose component system the folder browser's new dialog
    // style needs: each browse records whether it was initialised.
    void UseShell(const SimShell& shell) { shell_ = &shell; }
    // The user's desktop folder, where the browser opens when the program
    // selects nothing or a folder that does not exist; OK there returns it,
    // as on Windows. Without one, the desktop is no file-system folder and
    // OK is disabled there.
    void SetDesktopFolder(std::string folder) { desktop_ = std::move(folder); }

    // --- The scripted user: each adds a step and returns *this. -------------
    // Clicks the button `id` of the active modal dialog or of a dialog inside
    // it (ids repeat between a frame and its pages; the button must be the
    // only visible Button with that id).
    SimDialogs& Click(int id);
    // Clicks the button `id` of the dialog made from template `templateId`.
    SimDialogs& ClickIn(int templateId, int id);
    // Focuses the edit box `id` and replaces its text, as typing does.
    SimDialogs& Type(int id, const std::string& text);
    // Moves the keyboard focus to control `id` as Tab would: a push button
    // that takes it becomes the default button.
    SimDialogs& Focus(int id);
    SimDialogs& PressEnter();
    SimDialogs& PressEscape();
    SimDialogs& PressCloseBox();
    // Answers the next message box with this button id (IDYES, IDNO, IDOK...).
    SimDialogs& Answer(int button);
    // Runs `check` when the script reaches it: a look at the windows while a
    // dialog, a message box or the browser waits.
    SimDialogs& Then(std::function<void()> check);
    // The folder browser: select an existing folder in its tree; type a name
    // or path into its edit box; "Make New Folder" under the selection (which
    // selects the new folder); select an item that is no file-system folder;
    // press OK or Cancel.
    SimDialogs& BrowseSelect(const std::string& folder);
    SimDialogs& BrowseType(const std::string& text);
    SimDialogs& BrowseMakeFolder(const std::string& name);
    SimDialogs& BrowseSelectNonFolder();
    SimDialogs& BrowseOk();
    SimDialogs& BrowseCancel();
    // The next step is input typed ahead while the program is busy: it waits
    // in the input queue, and DiscardInput drops it.
    SimDialogs& TypedAhead();

    // Enter pressed now, from inside a handler that keeps the program busy:
    // it waits in the input queue ahead of the script's next step, until
    // DiscardInput drops it.
    void PressEnterWhileBusy();

    [[nodiscard]] std::size_t StepsLeft() const { return script_.size(); }

    // --- Failures ----------------------------------------------------------
    // Called with each failure's description (tests pass ADD_FAILURE here).
    void OnFailure(std::function<void(const std::string&)> hook) { failureHook_ = std::move(hook); }
    [[nodiscard]] const std::vector<std::string>& Failures() const { return failures_; }

    // --- What the user sees ------------------------------------------------
    [[nodiscard]] const SimWindow* Find(platform::Window window) const;
    // The newest live dialog made from this template, or 0.
    [[nodiscard]] platform::Window FindDialog(int templateId) const;
    // Control `id` of the newest live dialog made from this template, or 0.
    [[nodiscard]] platform::Window FindControl(int templateId, int id) const;
    // The innermost running modal dialog, or 0.
    [[nodiscard]] platform::Window ActiveDialog() const;
    // The visible child dialog of `dialog` (a page of a frame): its template, or 0.
    [[nodiscard]] int ShownChildTemplate(platform::Window dialog) const;
    // The button that Enter presses in `dialog` now, or 0 for none.
    [[nodiscard]] int DefaultButton(platform::Window dialog) const;
    [[nodiscard]] const std::vector<SimMessageBox>& MessageBoxes() const { return boxes_; }
    // The message box that waits for its answer now; none when no box is shown.
    [[nodiscard]] const SimMessageBox* WaitingBox() const { return waitingBox_; }
    [[nodiscard]] const std::vector<SimBrowse>& Browses() const { return browses_; }
    [[nodiscard]] platform::Cursor CurrentCursor() const { return cursor_; }
    // Item lists the browser returned that nobody freed.
    [[nodiscard]] std::size_t LiveItemLists() const { return items_.size(); }
    [[nodiscard]] int DiscardedInputs() const { return discardedInputs_; }
    // Every live window with its state, for a failing test's message.
    [[nodiscard]] std::string Dump() const;

    // --- platform::Dialogs --------------------------------------------------
    platform::DialogResult RunModal(int templateId, platform::Window owner, platform::DialogEvents& events) override;
    platform::Window CreateModeless(int templateId, platform::Window parent, platform::DialogEvents& events) override;
    bool EndDialog(platform::Window dialog, platform::DialogResult result) override;
    bool DestroyWindow(platform::Window window) override;
    platform::Window GetItem(platform::Window dialog, int id) override;
    platform::Window GetNextSibling(platform::Window window) override;
    std::uint32_t GetStyle(platform::Window window) override;
    bool IsRadioButton(platform::Window window) override;
    std::string GetText(platform::Window window) override;
    bool SetText(platform::Window window, const std::string& text) override;
    bool Show(platform::Window window, bool show) override;
    bool IsVisible(platform::Window window) override;
    bool Enable(platform::Window window, bool enable) override;
    bool IsEnabled(platform::Window window) override;
    int GetCheck(platform::Window button) override;
    void SetCheck(platform::Window button, int state) override;
    platform::Window SetFocus(platform::Window window) override;
    platform::Window GetFocus() override { return focus_; }
    platform::Rect GetWindowRect(platform::Window window) override;
    platform::Point ScreenToClient(platform::Window window, platform::Point point) override;
    bool SetWindowPos(platform::Window window, int x, int y, int width, int height, std::uint32_t flags) override;
    bool UpdateWindow(platform::Window window) override;
    void SetCursor(platform::Cursor cursor) override { cursor_ = cursor; }
    void SetEditSelection(platform::Window edit, int start, int end) override;
    void ScrollCaret(platform::Window /*edit*/) override {}
    void DiscardInput() override;
    int MessageBox(platform::Window owner, const std::string& text, const std::string& title,
                   std::uint32_t flags) override;
    platform::ItemList BrowseForFolder(const platform::BrowseInfo& info) override;
    bool SetBrowserSelection(platform::Window browser, const std::string& path) override;
    std::optional<std::string> PathFromItemList(platform::ItemList items) override;
    bool FreeItemList(platform::ItemList items) override;

private:
    enum class Action {
        Click, ClickIn, Type, Focus, Enter, Escape, CloseBox, Answer, Then,
        BrowseSelect, BrowseType, BrowseMakeFolder, BrowseSelectNonFolder, BrowseOk, BrowseCancel,
    };
    struct Step {
        Action action;
        int templateId = 0;
        int id = 0;
        std::string text;
        std::function<void()> check;
        bool typedAhead = false;
    };
    // The state of the browser while it runs.
    struct Browser {
        const platform::BrowseInfo* info = nullptr;
        platform::Window window = 0;
        std::optional<std::string> selection;  // nothing: the desktop, or an item that is no folder
        bool nonFolderItem = false;            // an item OK accepts that is no file-system folder
        std::string typed;
    };

    class DisabledOwner {
    public:
        DisabledOwner(SimDialogs& dialogs, platform::Window owner);
        ~DisabledOwner();
        DisabledOwner(const DisabledOwner&) = delete;
        DisabledOwner& operator=(const DisabledOwner&) = delete;

    private:
        SimDialogs& dialogs_;
        platform::Window owner_;
        bool wasEnabled_;
    };

    SimDialogs& Add(Step step);
    void Fail(const std::string& why);
    // Takes the next step for a waiting dialog, box or browser; nothing when
    // the script has run out (which is a failure).
    std::optional<Step> NextStep(const char* waiting);
    static std::string Describe(const Step& step);

    SimWindow* Get(platform::Window window);
    const SimWindow* Get(platform::Window window) const;
    platform::Window NewWindow(SimWindow window);
    platform::Window CreateFromTemplate(int templateId, platform::Window parent, platform::Window owner,
                                        platform::DialogEvents& events);
    void FocusFirstTabStop(platform::Window dialog);
    [[nodiscard]] platform::Window FirstTabStop(platform::Window dialog) const;
    [[nodiscard]] std::vector<platform::Window> RadioGroup(platform::Window radio) const;
    [[nodiscard]] platform::Window CheckedInGroup(platform::Window radio) const;
    [[nodiscard]] bool InTree(platform::Window root, platform::Window window) const;
    [[nodiscard]] platform::Window TopLevel(platform::Window window) const;
    [[nodiscard]] platform::Point ClientOrigin(platform::Window window) const;
    [[nodiscard]] std::vector<platform::Window> Tree(platform::Window root) const;
    [[nodiscard]] platform::Window DefaultButtonWindow(platform::Window dialog) const;
    void UpdateDefaultButton(platform::Window focused);

    void RunDialogStep(const Step& step);
    [[nodiscard]] bool TakesInput(platform::Window control);
    void ClickStep(const Step& step);
    void FocusOrTypeStep(const Step& step);
    void ClickButton(platform::Window button);
    platform::Window FindButton(const Step& step);
    void SendCommand(platform::Window dialog, int id, int code);
    bool RunBrowserStep(const Step& step, const platform::BrowseInfo& info, Browser& browser, SimBrowse& record,
                        platform::ItemList& result);
    void SelectInBrowser(Browser& browser, std::optional<std::string> folder, bool nonFolderItem);
    bool PressBrowserOk(const platform::BrowseInfo& info, Browser& browser, SimBrowse& record,
                        platform::ItemList& result);
    platform::ItemList NewItemList(std::optional<std::string> path);
    [[nodiscard]] bool IsFolder(const std::string& path);

    platform::FileSystem& files_;
    std::map<platform::Window, SimWindow> windows_;
    platform::Window nextHandle_ = 0x10010;
    std::vector<platform::Window> modalStack_;
    platform::Window focus_ = 0;
    platform::Cursor cursor_ = platform::Cursor::Arrow;
    std::deque<Step> script_;
    bool nextTypedAhead_ = false;
    int discardedInputs_ = 0;
    bool failed_ = false;
    std::vector<std::string> failures_;
    std::function<void(const std::string&)> failureHook_;
    const SimMessageBox* waitingBox_ = nullptr;
    std::vector<SimMessageBox> boxes_;
    std::vector<SimBrowse> browses_;
    std::map<platform::ItemList, std::optional<std::string>> items_;
    Browser* browser_ = nullptr;  // the browser while it runs
    const SimShell* shell_ = nullptr;
    std::optional<std::string> desktop_;
    platform::ItemList nextItemList_ = 0x5000;
};

}  // namespace sim
