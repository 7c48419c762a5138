/*
 * Simulates the Windows dialog manager, message boxes and the folder browser for tests, driven by
 * a script of user steps. Tests queue steps such as clicks, typing, Enter, box answers and browser
 * actions through the chainable methods built on Add. When the program under test runs a modal
 * dialog, a message box or the folder browser, that call's loop takes steps off the front of the
 * script and turns them into calls on the program's DialogEvents or browse callback. Windows live
 * in one table keyed by handle, each with its parent, ordered children and style bits, and one
 * focus handle is shared by all of them. The first failure sets a flag that stops every waiting
 * loop, and each failure is kept together with a dump of the windows and the steps left.
 */
#include "platform/sim/SimDialogs.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/PathLimits.h"
#include "platform/sim/SimUi.h"
#include "res/ResourceTables.h"

namespace sim {

namespace {

using platform::Window;

// The directory bit of the attributes that GetFileAttributes reports; IsFolder tests only this
// bit.
constexpr std::uint32_t kDirectoryAttribute = 0x10;
// Button styles keep their kind in the bits under this mask, so kinds are compared after masking
// rather than by testing single bits.
constexpr std::uint32_t kButtonKindMask = RES_BS_TYPEMASK;
constexpr std::uint32_t kCheckBox = RES_BS_AUTOCHECKBOX;
constexpr std::uint32_t kRadioButton = RES_BS_AUTORADIOBUTTON;
constexpr std::uint32_t kGroupBox = RES_BS_GROUPBOX;

// The dialog base units of the templates' font, MS Sans Serif at 8 points:
// a dialog unit is a quarter of the average character width horizontally
// and an eighth of the character height vertically.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
// Both conversions round to the nearest pixel by adding half the divisor before dividing:
// PixelsX(1) = (6 + 2) / 4 = 2, PixelsX(10) = 62 / 4 = 15, PixelsY(10) = 134 / 8 = 16.
int PixelsX(int units) { return (units * kBaseUnitX + 2) / 4; }
int PixelsY(int units) { return (units * kBaseUnitY + 4) / 8; }

// The frame around the client area of a window with a caption.
constexpr int kBorder = 3;
// Together with kBorder this puts a captioned window's client area 3 pixels in from the left and
// 22 pixels down from the top.
constexpr int kCaption = 19;

bool IsButton(const SimWindow& window) { return window.className == "Button"; }
bool IsEdit(const SimWindow& window) { return window.className == "Edit"; }
// Both the plain and the default push-button kinds count, since UpdateDefaultButton moves a button
// between these two kinds.
bool IsPushButton(const SimWindow& window) {
    const std::uint32_t kind = window.style & kButtonKindMask;
    return IsButton(window) && (kind == RES_BS_PUSHBUTTON || kind == RES_BS_DEFPUSHBUTTON);
}
// RES_WS_CAPTION is compared as a whole, so a style with only some of its bits set has no caption
// here.
bool HasCaption(const SimWindow& window) { return (window.style & RES_WS_CAPTION) == RES_WS_CAPTION; }

// Adds a backslash only when the folder does not already end in one: "C:\" and "a" give "C:\a",
// while "C:\x" and "a" give "C:\x\a".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

// A drive-letter path such as "C:..." or a UNC path starting with two backslashes; anything else
// is taken as relative to the browser's selection.
bool IsAbsolutePath(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0;
}

// A folder as the browser shows it: no trailing backslash, except a drive root.
std::string FolderName(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    // The size check keeps a drive root: "C:\x\\" becomes "C:\x", but "C:\" stays as it is.
    return path;
}

}  // namespace

// Only a reference is kept, so the file system must outlive this object; the browser uses it to
// test and make folders.
SimDialogs::SimDialogs(platform::FileSystem& files) : files_(files) {}

// --- The scripted user -------------------------------------------------------

SimDialogs& SimDialogs::Add(Step step) {
    // A TypedAhead() call marks just the next added step, and the flag is cleared here so it never
    // carries over to later steps.
    step.typedAhead = nextTypedAhead_;
    nextTypedAhead_ = false;
    script_.push_back(std::move(step));
    return *this;
}

// Each helper queues one step at the back of the script; templateId is set only by ClickIn, id
// holds a control or answer button, and text holds typed text or a folder path.
SimDialogs& SimDialogs::Click(int id) { return Add({Action::Click, 0, id, {}, {}}); }
SimDialogs& SimDialogs::ClickIn(int templateId, int id) { return Add({Action::ClickIn, templateId, id, {}, {}}); }
SimDialogs& SimDialogs::Type(int id, const std::string& text) { return Add({Action::Type, 0, id, text, {}}); }
SimDialogs& SimDialogs::Focus(int id) { return Add({Action::Focus, 0, id, {}, {}}); }
SimDialogs& SimDialogs::PressEnter() { return Add({Action::Enter, 0, 0, {}, {}}); }
SimDialogs& SimDialogs::PressEscape() { return Add({Action::Escape, 0, 0, {}, {}}); }
SimDialogs& SimDialogs::PressCloseBox() { return Add({Action::CloseBox, 0, 0, {}, {}}); }
SimDialogs& SimDialogs::Answer(int button) { return Add({Action::Answer, 0, button, {}, {}}); }
SimDialogs& SimDialogs::Then(std::function<void()> check) { return Add({Action::Then, 0, 0, {}, std::move(check)}); }
SimDialogs& SimDialogs::BrowseSelect(const std::string& folder) { return Add({Action::BrowseSelect, 0, 0, folder, {}}); }
SimDialogs& SimDialogs::BrowseType(const std::string& text) { return Add({Action::BrowseType, 0, 0, text, {}}); }
SimDialogs& SimDialogs::BrowseMakeFolder(const std::string& name) {
    return Add({Action::BrowseMakeFolder, 0, 0, name, {}});
}
SimDialogs& SimDialogs::BrowseSelectNonFolder() { return Add({Action::BrowseSelectNonFolder, 0, 0, {}, {}}); }
SimDialogs& SimDialogs::BrowseOk() { return Add({Action::BrowseOk, 0, 0, {}, {}}); }
SimDialogs& SimDialogs::BrowseCancel() { return Add({Action::BrowseCancel, 0, 0, {}, {}}); }

// Unlike every other step this one goes to the front, so it is taken by whatever waits next; being
// typed-ahead, a later DiscardInput can drop it first.
void SimDialogs::PressEnterWhileBusy() {
    Step step{Action::Enter, 0, 0, {}, {}};
    step.typedAhead = true;
    script_.push_front(std::move(step));
}

SimDialogs& SimDialogs::TypedAhead() {
    nextTypedAhead_ = true;
    return *this;
}

// The message carries a dump of the current windows and remaining steps; failed_ stays set, and
// the dialog, message box and browser loops all stop on it.
void SimDialogs::Fail(const std::string& why) {
    failed_ = true;
    failures_.push_back(why + "\n" + Dump());
    if (failureHook_) failureHook_(failures_.back());
}

// An empty script is a failure that names what was waiting, for example "dialog 101"; the caller
// then gets no step.
std::optional<SimDialogs::Step> SimDialogs::NextStep(const char* waiting) {
    if (script_.empty()) {
        Fail(std::string("the script ran out while ") + waiting + " waits for the user");
        return std::nullopt;
    }
    Step step = std::move(script_.front());
    script_.pop_front();
    return step;
}

std::string SimDialogs::Describe(const Step& step) {
    static const char* const kNames[] = {
        "Click", "ClickIn", "Type", "Focus", "PressEnter", "PressEscape", "PressCloseBox", "Answer", "Then",
        "BrowseSelect", "BrowseType", "BrowseMakeFolder", "BrowseSelectNonFolder", "BrowseOk", "BrowseCancel",
    };
    // kNames is indexed by the Action value, so its entries must follow the order of Action's
    // enumerators; zero ids and empty text are left out of the description.
    std::string out = kNames[static_cast<int>(step.action)];
    if (step.templateId != 0) out += " template " + std::to_string(step.templateId);
    if (step.id != 0) out += " " + std::to_string(step.id);
    if (!step.text.empty()) out += " \"" + step.text + "\"";
    return out;
}

// --- Windows -----------------------------------------------------------------

SimWindow* SimDialogs::Get(Window window) {
    const auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : &found->second;
}

const SimWindow* SimDialogs::Get(Window window) const {
    const auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : &found->second;
}

const SimWindow* SimDialogs::Find(Window window) const { return Get(window); }

// Handles start from nextHandle_ and rise by four for each window, so every window gets a new
// handle and later windows have higher ones.
Window SimDialogs::NewWindow(SimWindow window) {
    window.handle = nextHandle_;
    nextHandle_ += 4;
    // The new window goes to the end of its parent's children, which makes creation order the
    // z-order and Tab order until SetWindowPos moves it.
    if (SimWindow* parent = Get(window.parent)) parent->children.push_back(window.handle);
    const Window handle = window.handle;
    windows_.emplace(handle, std::move(window));
    return handle;
}

// Builds the dialog and one child window per template control, all hidden unless the template
// styles say visible; nothing is sent to the events here, and 0 means no such template.
Window SimDialogs::CreateFromTemplate(int templateId, Window parent, Window owner, platform::DialogEvents& events) {
    const res::DialogTemplate* dialogTemplate = res::FindDialog(templateId);
    if (dialogTemplate == nullptr) return 0;
    SimWindow dialog;
    dialog.parent = parent;
    dialog.owner = owner;
    dialog.templateId = templateId;
    dialog.className = "#32770";
    dialog.text = std::string(dialogTemplate->caption);
    dialog.style = dialogTemplate->style;
    dialog.events = &events;
    // For a captioned dialog, x=0, y=0, width=100, height=50: right = 150 + 6 = 156 and bottom =
    // 81 + 22 + 3 = 106, so the rectangle covers the client area plus its frame.
    const int frame = HasCaption(dialog) ? 2 * kBorder : 0;
    const int top = HasCaption(dialog) ? kBorder + kCaption : 0;
    dialog.rect = {PixelsX(dialogTemplate->x), PixelsY(dialogTemplate->y),
                   PixelsX(dialogTemplate->x + dialogTemplate->width) + frame,
                   PixelsY(dialogTemplate->y + dialogTemplate->height) + top + kBorder * (frame != 0 ? 1 : 0)};
    const Window handle = NewWindow(std::move(dialog));
    for (const auto& control : dialogTemplate->controls) {
        SimWindow window;
        window.parent = handle;
        window.controlId = control.id;
        window.className = std::string(control.className);
        window.text = std::string(control.text);
        window.style = control.style;
        window.exStyle = control.exStyle;
        // Remembers which button the template made the default, so UpdateDefaultButton can restore
        // it after keyboard focus has moved the default elsewhere.
        window.defaultInTemplate = IsButton(window) && (control.style & kButtonKindMask) == RES_BS_DEFPUSHBUTTON;
        window.rect = {PixelsX(control.x), PixelsY(control.y), PixelsX(control.x + control.width),
                       PixelsY(control.y + control.height)};
        NewWindow(std::move(window));
    }
    return handle;
}

// Depth-first from root, each window before its children and children in z-order; an unknown root
// gives an empty list.
std::vector<Window> SimDialogs::Tree(Window root) const {
    std::vector<Window> out;
    const SimWindow* window = Get(root);
    if (window == nullptr) return out;
    out.push_back(root);
    for (Window child : window->children) {
        const auto below = Tree(child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

bool SimDialogs::InTree(Window root, Window window) const {
    // Walks up through parents from the window itself, so a window counts as inside its own tree.
    for (const SimWindow* at = Get(window); at != nullptr; at = Get(at->parent)) {
        if (at->handle == root) return true;
    }
    return false;
}

// Climbs to the window with no parent; returns 0 when the window is unknown.
Window SimDialogs::TopLevel(Window window) const {
    const SimWindow* at = Get(window);
    while (at != nullptr && at->parent != 0) at = Get(at->parent);
    return at == nullptr ? 0 : at->handle;
}

// The control that Tab reaches first in `dialog`: the first visible,
// enabled control with WS_TABSTOP, in z-order, inside visible child dialogs
// too; in a radio group that is the group's checked button, if any.
Window SimDialogs::FirstTabStop(Window dialog) const {
    auto usable = [](const SimWindow& window) {
        return (window.style & RES_WS_VISIBLE) != 0 && (window.style & RES_WS_DISABLED) == 0;
    };
    // The dialog must exist, as its window is read without a check; a child dialog with no tab
    // stop inside is skipped in favour of the next sibling.
    for (Window child : Get(dialog)->children) {
        const SimWindow& window = *Get(child);
        if (!usable(window)) continue;
        if (window.templateId != 0) {
            if (const Window inside = FirstTabStop(child); inside != 0) return inside;
            continue;
        }
        if ((window.style & RES_WS_TABSTOP) == 0) continue;
        if ((window.style & kButtonKindMask) == kRadioButton && IsButton(window)) return CheckedInGroup(child);
        return child;
    }
    return 0;
}

// The automatic radio buttons of the group that `radio` belongs to, which
// runs from a control with WS_GROUP to the next one.
std::vector<Window> SimDialogs::RadioGroup(Window radio) const {
    // Backs up from the radio button to the nearest earlier sibling with WS_GROUP, or to the first
    // sibling, then walks forward until the next WS_GROUP, keeping only members whose button kind
    // is automatic radio.
    const auto& siblings = Get(Get(radio)->parent)->children;
    auto first = std::find(siblings.begin(), siblings.end(), radio);
    while (first != siblings.begin() && (Get(*first)->style & RES_WS_GROUP) == 0) --first;
    std::vector<Window> group;
    for (auto it = first; it != siblings.end(); ++it) {
        const SimWindow& member = *Get(*it);
        if (it != first && (member.style & RES_WS_GROUP) != 0) break;
        if ((member.style & kButtonKindMask) == kRadioButton) group.push_back(*it);
    }
    return group;
}

// The checked button of the radio group, or `radio` when none is checked.
Window SimDialogs::CheckedInGroup(Window radio) const {
    // A check value of exactly 1 counts as checked.
    for (Window member : RadioGroup(radio)) {
        if (Get(member)->check == 1) return member;
    }
    return radio;
}

// The dialog manager's default focus after WM_INITDIALOG answered TRUE: the
// first tab stop, except in a child dialog (DS_CONTROL) created hidden,
// which leaves the focus where it is.
void SimDialogs::FocusFirstTabStop(Window dialog) {
    const std::uint32_t style = Get(dialog)->style;
    // A hidden DS_CONTROL dialog returns early, so creating a hidden child page does not pull the
    // focus away from the window that has it.
    if ((style & RES_DS_CONTROL) != 0 && (style & RES_WS_VISIBLE) == 0) return;
    if (const Window first = FirstTabStop(dialog); first != 0) SetFocus(first);
}

// Returns -1 without creating anything when a failure has already been recorded or the template is
// unknown; otherwise runs script steps until the dialog is ended or destroyed.
platform::DialogResult SimDialogs::RunModal(int templateId, Window owner, platform::DialogEvents& events) {
    if (failed_) return -1;
    // The owner is reduced to its top-level window, and that window is the one disabled while the
    // dialog runs.
    const Window dialog = CreateFromTemplate(templateId, 0, TopLevel(owner), events);
    if (dialog == 0) return -1;
    Get(dialog)->modal = true;
    // Pushing onto modalStack_ makes this dialog the active one, which is where Click, Type, Enter
    // and Escape steps act, until it is erased below.
    modalStack_.push_back(dialog);
    const DisabledOwner disabled(*this, TopLevel(owner));
    // OnInitDialogMessage may end or destroy the dialog; then it is never shown and no default
    // focus is given.
    const bool defaultFocus = events.OnInitDialogMessage(dialog);
    if (SimWindow* window = Get(dialog); window != nullptr && !window->ended) {
        window->style |= RES_WS_VISIBLE;
        if (defaultFocus) FocusFirstTabStop(dialog);
    }
    const std::string waiting = "dialog " + std::to_string(templateId);
    // The window is looked up again each round because a step can destroy the dialog; the loop
    // ends once it is gone or ended.
    for (SimWindow* window = Get(dialog); window != nullptr && !window->ended; window = Get(dialog)) {
        if (failed_) {
            window->result = -1;
            break;
        }
        // When the script runs out, NextStep records a failure, and the next round stores -1 as
        // the result and leaves.
        if (auto step = NextStep(waiting.c_str())) RunDialogStep(*step);
    }
    const SimWindow* ended = Get(dialog);
    const platform::DialogResult result = ended != nullptr ? ended->result : -1;
    // The dialog is destroyed before the owner is enabled again, since the DisabledOwner
    // destructor runs only when this function returns.
    modalStack_.erase(std::find(modalStack_.begin(), modalStack_.end(), dialog));
    DestroyWindow(dialog);
    return result;
}

// A nonzero parent must be a known window. Visibility comes from the template style alone, and 0
// is returned when the template is unknown or OnInitDialogMessage destroyed the dialog.
Window SimDialogs::CreateModeless(int templateId, Window parent, platform::DialogEvents& events) {
    if (parent != 0 && Get(parent) == nullptr) return 0;
    const Window dialog = CreateFromTemplate(templateId, parent, 0, events);
    if (dialog == 0) return 0;
    const bool defaultFocus = events.OnInitDialogMessage(dialog);
    if (Get(dialog) == nullptr) return 0;
    if (defaultFocus) FocusFirstTabStop(dialog);
    return dialog;
}

// Only a modal dialog can be ended; this just marks it, and RunModal's loop notices the mark,
// destroys the window and returns the result.
bool SimDialogs::EndDialog(Window dialog, platform::DialogResult result) {
    SimWindow* window = Get(dialog);
    if (window == nullptr || !window->modal) return false;
    window->ended = true;
    window->result = result;
    return true;
}

// Unlinks the window from its parent, clears the focus if it was anywhere in the tree, sends
// OnDestroyMessage to every window that has events, then erases the whole tree.
bool SimDialogs::DestroyWindow(Window window) {
    SimWindow* target = Get(window);
    if (target == nullptr) return false;
    if (SimWindow* parent = Get(target->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    const std::vector<Window> tree = Tree(window);
    if (std::find(tree.begin(), tree.end(), focus_) != tree.end()) focus_ = 0;
    // WM_NCDESTROY reaches the children before their parent.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (SimWindow* gone = Get(*it); gone != nullptr && gone->events != nullptr) gone->events->OnDestroyMessage();
    }
    for (Window handle : tree) windows_.erase(handle);
    return true;
}

// Searches only the dialog's direct children, so a control inside a child dialog is not found
// through its parent; the first match in z-order wins.
Window SimDialogs::GetItem(Window dialog, int id) {
    const SimWindow* window = Get(dialog);
    if (window == nullptr) return 0;
    for (Window child : window->children) {
        if (Get(child)->controlId == id) return child;
    }
    return 0;
}

std::string SimDialogs::GetText(Window window) {
    const SimWindow* found = Get(window);
    return found == nullptr ? std::string() : found->text;
}

bool SimDialogs::SetText(Window window, const std::string& text) {
    SimWindow* found = Get(window);
    if (found == nullptr) return false;
    found->text = text;
    return true;
}

// Hiding the window that has the focus (or holds it) gives the focus to
// the top-level dialog, which passes it on to its first tab stop.
bool SimDialogs::Show(Window window, bool show) {
    SimWindow* found = Get(window);
    if (found == nullptr) return false;
    // Returns the earlier visibility, as ShowWindow does, not whether the call succeeded.
    const bool wasVisible = (found->style & RES_WS_VISIBLE) != 0;
    found->style = show ? (found->style | RES_WS_VISIBLE) : (found->style & ~std::uint32_t{RES_WS_VISIBLE});
    // Only child windows pass the focus on, and only when the focus is this window or inside it;
    // the new focus may be 0 when the dialog has no usable tab stop.
    if (!show && found->parent != 0 && focus_ != 0 && InTree(window, focus_)) {
        focus_ = FirstTabStop(TopLevel(window));
    }
    return wasVisible;
}

Window SimDialogs::GetNextSibling(Window window) {
    const SimWindow* at = Get(window);
    const SimWindow* parent = at == nullptr ? nullptr : Get(at->parent);
    if (parent == nullptr) return 0;
    const auto it = std::find(parent->children.begin(), parent->children.end(), window);
    // The next window in the parent's z-order; 0 for the last child, a top-level window, or an
    // unknown one.
    return it == parent->children.end() || std::next(it) == parent->children.end() ? 0 : *std::next(it);
}

std::uint32_t SimDialogs::GetStyle(Window window) {
    const SimWindow* found = Get(window);
    return found == nullptr ? 0 : found->style;
}

bool SimDialogs::IsRadioButton(Window window) {
    const SimWindow* found = Get(window);
    return found != nullptr && IsButton(*found) && (found->style & kButtonKindMask) == kRadioButton;
}

// A window is visible only when it and every ancestor carry WS_VISIBLE.
bool SimDialogs::IsVisible(Window window) {
    const SimWindow* at = Get(window);
    if (at == nullptr) return false;
    for (; at != nullptr; at = Get(at->parent)) {
        if ((at->style & RES_WS_VISIBLE) == 0) return false;
    }
    return true;
}

bool SimDialogs::Enable(Window window, bool enable) {
    SimWindow* found = Get(window);
    if (found == nullptr) return false;
    // Returns whether the window was disabled before, so a caller can tell what to restore.
    const bool wasDisabled = (found->style & RES_WS_DISABLED) != 0;
    found->style = enable ? (found->style & ~std::uint32_t{RES_WS_DISABLED}) : (found->style | RES_WS_DISABLED);
    // A disabled window cannot keep the focus.
    if (!enable && focus_ == window) focus_ = 0;
    return wasDisabled;
}

bool SimDialogs::IsEnabled(Window window) {
    const SimWindow* found = Get(window);
    return found != nullptr && (found->style & RES_WS_DISABLED) == 0;
}

int SimDialogs::GetCheck(Window button) {
    const SimWindow* found = Get(button);
    // Non-buttons and unknown windows read as unchecked (0).
    return found != nullptr && IsButton(*found) ? found->check : 0;
}

void SimDialogs::SetCheck(Window button, int state) {
    SimWindow* found = Get(button);
    if (found != nullptr && IsButton(*found)) found->check = state;
}

Window SimDialogs::SetFocus(Window window) {
    const Window previous = focus_;
    // Clearing the focus with 0 is allowed; an unknown window leaves the focus alone and returns
    // 0.
    if (window != 0 && Get(window) == nullptr) return 0;
    focus_ = window;
    return previous;
}

// Moving the focus with the keyboard makes a push button that takes it the
// default one, and Enter presses it; once the focus is on anything else, the
// template's default button is the default again. (A click or SetFocus
// moves the focus without changing the default.)
void SimDialogs::UpdateDefaultButton(Window focused) {
    // Example: focus on push button 2 makes it the only default push button in the top-level tree;
    // focus on an edit box gives the default back to the template's default button.
    const SimWindow* target = Get(focused);
    if (target == nullptr) return;
    const bool focusOnPushButton = IsPushButton(*target);
    for (Window handle : Tree(TopLevel(focused))) {
        SimWindow& window = *Get(handle);
        if (!IsPushButton(window)) continue;
        const bool isDefault = focusOnPushButton ? handle == focused : window.defaultInTemplate;
        window.style = (window.style & ~kButtonKindMask) | (isDefault ? RES_BS_DEFPUSHBUTTON : RES_BS_PUSHBUTTON);
    }
}

Window SimDialogs::DefaultButtonWindow(Window dialog) const {
    for (Window handle : Tree(dialog)) {
        const SimWindow& window = *Get(handle);
        if (IsButton(window) && (window.style & kButtonKindMask) == RES_BS_DEFPUSHBUTTON) return handle;
    }
    return 0;
}

// Enter presses, in order: a focused push button that is the default; else the first default
// button in tree order, or 0 if it is disabled; else IDOK when the dialog has no default button at
// all.
int SimDialogs::DefaultButton(Window dialog) const {
    const SimWindow* focused = Get(focus_);
    if (focused != nullptr && InTree(dialog, focus_) && IsPushButton(*focused) &&
        (focused->style & kButtonKindMask) == RES_BS_DEFPUSHBUTTON) {
        return focused->controlId;
    }
    const Window button = DefaultButtonWindow(dialog);
    if (button == 0) return Get(dialog) != nullptr ? platform::cmd::Ok : 0;
    const SimWindow& window = *Get(button);
    return (window.style & RES_WS_DISABLED) == 0 ? window.controlId : 0;
}

// Control rectangles are kept relative to the parent's client area; the parent's client origin
// turns them into screen coordinates, while top-level rectangles are already in screen
// coordinates.
platform::Rect SimDialogs::GetWindowRect(Window window) {
    const SimWindow* found = Get(window);
    if (found == nullptr) return {};
    const platform::Point origin = found->parent != 0 ? ClientOrigin(found->parent) : platform::Point{};
    const platform::Rect& rect = found->rect;
    return {rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

platform::Point SimDialogs::ClientOrigin(Window window) const {
    const SimWindow* found = Get(window);
    if (found == nullptr) return {};
    // Adds up the client origins of all ancestors, each shifted in by the border and caption when
    // that window has a caption.
    const platform::Point parentOrigin = found->parent != 0 ? ClientOrigin(found->parent) : platform::Point{};
    const int left = HasCaption(*found) ? kBorder : 0;
    const int top = HasCaption(*found) ? kBorder + kCaption : 0;
    return {parentOrigin.x + found->rect.left + left, parentOrigin.y + found->rect.top + top};
}

platform::Point SimDialogs::ScreenToClient(Window window, platform::Point point) {
    const platform::Point origin = ClientOrigin(window);
    return {point.x - origin.x, point.y - origin.y};
}

bool SimDialogs::SetWindowPos(Window window, int x, int y, int width, int height, std::uint32_t flags) {
    SimWindow* found = Get(window);
    if (found == nullptr) return false;
    platform::Rect& rect = found->rect;
    // The size is applied first and the move keeps that size: x=10, y=20, width=100, height=50
    // give {10, 20, 110, 70}.
    if ((flags & platform::swp::NoSize) == 0) {
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    if ((flags & platform::swp::NoMove) == 0) {
        rect = {x, y, x + rect.Width(), y + rect.Height()};
    }
    // Without NoZOrder the window goes to the front of its siblings, which also makes it first for
    // Tab and for tree walks.
    if ((flags & platform::swp::NoZOrder) == 0) {
        if (SimWindow* parent = Get(found->parent)) {
            auto& siblings = parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
            siblings.insert(siblings.begin(), window);
        }
    }
    if ((flags & platform::swp::ShowWindow) != 0) found->style |= RES_WS_VISIBLE;
    if ((flags & platform::swp::HideWindow) != 0) found->style &= ~std::uint32_t{RES_WS_VISIBLE};
    return true;
}

bool SimDialogs::UpdateWindow(Window window) {
    SimWindow* found = Get(window);
    if (found == nullptr) return false;
    // Counts the requested repaints so tests can check how often a window was painted.
    ++found->paints;
    return true;
}

void SimDialogs::SetEditSelection(Window edit, int start, int end) {
    SimWindow* found = Get(edit);
    if (found == nullptr || !IsEdit(*found)) return;
    found->selectionStart = start;
    found->selectionEnd = end;
}

void SimDialogs::DiscardInput() {
    // Drops only the typed-ahead steps at the front of the script and stops at the first one that
    // is not, counting each dropped step.
    while (!script_.empty() && script_.front().typedAhead) {
        script_.pop_front();
        ++discardedInputs_;
    }
}

// --- The user's steps in a dialog --------------------------------------------

Window SimDialogs::ActiveDialog() const { return modalStack_.empty() ? 0 : modalStack_.back(); }

Window SimDialogs::FindDialog(int templateId) const {
    // Handles only grow, so walking from the highest handle down finds the newest window made from
    // that template, whether it is active or not.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (it->second.templateId == templateId) return it->first;
    }
    return 0;
}

Window SimDialogs::FindControl(int templateId, int id) const {
    const SimWindow* dialog = Get(FindDialog(templateId));
    if (dialog == nullptr) return 0;
    for (Window child : dialog->children) {
        if (Get(child)->controlId == id) return child;
    }
    return 0;
}

int SimDialogs::ShownChildTemplate(Window dialog) const {
    const SimWindow* window = Get(dialog);
    if (window == nullptr) return 0;
    for (Window child : window->children) {
        const SimWindow& page = *Get(child);
        // The first visible child dialog in z-order, as when one page of several is showing; 0
        // when none is.
        if (page.templateId != 0 && (page.style & RES_WS_VISIBLE) != 0) return page.templateId;
    }
    return 0;
}

void SimDialogs::SendCommand(Window dialog, int id, int code) {
    const SimWindow* window = Get(dialog);
    if (window != nullptr && window->events != nullptr) window->events->OnCommandMessage(id, code);
}

Window SimDialogs::FindButton(const Step& step) {
    // ClickIn looks in the newest dialog of its template; Click looks in the active modal dialog,
    // child pages included, but never matches a child dialog window itself.
    const Window root = step.action == Action::ClickIn ? FindDialog(step.templateId) : ActiveDialog();
    std::vector<Window> candidates;
    for (Window handle : Tree(root)) {
        const SimWindow& window = *Get(handle);
        if (window.templateId == 0 && window.controlId == step.id && IsButton(window)) candidates.push_back(handle);
    }
    // Several buttons can share an id across pages; visibility then decides, and anything other
    // than exactly one match gives 0.
    if (candidates.size() > 1) {
        std::erase_if(candidates, [this](Window handle) { return !IsVisible(handle); });
    }
    return candidates.size() == 1 ? candidates.front() : 0;
}

void SimDialogs::ClickButton(Window button) {
    SimWindow& window = *Get(button);
    const std::uint32_t kind = window.style & kButtonKindMask;
    // An automatic check box flips between 0 and 1; any other nonzero state, such as 2, goes to 0.
    if (kind == kCheckBox) window.check = window.check == 0 ? 1 : 0;
    if (kind == kRadioButton) {
        for (Window member : RadioGroup(button)) Get(member)->check = 0;
        window.check = 1;
    }
    // The click focuses the button without changing the default button, and BN_CLICKED goes to the
    // button's direct parent, which for a page control is the page's events.
    SetFocus(button);
    SendCommand(window.parent, window.controlId, platform::cmd::BnClicked);
}

// A control takes the user's input when it and every parent are visible
// and enabled.
bool SimDialogs::TakesInput(Window control) {
    // Any disabled window from the control up through its ancestors blocks input before visibility
    // is even checked.
    for (const SimWindow* at = Get(control); at != nullptr; at = Get(at->parent)) {
        if ((at->style & RES_WS_DISABLED) != 0) return false;
    }
    return IsVisible(control);
}

void SimDialogs::ClickStep(const Step& step) {
    const Window button = FindButton(step);
    if (button == 0) return Fail(Describe(step) + ": no single button with that id in the active dialog");
    if ((Get(button)->style & kButtonKindMask) == kGroupBox) return Fail(Describe(step) + ": a group box");
    if (!TakesInput(button)) return Fail(Describe(step) + ": the button is hidden or disabled");
    ClickButton(button);
}

// Focus moves as Tab moves it; typing focuses an edit box and replaces its
// text.
void SimDialogs::FocusOrTypeStep(const Step& step) {
    Window control = 0;
    for (Window handle : Tree(ActiveDialog())) {
        const SimWindow& window = *Get(handle);
        // The loop keeps the last match in tree order, and only among controls that take input.
        if (window.templateId == 0 && window.controlId == step.id && TakesInput(handle)) control = handle;
    }
    if (control == 0) return Fail(Describe(step) + ": no visible, enabled control with that id");
    SimWindow& window = *Get(control);
    if (step.action == Action::Focus) {
        SetFocus(control);
        return UpdateDefaultButton(control);
    }
    // A read-only edit box, or any control that is not an edit box, refuses typing; typing
    // replaces the whole text and sends EN_CHANGE once.
    if (!IsEdit(window) || (window.style & RES_ES_READONLY) != 0) {
        return Fail(Describe(step) + ": not an edit box that takes typing");
    }
    SetFocus(control);
    window.text = step.text;
    SendCommand(window.parent, window.controlId, platform::cmd::EnChange);
}

void SimDialogs::RunDialogStep(const Step& step) {
    const Window active = ActiveDialog();
    switch (step.action) {
    case Action::Click:
    case Action::ClickIn:
        return ClickStep(step);
    case Action::Type:
    case Action::Focus:
        return FocusOrTypeStep(step);
    case Action::Enter:
        // When no button can be pressed (id 0, such as a disabled default button), Enter does
        // nothing.
        if (const int id = DefaultButton(active); id != 0) SendCommand(active, id, platform::cmd::BnClicked);
        return;
    case Action::CloseBox:
        // Without WS_SYSMENU there is no close box to press; with one, the close box acts exactly
        // like Escape.
        if ((Get(active)->style & RES_WS_SYSMENU) == 0) return Fail(Describe(step) + ": the dialog has no close box");
        [[fallthrough]];
    case Action::Escape:
        // Escape sends IDCANCEL as a click whether or not the dialog has a Cancel button.
        return SendCommand(active, platform::cmd::Cancel, platform::cmd::BnClicked);
    case Action::Then:
        return step.check();
    default:
        return Fail(Describe(step) + ": a dialog is waiting, not a message box or the folder browser");
    }
}

// --- Message boxes -----------------------------------------------------------

// A modal window disables its owner while it shows, and enables it again
// when it goes if the owner was enabled before.
SimDialogs::DisabledOwner::DisabledOwner(SimDialogs& dialogs, Window owner)
    : dialogs_(dialogs), owner_(owner), wasEnabled_(owner != 0 && dialogs.IsEnabled(owner)) {
    // wasEnabled_ is false for no owner or an owner that is already disabled, so nested modal
    // windows leave the enabling to the outermost one.
    if (wasEnabled_) dialogs_.Enable(owner_, false);
}

SimDialogs::DisabledOwner::~DisabledOwner() {
    if (wasEnabled_) dialogs_.Enable(owner_, true);
}

int SimDialogs::MessageBox(Window owner, const std::string& text, const std::string& title, std::uint32_t flags) {
    SimMessageBox box;
    box.owner = TopLevel(owner);
    // The answer starts as the default button for these flags and stays so when the script fails
    // or runs out.
    box.ownerTemplate = box.owner != 0 ? Get(box.owner)->templateId : 0;
    box.text = text;
    box.title = title;
    box.flags = flags;
    box.answer = SimUi::DefaultButton(flags);
    const std::string waiting = "the message box \"" + text + "\"";
    const DisabledOwner disabled(*this, box.owner);
    // The box being answered is set for the loop's lifetime and the outer one is put back
    // afterwards, so boxes opened from a check's code unwind in order.
    const SimMessageBox* const outer = std::exchange(waitingBox_, &box);
    while (!failed_) {
        auto step = NextStep(waiting.c_str());
        if (!step) break;
        // A Then step runs its check and the box keeps waiting; the first step of any other kind
        // ends the wait, well formed or not.
        if (step->action == Action::Then) {
            step->check();
            continue;
        }
        const auto& buttons = SimUi::Buttons(flags);
        if (step->action != Action::Answer) {
            Fail(Describe(*step) + ": " + waiting + " is waiting for an answer");
        } else if (std::find(buttons.begin(), buttons.end(), step->id) == buttons.end()) {
            Fail(Describe(*step) + ": " + waiting + " has no such button");
        } else {
            box.answer = step->id;
        }
        break;
    }
    waitingBox_ = outer;
    // Every box is recorded after it is answered, so boxes_ lists inner boxes before the box that
    // contains them.
    boxes_.push_back(box);
    return box.answer;
}

// --- The folder browser ------------------------------------------------------

bool SimDialogs::IsFolder(const std::string& path) {
    const auto attributes = files_.GetFileAttributes(path);
    return attributes.has_value() && (*attributes & kDirectoryAttribute) != 0;
}

// Item lists are numbered upward from nextItemList_; an empty path stands for a selection that is
// no folder.
platform::ItemList SimDialogs::NewItemList(std::optional<std::string> path) {
    const platform::ItemList items = nextItemList_++;
    items_.emplace(items, std::move(path));
    return items;
}

platform::ItemList SimDialogs::BrowseForFolder(const platform::BrowseInfo& info) {
    // The call is recorded before the failure check, so even a browse refused after an earlier
    // failure appears in browses_.
    browses_.push_back({info.owner, info.title, info.flags, {}, {}, {}, std::nullopt,
                        shell_ != nullptr && shell_->ComInitialised()});
    const std::size_t index = browses_.size() - 1;
    if (failed_) return 0;
    SimWindow window;
    window.owner = TopLevel(info.owner);
    window.className = "#32770";
    window.text = "Browse For Folder";
    window.style = RES_WS_POPUP | RES_WS_CAPTION | RES_WS_SYSMENU | RES_WS_VISIBLE;
    const DisabledOwner disabled(*this, window.owner);
    Browser browser;
    browser.info = &info;
    browser.selection = desktop_;
    browser.window = NewWindow(std::move(window));
    // browser_ points at this call's local Browser while it runs, so SetBrowserSelection from the
    // callback can reach it, and it is cleared before the function returns.
    browser_ = &browser;
    if (info.callback) info.callback(browser.window, platform::bffm::Initialized, {});
    // Recorded after the Initialized callback, so a selection the callback makes there counts as
    // the initial one.
    browses_[index].initialSelection = browser.selection.value_or("");
    platform::ItemList result = 0;
    while (!failed_) {
        auto step = NextStep("the folder browser");
        if (!step) break;
        // A copy of the record is worked on and written back, since a callback that starts another
        // browse grows browses_ and can move its elements.
        SimBrowse record = browses_[index];
        const bool closed = RunBrowserStep(*step, info, browser, record, result);
        browses_[index] = std::move(record);
        if (closed) break;
    }
    browser_ = nullptr;
    DestroyWindow(browser.window);
    // The chosen path is recorded only when OK gave an item list; a non-folder choice is recorded
    // as empty.
    if (result != 0) browses_[index].chosen = items_[result].value_or("");
    return result;
}

bool SimDialogs::RunBrowserStep(const Step& step, const platform::BrowseInfo& info, Browser& browser,
                                SimBrowse& record, platform::ItemList& result) {
    switch (step.action) {
    case Action::Then:
        step.check();
        return false;
    case Action::BrowseSelect:
        // Selecting a missing folder is recorded as a failure but still selects it; the loop then
        // stops at its next round.
        if (!IsFolder(step.text)) Fail(Describe(step) + ": no such folder to select");
        SelectInBrowser(browser, FolderName(step.text), false);
        return false;
    case Action::BrowseSelectNonFolder:
        SelectInBrowser(browser, std::nullopt, true);
        return false;
    case Action::BrowseType:
        browser.typed = step.text;
        return false;
    case Action::BrowseMakeFolder: {
        // Making a folder needs a selected folder to make it in; without one the browser fails and
        // closes.
        if (!browser.selection) {
            Fail(Describe(step) + ": no folder is selected to make one in");
            return true;
        }
        // The new folder is made inside the selection and then becomes the selection itself.
        const std::string folder = JoinPath(*browser.selection, step.text);
        if (!files_.CreateDirectory(folder)) Fail(Describe(step) + ": the folder cannot be made");
        record.foldersMade.push_back(folder);
        SelectInBrowser(browser, folder, false);
        return false;
    }
    case Action::BrowseCancel:
        return true;
    case Action::BrowseOk:
        return PressBrowserOk(info, browser, record, result);
    default:
        Fail(Describe(step) + ": the folder browser is waiting");
        return true;
    }
}

// OK takes a typed name first: a folder (a full path, or a name inside the
// selection) is chosen; anything else goes to the callback as a failed
// validation, which keeps the browser open when it returns nonzero.
// Without typing, OK takes the selection; with BIF_RETURNONLYFSDIRS it is
// disabled while the selection is no folder at all (the desktop).
bool SimDialogs::PressBrowserOk(const platform::BrowseInfo& info, Browser& browser, SimBrowse& record,
                                platform::ItemList& result) {
    // A relative typed name is joined to the selection: selection "C:\Data" and typed "Out" give
    // "C:\Data\Out".
    if (!browser.typed.empty()) {
        const std::string candidate =
            IsAbsolutePath(browser.typed) ? browser.typed : JoinPath(browser.selection.value_or(""), browser.typed);
        if (IsFolder(candidate)) {
            result = NewItemList(FolderName(candidate));
            return true;
        }
        // Without BIF_VALIDATE, a typed name that is no folder is ignored and OK falls through to
        // the selection.
        if ((info.flags & platform::bif::Validate) != 0) {
            record.validateFailures.push_back(browser.typed);
            const int keepOpen = info.callback ? info.callback(browser.window, platform::bffm::ValidateFailed,
                                                               browser.typed)
                                               : 0;
            // The callback returning nonzero keeps the browser open; returning 0 closes it with no
            // result, as if cancelled.
            return keepOpen == 0;
        }
    }
    if (!browser.selection && !browser.nonFolderItem && (info.flags & platform::bif::ReturnOnlyFsDirs) != 0) {
        Fail("BrowseOk: OK is disabled while no folder is selected");
        return true;
    }
    // The selection may be empty here (the desktop, or a non-folder item when BIF_RETURNONLYFSDIRS
    // is off), and the item list then holds no path.
    result = NewItemList(browser.selection);
    return true;
}

// A new selection is told to the callback with BFFM_SELCHANGED.
void SimDialogs::SelectInBrowser(Browser& browser, std::optional<std::string> folder, bool nonFolderItem) {
    browser.selection = std::move(folder);
    browser.nonFolderItem = nonFolderItem;
    if (browser.info->callback) {
        // A non-folder selection reaches the callback as an empty string.
        browser.info->callback(browser.window, platform::bffm::SelChanged, browser.selection.value_or(""));
    }
}

bool SimDialogs::SetBrowserSelection(Window browser, const std::string& path) {
    // Only the browser that is open now can be changed, and only to an existing folder; anything
    // else returns false and changes nothing.
    if (browser_ == nullptr || browser_->window != browser || !IsFolder(path)) return false;
    SelectInBrowser(*browser_, FolderName(path), false);
    return true;
}

std::optional<std::string> SimDialogs::PathFromItemList(platform::ItemList items) {
    const auto found = items_.find(items);
    // No path is returned for an unknown item list, one with no folder, or one whose path does not
    // fit a path buffer.
    if (found == items_.end() || !found->second || !platform::FitsInPathBuffer(found->second->size())) return std::nullopt;
    return found->second;
}

// True only when the item list existed, so freeing it twice gives false the second time.
bool SimDialogs::FreeItemList(platform::ItemList items) { return items_.erase(items) == 1; }

// --- Dump --------------------------------------------------------------------

std::string SimDialogs::Dump() const {
    std::string out = "windows:\n";
    for (const auto& [handle, window] : windows_) {
        // Only top-level windows start a tree; each of their descendants is then printed indented
        // by two spaces per level.
        if (window.parent != 0) continue;
        for (Window inTree : Tree(handle)) {
            const SimWindow& at = *Get(inTree);
            int depth = 0;
            for (const SimWindow* up = Get(at.parent); up != nullptr; up = Get(up->parent)) ++depth;
            char line[160];
            // The fixed buffer cuts off overlong class names, and the text after it is limited to
            // 60 characters.
            std::snprintf(line, sizeof line, "%*s%s %d %s%s%s%s check=%d ", depth * 2, "",
                          at.templateId != 0 ? "dialog" : at.className.c_str(),
                          at.templateId != 0 ? at.templateId : at.controlId,
                          (at.style & RES_WS_VISIBLE) != 0 ? "visible" : "hidden",
                          (at.style & RES_WS_DISABLED) != 0 ? " disabled" : "", inTree == focus_ ? " focused" : "",
                          at.modal ? " modal" : "", at.check);
            out += line + ("\"" + at.text.substr(0, 60) + "\"\n");
        }
    }
    // The steps still waiting are listed last, in the order they would run.
    out += "steps left: " + std::to_string(script_.size());
    for (const auto& step : script_) out += "\n  " + Describe(step);
    return out;
}

}  // namespace sim
