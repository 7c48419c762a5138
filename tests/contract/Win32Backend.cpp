// The contract tests' backend on the real Windows: a scratch folder in the
// temporary folder and a scratch key under HKEY_CURRENT_USER for each test,
// both removed again when the test ends. A child is contract_tests.exe
// started again with "--child"; it tells that it waits by writing
// "ready-<id>" into the scratch folder, and writes each message its windows
// receive as a line of "messages-<id>".
#include "platform/win32/WinApi.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/SystemLibraries.h"
#include "platform/win32/Win32System.h"
#include "tests/contract/Contract.h"
#include "tests/fixtures/KeyLink/CurrentUserKeyLink.h"

namespace contract {

namespace {

std::string TempFolder() {
    char buffer[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(MAX_PATH, buffer);
    std::string folder(buffer, length);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// Removes a folder and everything in it, clearing attributes on the way.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

constexpr DWORD kChildReadyLimit = 10000;     // ms for a child to reach its wait
constexpr DWORD kChildLifetime = 60000;       // ms a waiting child lives at most
constexpr DWORD kMessageLimit = 5000;         // ms for posted messages to arrive
constexpr const char* kChildClass = "ContractChildWindow";

std::string ReadyFile(const std::string& scratch, DWORD id) { return scratch + "\\ready-" + std::to_string(id); }
std::string MessagesFile(const std::string& scratch, DWORD id) {
    return scratch + "\\messages-" + std::to_string(id);
}

void AppendLine(const std::string& path, const std::string& line) {
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

std::string ExitHandlerFile(const std::string& scratch, DWORD id) {
    return scratch + "\\atexit-" + std::to_string(id);
}

// The file the child's exit handler writes.
std::string g_exitHandlerFile;

void WriteExitHandlerFile() { AppendLine(g_exitHandlerFile, "ran"); }

std::vector<ReceivedMessage> ReadMessages(const std::string& path) {
    std::vector<ReceivedMessage> messages;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return messages;
    unsigned long message = 0;
    unsigned long wParam = 0;
    long lParam = 0;
    while (std::fscanf(file, "%lu %lu %ld", &message, &wParam, &lParam) == 3)
        messages.push_back({static_cast<std::uint32_t>(message), wParam, lParam});
    std::fclose(file);
    return messages;
}

// The child's windows: hidden, of a class that does what DefWindowProcA does.
class Win32ChildTools final : public ChildTools {
public:
    explicit Win32ChildTools(std::string scratch) : scratch_(std::move(scratch)) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kChildClass;
        RegisterClassA(&windowClass);
    }

    platform::WindowHandle CreateWindow(const std::string& title, std::uint32_t exStyle,
                                        platform::WindowHandle owner) override {
        HWND window = CreateWindowExA(exStyle, kChildClass, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                      reinterpret_cast<HWND>(owner.Value()), nullptr, GetModuleHandleA(nullptr),
                                      nullptr);
        return platform::WindowHandle{reinterpret_cast<std::uintptr_t>(window)};
    }

    // Reports ready, then records what is posted to its windows (the close
    // request and application messages, which it does not act on) until it
    // is ended, or ends by itself after a minute.
protected:
    void Wait() override {
        const DWORD self = GetCurrentProcessId();
        AppendLine(ReadyFile(scratch_, self), "ready");
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kChildLifetime) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd != nullptr && (msg.message == WM_CLOSE || msg.message >= WM_USER)) {
                    AppendLine(MessagesFile(scratch_, self), std::to_string(msg.message) + " " +
                                                                 std::to_string(msg.wParam) + " " +
                                                                 std::to_string(msg.lParam));
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        ExitProcess(99);
    }

private:
    std::string scratch_;
};

DWORD WINAPI RunBody(LPVOID body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}

bool RunningOn64BitWindows() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND hwnd) {
    char text[1024] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

// The first visible descendant of `dialog` with this id (and class), or NULL.
HWND FindDescendant(HWND dialog, int id, const char* className) {
    std::vector<HWND> all;
    EnumChildWindows(dialog, CollectWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND child : all) {
        if ((id == 0 || GetDlgCtrlID(child) == id) && lstrcmpiA(ClassOf(child).c_str(), className) == 0 &&
            IsWindowVisible(child)) {
            return child;
        }
    }
    return nullptr;
}

// The user as input to the real dialog manager. A timer of this thread
// fires inside every modal loop (the dialog's, a message box's, the
// browser's); each tick takes the next step once its window is there, and
// posts the input for it. A step that waits too long, or dialogs that wait
// on a script that has run out, fail the test and are ended, so that
// nothing hangs.
class Win32User final : public User {
public:
    Win32User() {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, kTickMs, &Win32User::Tick);
    }
    ~Win32User() override {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

    void Click(int id) override { steps_.push_back({Kind::Click, id, {}, {}}); }
    void Type(int id, const std::string& text) override { steps_.push_back({Kind::Type, id, text, {}}); }
    void PressEnter() override { steps_.push_back({Kind::Key, VK_RETURN, {}, {}}); }
    void PressEscape() override { steps_.push_back({Kind::Key, VK_ESCAPE, {}, {}}); }
    void PressCloseBox() override { steps_.push_back({Kind::CloseBox, 0, {}, {}}); }
    void Answer(int button) override { steps_.push_back({Kind::Answer, button, {}, {}}); }
    void Then(std::function<void()> check) override { steps_.push_back({Kind::Then, 0, {}, std::move(check)}); }
    void PressEnterWhileBusy() override {
        const auto dialogs = Dialogs();
        if (!dialogs.empty()) PostKey(dialogs.front(), VK_RETURN);
    }
    void BrowseType(const std::string& text) override { steps_.push_back({Kind::BrowseType, 0, text, {}}); }
    void BrowseMakeFolder() override { steps_.push_back({Kind::BrowseButton, kMakeNewFolderButton, {}, {}}); }
    void BrowseOk() override { steps_.push_back({Kind::BrowseButton, IDOK, {}, {}}); }
    void BrowseCancel() override { steps_.push_back({Kind::BrowseButton, IDCANCEL, {}, {}}); }
    std::vector<AnsweredBox> Boxes() override { return boxes_; }
    std::size_t StepsLeft() override { return steps_.size(); }

private:
    enum class Kind { Click, Type, Key, CloseBox, Answer, Then, BrowseType, BrowseButton };
    struct Step {
        Kind kind;
        int id;
        std::string text;
        std::function<void()> check;
    };
    static constexpr UINT kTickMs = 30;
    // The id of the browser's "Make New Folder" button (new dialog style).
    static constexpr int kMakeNewFolderButton = 0x3746;
    static constexpr int kPatienceTicks = 100;  // 3 seconds

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_ != nullptr && !current_->inTick_) {
            current_->inTick_ = true;
            current_->OnTick();
            current_->inTick_ = false;
        }
    }

    // The dialogs of this thread that take input, topmost first: the active
    // one is the first.
    static std::vector<HWND> Dialogs() {
        std::vector<HWND> all;
        std::vector<HWND> dialogs;
        EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&all));
        for (HWND hwnd : all) {
            if (ClassOf(hwnd) == "#32770" && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) dialogs.push_back(hwnd);
        }
        return dialogs;
    }
    static bool IsMessageBox(HWND hwnd) { return FindDescendant(hwnd, 0xFFFF, "Static") != nullptr; }
    static bool IsBrowser(HWND hwnd) { return FindDescendant(hwnd, 0, "SysTreeView32") != nullptr; }

    // A key goes to the focus when it lies in the dialog, else to the dialog.
    static bool PostKey(HWND active, WPARAM key) {
        HWND focus = GetFocus();
        HWND target = focus != nullptr && (focus == active || IsChild(active, focus)) ? focus : active;
        return PostMessageA(target, WM_KEYDOWN, key, 1) != 0;
    }

    void OnTick() {
        const auto dialogs = Dialogs();
        HWND active = dialogs.empty() ? nullptr : dialogs.front();
        if (steps_.empty()) {
            if (active != nullptr && ++waited_ > kPatienceTicks) GiveUp("the script ran out while a dialog waits");
            return;
        }
        if (TryStep(steps_.front(), active)) {
            steps_.pop_front();
            waited_ = 0;
        } else if (++waited_ > kPatienceTicks) {
            GiveUp("a step found no window to act on");
        }
    }

    void GiveUp(const char* why) {
        ReportFailure(__FILE__, __LINE__, std::string(why) + " (" + std::to_string(steps_.size()) + " steps left)");
        steps_.clear();
        for (HWND dialog : Dialogs()) EndDialog(dialog, -1);
        waited_ = 0;
    }

    bool TryStep(const Step& step, HWND active) {
        if (active == nullptr) return false;
        if (step.kind == Kind::Then) {
            step.check();
            return true;
        }
        const bool box = IsMessageBox(active);
        const bool browser = IsBrowser(active);
        switch (step.kind) {
        case Kind::Click: {
            HWND button = box || browser ? nullptr : FindDescendant(active, step.id, "Button");
            if (button == nullptr || !IsWindowEnabled(button)) return false;
            return PostMessageA(button, BM_CLICK, 0, 0) != 0;
        }
        case Kind::Type: {
            HWND edit = box || browser ? nullptr : FindDescendant(active, step.id, "Edit");
            if (edit == nullptr) return false;
            SetFocus(edit);
            return SetWindowTextA(edit, step.text.c_str()) != 0;
        }
        case Kind::Key:
            return PostKey(active, static_cast<WPARAM>(step.id));
        case Kind::CloseBox:
            return !box && !browser && PostMessageA(active, WM_SYSCOMMAND, SC_CLOSE, 0) != 0;
        case Kind::Answer: {
            if (!box) return false;
            HWND owner = GetWindow(active, GW_OWNER);
            boxes_.push_back({TextOf(GetDlgItem(active, 0xFFFF)), TextOf(active), reinterpret_cast<platform::Window>(owner),
                              step.id});
            return PostMessageA(active, WM_COMMAND, MAKEWPARAM(step.id, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(active, step.id))) != 0;
        }
        case Kind::BrowseType: {
            HWND edit = browser ? FindDescendant(active, 0, "Edit") : nullptr;
            return edit != nullptr && SetWindowTextA(edit, step.text.c_str()) != 0;
        }
        case Kind::BrowseButton:
            return browser && PostMessageA(active, WM_COMMAND, MAKEWPARAM(step.id, BN_CLICKED),
                                           reinterpret_cast<LPARAM>(GetDlgItem(active, step.id))) != 0;
        default:
            return false;
        }
    }

    static inline Win32User* current_ = nullptr;
    UINT_PTR timer_ = 0;
    bool inTick_ = false;
    int waited_ = 0;
    std::deque<Step> steps_;
    std::vector<AnsweredBox> boxes_;
};

// The current user's security identifier as text ("S-1-5-21-..."), which
// names the user's hive below \Registry\User; empty when it cannot be read.

class Win32Backend final : public Backend {
public:
    explicit Win32Backend(int number) {
        std::string base = TempFolder() + "\\contract";
        CreateDirectoryA(base.c_str(), nullptr);
        scratch_ = base + "\\t" + std::to_string(number);
        RemoveTree(scratch_);
        CreateDirectoryA(scratch_.c_str(), nullptr);
        key_ = "Software\\ContractTests\\t" + std::to_string(number);
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        HKEY key = nullptr;
        if (RegCreateKeyA(HKEY_CURRENT_USER, key_.c_str(), &key) == ERROR_SUCCESS) RegCloseKey(key);
    }
    ~Win32Backend() override {
        // A child that a failed test left waiting ends with its test. (No
        // handle is kept meanwhile: it would keep an ended child's id open.)
        for (DWORD id : children_) {
            HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
            if (child == nullptr) continue;
            TerminateProcess(child, 1);
            WaitForSingleObject(child, 5000);
            CloseHandle(child);
        }
        RemoveTree(scratch_);
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
    }

    platform::System& System() override { return system_.System(); }
    platform::FileLocks& Locks() override { return system_.locks; }
    std::string Scratch() override { return scratch_; }
    std::string ScratchKey() override { return key_; }

    // Wine runs a host program started by its path on drive Z: (the host's
    // root); its "ln -s" makes the link as another program of the user would.
    bool MakeFolderLink(const std::string& link, const std::string& target) override {
        using UnixName = char*(CDECL*)(LPCWSTR);
        auto unixName = reinterpret_cast<UnixName>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        if (unixName == nullptr) return false;
        const auto hostPath = [&](const std::string& path) {
            const std::wstring wide(path.begin(), path.end());
            char* name = unixName(wide.c_str());
            std::string host = name == nullptr ? std::string() : std::string(name);
            if (name != nullptr) HeapFree(GetProcessHeap(), 0, name);
            return host;
        };
        // Wine names only what exists: the link's host path is its folder's and its name.
        const std::size_t slash = link.rfind('\\');
        const std::string folder = hostPath(link.substr(0, slash));
        const std::string from = hostPath(target);
        if (slash == std::string::npos || folder.empty() || from.empty()) return false;
        std::string command = "Z:\\bin\\ln -sfn " + from + " " + folder + "/" + link.substr(slash + 1);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return false;
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // Wine does not always wait for a host program to end, nor bring
        // back its exit code: the link, once it is there, is what counts.
        for (int waited = 0; waited < 10000; waited += 20) {
            if (GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
            Sleep(20);
        }
        return false;
    }

    bool MakeKeyLink(const std::string& link, const std::string& target) override {
        return fixtures::MakeCurrentUserKeyLink(link, target);
    }
    bool Is64BitWindows() override { return RunningOn64BitWindows(); }
    void RunOnFreshThread(const std::function<void()>& body) override {
        HANDLE thread = CreateThread(nullptr, 0, RunBody, const_cast<std::function<void()>*>(&body), 0, nullptr);
        if (thread == nullptr) return ReportFailure(__FILE__, __LINE__, "CreateThread failed");
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }

    std::optional<platform::StartedProcess> StartChild(const std::string& role, const std::string& argument,
                                                       const std::string& currentFolder) override {
        auto& processes = system_.processes;
        std::string commandLine = "\"";
        commandLine.append(system_.env.ModuleFileName(MAX_PATH)).append("\" --child ").append(role);
        commandLine.append(" \"").append(scratch_).append("\" \"").append(argument).append("\"");
        auto started = processes.CreateProcess(commandLine, currentFolder);
        if (!started) return started;
        children_.push_back(started->id);
        const std::string ready = ReadyFile(scratch_, started->id);
        const DWORD start = GetTickCount();
        while (GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < kChildReadyLimit) {
            if (processes.WaitForProcess(started->process, 20) == platform::WaitResult::Signaled) break;
        }
        return started;
    }

    std::optional<bool> ExitHandlersRan(platform::ProcessId child) override {
        return GetFileAttributesA(ExitHandlerFile(scratch_, child).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::vector<ReceivedMessage> ChildMessages(platform::ProcessId child, std::size_t count) override {
        const DWORD start = GetTickCount();
        std::vector<ReceivedMessage> messages = ReadMessages(MessagesFile(scratch_, child));
        while (messages.size() < count && GetTickCount() - start < kMessageLimit) {
            Sleep(20);
            messages = ReadMessages(MessagesFile(scratch_, child));
        }
        return messages;
    }

    platform::Dialogs& Dialogs() override { return system_.dialogs; }
    contract::User& User() override { return user_; }

private:
    platform::win32::Win32System system_;
    std::vector<DWORD> children_;
    Win32User user_;
    std::string scratch_;
    std::string key_;
};

}  // namespace

std::unique_ptr<Backend> MakeBackend(int testNumber) {
    // The library search of the setup's own process.
    platform::win32::RestrictLibrarySearch();
    return std::make_unique<Win32Backend>(testNumber);
}
const char* BackendName() { return "win32"; }

int RunChild(int argc, char** argv) {
    if (argc < 5) return 2;
    ChildRole role = FindChildRole(argv[2]);
    if (role == nullptr) return 3;
    static platform::win32::Win32System system;
    g_exitHandlerFile = ExitHandlerFile(argv[3], GetCurrentProcessId());
    std::atexit(&WriteExitHandlerFile);
    Win32ChildTools tools(argv[3]);
    return role(system.System(), tools, argv[3], argv[4]);
}

}  // namespace contract
