// Wine prefixes for the end-to-end tests: templates, clones, commands with
// time limits, paths, files, registry and snapshots. See WineHarness.h.
#include "tests/e2e/WineHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "res/ResourceTables.h"

// The environment of the test program itself; WineEnvironment copies every entry from it except
// the ones it replaces.
extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Bump this when the way templates are made changes, so that templates of an
// older recipe are made again.
constexpr const char* kTemplateRecipe = "template recipe 2";

// What a GUI run may take beyond the driver's own limit for each step: Wine
// starting both programs, and the program ending after the last answer.
constexpr int kStartAndEndSeconds = 30;

// Base value of WINEDLLOVERRIDES, in Wine's "name,name=setting" form separated by semicolons;
// PreferNativeLibraries appends further entries after it, so a call with {"x"} yields this text
// followed by ";x=n,b".
constexpr const char* kDllOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";

// --- Small helpers -----------------------------------------------------------

std::string Lower(std::string text) {
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values; only ASCII letters change in the default locale.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// The size check comes first so that substr never asks for more characters than the text has;
// "HKLM\\A" starts with "hklm" but not with "HKLM\\A\\B".
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// Binary mode keeps "\r\n" as written, which the callers strip or compare themselves; a file that
// cannot be opened gives an empty string, not an error.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates in place, writing into the same inode; callers that may hold a hard link into a
// template remove the target first. Returns false when the open or the write failed.
bool WriteWhole(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

// The folder of the running test program (build/native), where the
// templates, the clones and the screenshots live.
const std::string& HarnessRoot() {
    // Computed once on first use; when /proc/self/exe cannot be read, the current working folder
    // is used instead.
    static const std::string root = [] {
        std::error_code error;
        fs::path self = fs::read_symlink("/proc/self/exe", error);
        return error ? fs::current_path().string() : self.parent_path().string();
    }();
    return root;
}

// Creates the folder on every call; create_directories without an error_code throws if it fails.
std::string HarnessDir(const char* name) {
    std::string dir = HarnessRoot() + "/" + name;
    fs::create_directories(dir);
    return dir;
}

// Splits on either separator, so "C:\\tools\\a.exe" and "/tmp/a.exe" both give "a.exe"; a name
// with no separator comes back whole.
std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- Child processes ---------------------------------------------------------

// A child process in a process group of its own, its output going to a file
// (not a pipe: wineserver outlives the command and would hold a pipe open).
struct Child {
    // -1 when fork failed; WaitChild and KillChild check for it before touching any process.
    pid_t pid = -1;
    // The file that receives the child's standard output and error; read back whole once the child
    // has ended or been killed.
    std::string log;
    std::string command;  // for the trace
    // Start time, used only for the elapsed seconds that Trace prints.
    Clock::time_point started;
};

// With E2E_TRACE set, every command and its time go to standard error.
void Trace(const Child& child, const std::optional<int>& code) {
    // Read once; setting E2E_TRACE after the first trace has no effect.
    static const bool enabled = std::getenv("E2E_TRACE") != nullptr;
    if (!enabled) return;
    double seconds = std::chrono::duration<double>(Clock::now() - child.started).count();
    // A nullopt code is printed as "time-out", so the trace tells a killed-on-deadline command
    // from one that exited.
    std::fprintf(stderr, "[e2e] %.2fs %s -> %s\n", seconds, child.command.c_str(),
                 code ? std::to_string(*code).c_str() : "time-out");
}

// Builds null-terminated argv and envp arrays that point into the caller's strings; fork gives the
// child its own copy of memory, so the pointers stay valid up to exec.
Child StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& workingDir, const std::string& log) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // O_CLOEXEC keeps these descriptors from leaking into later children; the copies dup2 makes on
    // 0, 1 and 2 do not carry the flag, so the executed program keeps them.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = fork();
    if (pid == 0) {
        // A group of its own lets KillChild signal wine and every process it starts with a single
        // kill on -pid.
        setpgid(0, 0);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // 126 for a working folder that cannot be entered and 127 for a program that cannot be
        // executed, the codes shells use for these cases.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    // The parent closes its copies so that only the child and its descendants hold the log open.
    if (out >= 0) close(out);
    if (in >= 0) close(in);
    std::string command;
    // The argv joined with single blanks, kept for the trace only.
    for (const auto& arg : argv) command += (command.empty() ? "" : " ") + arg;
    return {pid, log, command, Clock::now()};
}

// The exit code (128 + signal for a killed child), or nullopt when the
// deadline passes first.
std::optional<int> WaitChild(const Child& child, Clock::time_point deadline) {
    // A child that was never forked counts as one that could not be executed.
    if (child.pid < 0) return 127;
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll, repeated every 20 ms until the child ends or the deadline
        // passes.
        pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            // A child ended by a signal reports 128 plus the signal number, so SIGKILL (9) gives
            // 137.
            int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            Trace(child, code);
            return code;
        }
        // waitpid failing, for example on a child already reaped, also gives 127.
        if (done < 0) return 127;
        if (Clock::now() >= deadline) {
            Trace(child, std::nullopt);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void KillChild(const Child& child) {
    if (child.pid < 0) return;
    // The group signal reaches wine and its descendants; the direct kill still reaches the child
    // if it has not yet made its own group.
    kill(-child.pid, SIGKILL);
    kill(child.pid, SIGKILL);
    int status = 0;
    // The blocking wait reaps the child so no zombie stays behind.
    waitpid(child.pid, &status, 0);
}

Clock::time_point After(int seconds) { return Clock::now() + std::chrono::seconds(seconds); }

// Runs a helper command to its end within the limit; its output is returned.
// Used where no prefix object exists yet (template creation) and for the
// commands that end a prefix's processes.
struct Finished {
    std::optional<int> exitCode;
    std::string output;
};

// Runs with an empty working folder, so the child keeps the test program's own; the output is read
// back even after a time-out.
Finished RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
                  int timeoutSeconds) {
    Child child = StartChild(argv, env, "", log);
    auto code = WaitChild(child, After(timeoutSeconds));
    if (!code) KillChild(child);
    return {code, ReadWhole(log)};
}

// The environment of every Wine command: the test program's own, without the
// variables that choose Wine's prefix, display and home, plus ours.
std::vector<std::string> WineEnvironment(const std::string& prefix, Arch arch, const std::string& display,
                                         const std::string& moreOverrides = "") {
    // Matched as prefixes of "NAME=" entries; XDG_CONFIG_HOME and XDG_DATA_HOME are dropped and
    // not set again, and DISPLAY is set again only when a display is given.
    static const char* const kReplaced[] = {"WINEPREFIX=", "WINEARCH=", "WINEDEBUG=", "WINEDLLOVERRIDES=",
                                            "DISPLAY=",    "HOME=",     "XDG_CONFIG_HOME=", "XDG_DATA_HOME="};
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        bool replaced = std::any_of(std::begin(kReplaced), std::end(kReplaced),
                                    [&](const char* name) { return text.rfind(name, 0) == 0; });
        if (!replaced) env.push_back(text);
    }
    env.push_back("WINEPREFIX=" + prefix);
    env.push_back(std::string("WINEARCH=") + ArchName(arch));
    // "-all" silences Wine's debug channels, so the logs hold only the programs' own output.
    env.push_back("WINEDEBUG=-all");
    env.push_back(std::string("WINEDLLOVERRIDES=") + kDllOverrides + moreOverrides);
    // One home folder is shared by every prefix of every test program; UnlinkUserFolders keeps
    // clones from writing into it through wineboot's links.
    env.push_back("HOME=" + HarnessDir("wine-home"));
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    return env;
}

// "-k" kills the prefix's server and its processes, then "-w" waits until the server has gone, so
// the prefix's files are quiet when this returns.
void EndServer(const std::string& prefix, Arch arch, const std::string& log) {
    auto env = WineEnvironment(prefix, arch, "");
    RunToEnd({"wineserver", "-k"}, env, log, 30);
    RunToEnd({"wineserver", "-w"}, env, log, 30);
}

// --- The screen --------------------------------------------------------------

// One Xvfb for the whole test program. Xvfb chooses a free display itself
// (-displayfd), so test programs running in parallel do not collide; it dies
// with the test program (PR_SET_PDEATHSIG) even when that crashes.
class Xvfb {
public:
    // The function-local static starts Xvfb on the first call only; later calls return the same
    // display, and the destructor runs at program exit.
    static const std::string& Display() {
        static Xvfb server;
        return server.display_;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            // SIGTERM, then a blocking wait, so Xvfb has ended before the test program does.
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

private:
    Xvfb() {
        int fds[2];
        // With no pipe there is no way to learn the display, so display_ stays empty and
        // NeedsDisplay aborts.
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            // The kernel sends SIGTERM to Xvfb when the parent thread ends, covering crashes where
            // no destructor runs.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            // -displayfd makes Xvfb write its chosen display number and a newline into the pipe's
            // write end, which the child inherits without close-on-exec.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the write end closed in the parent, Xvfb dying early shows as end-of-file, and read
        // returns 0 and ends the loop.
        close(fds[1]);
        std::string number;
        pollfd wait = {fds[0], POLLIN, 0};
        auto deadline = After(20);
        // Polls in 200 ms slices for at most 20 seconds; a poll error ends the loop at once.
        while (Clock::now() < deadline && poll(&wait, 1, 200) >= 0) {
            if (!(wait.revents & (POLLIN | POLLHUP))) continue;
            char c = 0;
            // Reads one byte at a time up to the newline, so "99\n" becomes the display ":99".
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }

    pid_t pid_ = -1;
    std::string display_;
};

// --- Templates ---------------------------------------------------------------

// Holds an exclusive lock on a file for as long as it lives.
class FileLock {
public:
    // flock blocks until no other process holds the lock; closing the descriptor in the destructor
    // releases it. If the file cannot be opened, no lock is taken and the constructor still
    // returns.
    explicit FileLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        if (fd_ >= 0) close(fd_);
    }
    // Copying is forbidden because two copies would close the same descriptor.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// Run once per test program; the prefix path is not a real prefix since only the printed version,
// trailing newline included, is wanted.
std::string WineVersion() {
    static const std::string version =
        RunToEnd({"wine", "--version"}, WineEnvironment("/nonexistent", Arch::Win32, ""),
                 HarnessDir("wine-templates") + "/version.log", 30)
            .output;
    return version;
}

// The marker's content: a change in either the recipe text or Wine's version makes every existing
// template invalid.
std::string Recipe() { return std::string(kTemplateRecipe) + "\n" + WineVersion(); }

// The marker lives inside the template, so the rename in MakeTemplate moves it along with the
// files.
std::string MarkerOf(const std::string& templateDir) { return templateDir + "/.harness-template"; }

// A template is valid when it was made by this recipe with this Wine and no
// file in it has been written since: a clone that wrote into a file in place
// would have written through the hard link into the template as well.
bool TemplateIsValid(const std::string& templateDir) {
    std::error_code error;
    std::string marker = MarkerOf(templateDir);
    // An absent marker or one from another recipe or Wine version means the template must be made
    // again.
    if (!fs::exists(marker, error) || ReadWhole(marker) != Recipe()) return false;
    auto madeAt = fs::last_write_time(marker, error);
    if (error) return false;
    for (auto it = fs::recursive_directory_iterator(templateDir, error); !error && it != fs::end(it);
         it.increment(error)) {
        // Symlinks, folders and the marker itself are skipped; only regular files carry a time
        // worth checking.
        if (it->is_symlink(error) || !it->is_regular_file(error) || it->path() == marker) continue;
        // A file newer than the marker was written after the template was made, most likely
        // through a hard link from a clone.
        if (fs::last_write_time(it->path(), error) > madeAt) return false;
    }
    // An error while walking the tree also counts as invalid, so a half-readable template is
    // rebuilt.
    return !error;
}

// wineboot links the user folders (Desktop, Documents, ...) to HOME; a link
// would be shared by every clone, so each becomes a folder of its own.
void UnlinkUserFolders(const std::string& prefix) {
    // The links are collected first and changed afterwards, since removing entries during the walk
    // would disturb the iterator; the iterator does not follow symlinks, so it never walks into
    // HOME.
    std::error_code error;
    std::vector<fs::path> links;
    for (auto it = fs::recursive_directory_iterator(prefix + "/drive_c/users", error); !error && it != fs::end(it);
         it.increment(error)) {
        if (it->is_symlink(error)) links.push_back(it->path());
    }
    for (const auto& link : links) {
        fs::remove(link, error);
        // An empty folder takes the link's place, so each clone gets its own copy through the
        // hard-link clone.
        fs::create_directories(link, error);
    }
}

bool MakeTemplate(const std::string& templateDir, Arch arch, std::string& why) {
    std::error_code error;
    // Built under a separate name and renamed only when complete, so a crash mid-build never
    // leaves a folder at templateDir that TemplateIsValid could accept.
    std::string building = templateDir + ".building";
    fs::remove_all(templateDir, error);
    fs::remove_all(building, error);
    auto env = WineEnvironment(building, arch, "");
    std::string log = templateDir + ".log";
    // wineboot -i creates and initialises the new prefix; up to 300 seconds are allowed because
    // the first boot populates the whole prefix.
    auto boot = RunToEnd({"wineboot", "-i"}, env, log, 300);
    if (boot.exitCode != 0) {
        why = "wineboot -i failed:\n" + boot.output;
        return false;
    }
    // Windows that no window manager manages: Xvfb runs none, and a managed
    // window that goes makes Wine wait for the manager to withdraw it, about
    // two seconds for every dialog that closes.
    RunToEnd({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"}, env,
             log + ".managed", 120);
    // Waits for the server to end, after which it has saved the registry files, so their times
    // fall before the marker's.
    RunToEnd({"wineserver", "-w"}, env, log + ".server", 120);
    UnlinkUserFolders(building);
    // The marker's time is the line after which no file may change.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!WriteWhole(MarkerOf(building), Recipe())) {
        why = "cannot write the template marker";
        return false;
    }
    // The old template was removed at the start, so the rename does not meet an existing folder.
    fs::rename(building, templateDir, error);
    if (error) why = "cannot rename the template: " + error.message();
    return !error;
}

// Signal 0 only tests for existence; EPERM means the process exists but belongs to another user.
bool ProcessIsAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Clones are named "PID-N"; those of test programs that died are removed.
void RemoveStaleClones(const std::string& clones, Arch arch) {
    std::error_code error;
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(clones, error)) {
        std::string name = entry.path().filename().string();
        // atol reads the leading digits of a name like "4242-3-win64"; names without leading
        // digits give 0 and are skipped, as is this program's own PID.
        pid_t owner = static_cast<pid_t>(std::atol(name.c_str()));
        if (owner > 0 && owner != getpid() && !ProcessIsAlive(owner)) stale.push_back(entry.path());
    }
    for (const auto& dir : stale) {
        // A leftover wineserver of that prefix is ended before its folder is removed.
        EndServer(dir.string(), arch, "/dev/null");
        fs::remove_all(dir, error);
    }
}

// Writes a file as a new inode, so that a hard link to the template is
// replaced, never written through.
bool ReplaceWithCopy(const fs::path& source, const fs::path& target) {
    std::error_code error;
    // Removing first makes copy_file create a new inode instead of writing through a hard link;
    // the remove's error is ignored since the target may not exist.
    fs::remove(target, error);
    fs::copy_file(source, target, error);
    return !error;
}

std::string Clone(const std::string& templateDir, const std::string& clone) {
    std::error_code error;
    // Folders are recreated, symlinks copied as links and regular files hard-linked, so a clone
    // costs almost no disk space until something in it is replaced.
    fs::copy(templateDir, clone,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::create_hard_links,
             error);
    if (error) return "cannot clone the template: " + error.message();
    // Wine replaces the registry files when it saves them, but writes the
    // profile files of C:\windows (win.ini, system.ini) in place.
    for (const auto& entry : fs::directory_iterator(templateDir)) {
        if (entry.path().extension() == ".reg") ReplaceWithCopy(entry.path(), clone / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(templateDir + "/drive_c/windows", error)) {
        // The extension is compared in lower case, so "WIN.INI" is replaced too.
        if (Lower(entry.path().extension().string()) == ".ini") {
            ReplaceWithCopy(entry.path(), fs::path(clone) / "drive_c/windows" / entry.path().filename());
        }
    }
    // An empty string means the clone is ready.
    return {};
}

// Makes (if needed) the template of this architecture and a clone of it.
std::string PrepareClone(Arch arch, const std::string& clone) {
    std::string templates = HarnessDir("wine-templates");
    std::string templateDir = templates + "/" + ArchName(arch);
    // One lock per architecture serialises checking, rebuilding and cloning between test programs
    // running in parallel, so no template is rebuilt while another program copies it.
    FileLock lock(templateDir + ".lock");
    RemoveStaleClones(HarnessDir("wine-prefixes"), arch);
    std::string why;
    // A valid template is reused; otherwise it is rebuilt, and a rebuild's reason is returned on
    // failure.
    if (!TemplateIsValid(templateDir) && !MakeTemplate(templateDir, arch, why)) return why;
    return Clone(templateDir, clone);
}

// --- Registry files ----------------------------------------------------------

struct Hive {
    const char* file;
    const char* root;
};

// Each hive file, relative to the prefix root, with the root its keys are reported under:
// "[Software\\\\Wine]" in user.reg becomes "HKCU\\Software\\Wine".
constexpr Hive kHives[] = {
    {"system.reg", "HKLM"},
    {"user.reg", "HKCU"},
    {"userdef.reg", "HKU\\.Default"},
};

// Keys that Wine rewrites on every start, whatever the program does.
constexpr const char* kVolatileKeys[] = {
    "HKLM\\System\\CurrentControlSet\\Control\\Class",
    "HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses",
    "HKLM\\System\\CurrentControlSet\\Control\\Video",
    "HKLM\\System\\CurrentControlSet\\Enum",
    "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
    "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
};

bool IsVolatile(const std::string& key) {
    return std::any_of(std::begin(kVolatileKeys), std::end(kVolatileKeys), [&](const char* prefix) {
        std::string p = prefix;
        // Matches whole key components without regard to case: "...\\Enum" covers "...\\Enum\\PCI"
        // but not a sibling named "...\\Enumerator".
        return StartsWithNoCase(key, p) && (key.size() == p.size() || key[p.size()] == '\\');
    });
}

// Key names in the files double their backslashes.
std::string UnescapeKey(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a pair of backslashes collapses, so "a\\\\b" becomes "a\\b" and a lone backslash is
        // kept as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
        out += text[i];
    }
    return out;
}

// The logical lines of a registry file: hex data goes on over lines that
// end with a backslash.
std::vector<std::string> LogicalLines(const std::string& content) {
    std::vector<std::string> lines;
    std::istringstream in(content);
    std::string line;
    std::string pending;
    while (std::getline(in, line)) {
        // Continuation lines lose their leading blanks and tabs, so "hex:01,02,\" followed by "
        // 03" joins into "hex:01,02,03".
        if (!pending.empty()) line.erase(0, line.find_first_not_of(" \t"));
        if (!line.empty() && line.back() == '\\') {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        lines.push_back(pending + line);
        pending.clear();
    }
    // A continuation still open at end of file is kept as a last line rather than lost.
    if (!pending.empty()) lines.push_back(pending);
    return lines;
}

void ReadHive(const std::string& file, const std::string& root, std::map<std::string, std::string>& into) {
    std::string key;
    // Starts as skipping, so value lines before the first key line are ignored.
    bool skip = true;
    for (const auto& line : LogicalLines(ReadWhole(file))) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            std::size_t close = line.rfind(']');
            // The key is the text between "[" and the last "]"; whatever follows the bracket on
            // that line is dropped.
            key = root + "\\" + UnescapeKey(line.substr(1, close == std::string::npos ? 0 : close - 1));
            skip = IsVolatile(key);
            // Each key gets an entry of its own, so an added or removed empty key still shows in a
            // difference.
            if (!skip) into[key] = "key";
            continue;
        }
        if (skip) continue;
        std::string name;
        std::size_t equals = std::string::npos;
        if (line[0] == '@') {
            name = "@";
            equals = 1;
        } else if (line[0] == '"') {
            std::size_t i = 1;
            for (; i < line.size() && line[i] != '"'; ++i) {
                // Inside a quoted name a backslash takes the next character literally, so "a\\\"b"
                // yields a"b.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                name += line[i];
            }
            equals = i + 1;
        }
        // Lines that are neither "@" nor a quoted name, or lack "=" right after the name, are
        // ignored.
        if (equals >= line.size() || line[equals] != '=') continue;
        // Stored as "key|name" with the raw data text: "\"Version\"=\"win7\"" under
        // HKCU\\Software\\Wine gives "HKCU\\Software\\Wine|Version" with the data "\"win7\"",
        // quotes kept.
        into[key + "|" + name] = line.substr(equals + 1);
    }
}

// Writes "-" for entries only in before, "~" with "old -> new" for changed ones and "+" for
// entries only in after; map order makes the lines sorted, and equal maps add nothing.
void Compare(const char* what, const std::map<std::string, std::string>& before,
             const std::map<std::string, std::string>& after, std::string& out) {
    for (const auto& [name, value] : before) {
        auto it = after.find(name);
        if (it == after.end()) {
            out += std::string("- ") + what + " " + name + " = " + value + "\n";
        } else if (it->second != value) {
            out += std::string("~ ") + what + " " + name + " = " + value + " -> " + it->second + "\n";
        }
    }
    for (const auto& [name, value] : after) {
        if (before.find(name) == before.end()) out += std::string("+ ") + what + " " + name + " = " + value + "\n";
    }
}

// --- Driver output -----------------------------------------------------------

// key=value pairs; a value in double quotes may hold blanks and escapes.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    // Parsing starts after the first blank, skipping the line's leading word such as "window".
    std::size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t equals = line.find('=', i);
        if (equals == std::string::npos) break;
        std::string key = line.substr(i, equals - i);
        std::string value;
        i = equals + 1;
        // Quoted values accept \n, \r, \t and \xHH escapes; any other escaped character stands for
        // itself, so text="a\tb" yields a, tab, b.
        if (i < line.size() && line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                char c = line[i];
                if (c == '\\' && i + 1 < line.size()) {
                    char e = line[++i];
                    if (e == 'n') c = '\n';
                    else if (e == 'r') c = '\r';
                    else if (e == 't') c = '\t';
                    else if (e == 'x' && i + 2 < line.size()) {
                        c = static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                        i += 2;
                    } else c = e;
                }
                value += c;
            }
            // Steps past the closing quote.
            ++i;
        } else {
            std::size_t end = line.find(' ', i);
            value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            // An unquoted value runs to the next blank; at the end of the line i becomes npos and
            // the loop stops.
            i = end;
        }
        // A key given twice keeps its last value.
        fields[key] = value;
    }
    return fields;
}

}  // namespace

// --- Public functions --------------------------------------------------------

const char* ArchName(Arch arch) { return arch == Arch::Win32 ? "win32" : "win64"; }

// Both folders come from compile-time definitions; every executable below is a path inside the
// win32 build folder.
std::string Win32BuildDir() { return SETUP_WIN32_BUILD_DIR; }
std::string SourceDir() { return SETUP_SOURCE_DIR; }
std::string SetupExe() { return Win32BuildDir() + "/setup.exe"; }
std::string ContractTestsExe() { return Win32BuildDir() + "/contract_tests.exe"; }
std::string GuiDriverExe() { return Win32BuildDir() + "/tests/fixtures/GuiDriver/GuiDriver.exe"; }
std::string MessageBoxProbeExe() { return Win32BuildDir() + "/tests/fixtures/MessageBoxProbe/MessageBoxProbe.exe"; }
std::string DialogProbeExe() { return Win32BuildDir() + "/tests/fixtures/DialogProbe/DialogProbe.exe"; }
std::string FileHolderExe() { return Win32BuildDir() + "/tests/fixtures/FileHolder/FileHolder.exe"; }
std::string PlantedLibraryDll() { return Win32BuildDir() + "/tests/fixtures/PlantedLibrary/planted.dll"; }
std::string ListProbeExe() { return Win32BuildDir() + "/tests/fixtures/ListProbe/ListProbe.exe"; }
std::string KeyLinkExe() { return Win32BuildDir() + "/tests/fixtures/KeyLink/KeyLink.exe"; }

// File changes are listed before registry changes; an empty string means both snapshots match.
std::string Difference(const PrefixSnapshot& before, const PrefixSnapshot& after) {
    std::string out;
    Compare("file", before.files, after.files, out);
    Compare("reg", before.registry, after.registry, out);
    return out;
}

// The first control with this id on any page, or null.
const DriverControl* DriverWindow::Find(int id) const {
    for (const auto& control : controls) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

// With templateId 0 only controls whose page is 0 are searched; otherwise the index of the last
// page built from that template is used, and none found gives null.
const DriverControl* DriverWindow::FindIn(int templateId, int id) const {
    int page = 0;
    for (const auto& candidate : pages) {
        if (templateId != 0 && candidate.templateId == templateId) page = candidate.index;
    }
    if (templateId != 0 && page == 0) return nullptr;
    for (const auto& control : controls) {
        if (control.id == id && control.page == page) return &control;
    }
    return nullptr;
}

// The first control marked as focused, or null when none is.
const DriverControl* DriverWindow::Focused() const {
    for (const auto& control : controls) {
        if (control.focused) return &control;
    }
    return nullptr;
}

// The template id of the first visible page; 0 when no page is visible or the visible one matched
// no template.
int DriverWindow::ShownPage() const {
    for (const auto& page : pages) {
        if (page.visible) return page.templateId;
    }
    return 0;
}

namespace {

// The program's dialog template whose controls have these ids, in order.
int TemplateWithIds(const std::vector<int>& ids) {
    // A template matches only when its control ids equal the list exactly, in count and order: ids
    // {1, 2} match no template with {2, 1} or {1, 2, 3}.
    for (const auto& dialog : res::DialogTemplates()) {
        std::vector<int> templateIds;
        for (const auto& control : dialog.controls) templateIds.push_back(control.id);
        if (templateIds == ids) return dialog.id;
    }
    return 0;
}

// Taken by value so operator[] can add empty entries for absent keys; each numeric field must be
// present, since std::stoi throws on an empty string.
DriverPage ParsePage(std::map<std::string, std::string> fields) {
    DriverPage page;
    page.index = std::stoi(fields["index"]);
    page.visible = fields["visible"] == "1";
    page.x = std::stoi(fields["x"]);
    page.y = std::stoi(fields["y"]);
    page.width = std::stoi(fields["width"]);
    page.height = std::stoi(fields["height"]);
    std::istringstream ids(fields["ids"]);
    // "ids" is a comma-separated list, such as "1,2,1013".
    for (std::string id; std::getline(ids, id, ',');) page.ids.push_back(std::stoi(id));
    page.templateId = TemplateWithIds(page.ids);
    return page;
}

}  // namespace

std::vector<DriverWindow> ParseDriverOutput(const std::string& output) {
    std::vector<DriverWindow> windows;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        // Output of a Windows program ends its lines with "\r\n"; the "\r" is dropped before
        // matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("window ", 0) == 0) {
            auto fields = Fields(line);
            DriverWindow window;
            window.title = fields["title"];
            window.process = fields["process"];
            window.icon = fields["icon"];
            // "none" or an absent field leaves defaultButton unset instead of passing text to
            // std::stoi.
            if (fields["default"] != "none" && !fields["default"].empty()) {
                window.defaultButton = std::stoi(fields["default"]);
            }
            window.kind = fields["kind"];
            if (fields["focus"] != "none" && !fields["focus"].empty()) window.focus = std::stoi(fields["focus"]);
            windows.push_back(window);
        } else if (line.rfind("page ", 0) == 0 && !windows.empty()) {
            windows.back().pages.push_back(ParsePage(Fields(line)));
        } else if (line.rfind("control ", 0) == 0 && !windows.empty()) {
            auto fields = Fields(line);
            DriverControl control;
            control.id = std::stoi(fields["id"]);
            control.className = fields["class"];
            control.text = fields["text"];
            control.visible = fields["visible"] == "1";
            control.enabled = fields["enabled"] == "1";
            // "checked" and "page" are set only when the driver reported them, so the control's
            // own defaults stand otherwise.
            if (fields.count("checked")) control.checked = std::stoi(fields["checked"]);
            if (fields.count("page")) control.page = std::stoi(fields["page"]);
            control.focused = fields["focused"] == "1";
            windows.back().controls.push_back(control);
        }
    }
    return windows;
}

// --- WinePrefix --------------------------------------------------------------

WinePrefix::WinePrefix(Arch arch, Screen screen) : arch_(arch) {
    // Counts prefixes per test program, giving names like "4242-3-win64" that RemoveStaleClones
    // can trace back to their owner.
    static int clones = 0;
    path_ = HarnessDir("wine-prefixes") + "/" + std::to_string(getpid()) + "-" + std::to_string(++clones) + "-" +
            ArchName(arch);
    std::string why = PrepareClone(arch, path_);
    if (!why.empty()) {
        std::fprintf(stderr, "WinePrefix(%s): %s\n", ArchName(arch), why.c_str());
        // No test can run without its prefix, so a failed template or clone ends the whole test
        // program.
        std::abort();
    }
    // Logs sit outside drive_c, so Snapshot never sees them, and they go when the prefix is
    // removed.
    logs_ = path_ + "/harness-logs";
    fs::create_directories(logs_);
    if (screen == Screen::Xvfb) NeedsDisplay();
}

WinePrefix::~WinePrefix() {
    // The server and its processes are ended before the folder is removed, so nothing writes into
    // it during removal.
    KillServer();
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string WinePrefix::DriveC() const { return path_ + "/drive_c"; }

std::vector<std::string> WinePrefix::Environment() const {
    // An empty display_ leaves DISPLAY unset for the command.
    return WineEnvironment(path_, arch_, display_, moreOverrides_);
}

void WinePrefix::PreferNativeLibraries(const std::vector<std::string>& names) {
    // Appends ";name=n,b" (native first, then builtin); only commands started afterwards see it.
    for (const auto& name : names) moreOverrides_ += ";" + name + "=n,b";
}

std::string WinePrefix::NextLogPath(const std::string& what) {
    // runs_ numbers the logs in start order, as in "3-setup.exe.log".
    return logs_ + "/" + std::to_string(++runs_) + "-" + what + ".log";
}

void WinePrefix::NeedsDisplay() {
    display_ = Xvfb::Display();
    if (display_.empty()) {
        std::fprintf(stderr, "WinePrefix: Xvfb did not start\n");
        std::abort();
    }
}

std::string WinePrefix::ToWindows(const std::string& linuxPath) const {
    // The path is made absolute and normalised; a path under drive_c maps to C:, any other keeps
    // its whole Linux path under Z:, so "/tmp/a" gives "Z:\\tmp\\a" and drive_c itself gives
    // "C:\\".
    std::string path = fs::absolute(linuxPath).lexically_normal().string();
    std::string driveC = DriveC();
    std::string drive = "Z:";
    if (path == driveC || path.rfind(driveC + "/", 0) == 0) {
        drive = "C:";
        path = path.substr(driveC.size());
    }
    std::replace(path.begin(), path.end(), '/', '\\');
    return drive + (path.empty() ? "\\" : path);
}

std::string WinePrefix::ToLinux(const std::string& windowsPath) const {
    // Anything without a drive letter, such as "cmd.exe", comes back unchanged.
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return windowsPath;
    std::string drive = Lower(windowsPath.substr(0, 2));
    std::error_code error;
    fs::path link = fs::path(path_) / "dosdevices" / drive;
    fs::path target = fs::read_symlink(link, error);
    // The drive's link in dosdevices is followed, relative targets being resolved from dosdevices;
    // a drive without a readable link falls back to drive_c.
    fs::path current = error ? fs::path(DriveC()) : (target.is_absolute() ? target : (link.parent_path() / target));
    current = current.lexically_normal();

    std::string rest = windowsPath.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    std::istringstream parts(rest);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == ".") continue;
        fs::path exact = current / part;
        // When the exact name is absent, the first entry matching without regard to case is used,
        // so "C:\\Windows" finds "windows"; with no match the name is kept, letting paths of files
        // yet to be created resolve.
        if (!fs::exists(exact, error)) {
            for (const auto& entry : fs::directory_iterator(current, error)) {
                if (EqualNoCase(entry.path().filename().string(), part)) {
                    exact = entry.path();
                    break;
                }
            }
        }
        current = exact;
    }
    std::string out = current.string();
    // A trailing slash is trimmed, keeping a lone "/" intact.
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

RunResult WinePrefix::Run(const std::string& exe, const std::vector<std::string>& args, int timeoutSeconds) {
    // Only an argument starting with "/" is taken as a Linux path; others pass to wine as given.
    std::string windowsExe = exe.rfind('/', 0) == 0 ? ToWindows(exe) : exe;
    std::vector<std::string> argv = {"wine", windowsExe};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string folder = fs::path(ToLinux(windowsExe)).parent_path().string();
    // The program starts in its own folder when that folder exists, else in the prefix root.
    Child child = StartChild(argv, Environment(), fs::is_directory(folder) ? folder : path_,
                             NextLogPath(FileNameOf(windowsExe)));
    RunResult result;
    auto code = WaitChild(child, After(timeoutSeconds));
    if (!code) {
        result.timedOut = true;
        // On time-out the prefix's server is ended first, taking every Wine process of the prefix
        // with it, then the wine child is reaped; the exit code becomes -1.
        KillServer();
        KillChild(child);
    }
    result.exitCode = code.value_or(-1);
    result.output = ReadWhole(child.log);
    return result;
}

GuiRun WinePrefix::RunWithDriver(const std::string& exe, const std::vector<std::string>& args,
                                 const std::vector<std::string>& steps, int timeoutSeconds,
                                 std::optional<std::string> windowsOf) {
    if (display_.empty()) NeedsDisplay();
    std::string windowsExe = exe.rfind('/', 0) == 0 ? ToWindows(exe) : exe;
    std::vector<std::string> programArgv = {"wine", windowsExe};
    programArgv.insert(programArgv.end(), args.begin(), args.end());
    // The driver watches windows of the named process: windowsOf when given, else the program's
    // file name.
    std::vector<std::string> driverArgv = {"wine", ToWindows(GuiDriverExe()), "--timeout",
                                           std::to_string(timeoutSeconds), "--process",
                                           windowsOf.value_or(FileNameOf(windowsExe))};
    driverArgv.insert(driverArgv.end(), steps.begin(), steps.end());
    // An empty windowsOf drops the "--process" pair, entries 4 and 5, so the driver watches no
    // single process.
    if (driverArgv[5].empty()) driverArgv.erase(driverArgv.begin() + 4, driverArgv.begin() + 6);

    // One deadline covers both programs: the driver's own limit plus time for Wine to start them
    // and for the program to end.
    auto deadline = After(timeoutSeconds + kStartAndEndSeconds);
    std::string folder = fs::path(ToLinux(windowsExe)).parent_path().string();
    Child program = StartChild(programArgv, Environment(), fs::is_directory(folder) ? folder : path_,
                               NextLogPath(FileNameOf(windowsExe)));
    Child driver = StartChild(driverArgv, Environment(), path_, NextLogPath("GuiDriver"));

    GuiRun run;
    auto driverCode = WaitChild(driver, deadline);
    std::string shot;
    // A nullopt also differs from 0, so a time-out takes a screenshot too, while the windows are
    // still on screen.
    if (driverCode != 0) {
        shot = HarnessDir("e2e-screenshots") + "/" + fs::path(path_).filename().string() + "-" +
               std::to_string(runs_) + ".png";
        if (!Screenshot(shot)) shot.clear();
    }
    // After a driver failure the program gets at most five more seconds, since nothing will answer
    // its dialogs.
    auto programCode = WaitChild(program, driverCode == 0 ? deadline : std::min(deadline, After(5)));
    // Either time-out ends the server and both children; otherwise both have already exited.
    if (!driverCode || !programCode) {
        KillServer();
        KillChild(driver);
        KillChild(program);
    }
    run.driver = {driverCode.value_or(-1), ReadWhole(driver.log), !driverCode};
    run.program = {programCode.value_or(-1), ReadWhole(program.log), !programCode};
    if (!shot.empty()) run.driver.output += "screenshot: " + shot + "\n";
    return run;
}

bool WinePrefix::CopyIn(const std::string& linuxSource, const std::string& windowsPath) {
    // Missing parent folders are created; the copy is a new inode, never a write through a link
    // into the template.
    fs::path target = ToLinux(windowsPath);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    return ReplaceWithCopy(linuxSource, target);
}

bool WinePrefix::WriteFile(const std::string& windowsPath, const std::string& content) {
    fs::path target = ToLinux(windowsPath);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // Removed first for the same reason, so WriteWhole creates a new file.
    fs::remove(target, error);
    return WriteWhole(target.string(), content);
}

std::optional<std::string> WinePrefix::ReadFile(const std::string& windowsPath) const {
    std::string path = ToLinux(windowsPath);
    std::error_code error;
    // Missing paths and folders both give nullopt.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    return ReadWhole(path);
}

bool WinePrefix::Exists(const std::string& windowsPath) const {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(ToLinux(windowsPath), error));
}

std::optional<std::string> WinePrefix::RegQuery(const std::string& key, const std::string& value) {
    // `wine reg` runs the 32-bit reg.exe when Wine has both, so it sees the
    // registry as the 32-bit setup does.
    std::vector<std::string> args = {key};
    // An empty value name asks for the key's default value with /ve.
    if (value.empty()) {
        args.push_back("/ve");
    } else {
        args.push_back("/v");
        args.push_back(value);
    }
    std::vector<std::string> argv = {"wine", "reg", "query"};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child = StartChild(argv, Environment(), path_, NextLogPath("reg-query"));
    auto code = WaitChild(child, After(60));
    if (!code) KillChild(child);
    // A nonzero exit or a time-out both give nullopt, since a nullopt code also differs from 0.
    if (code != 0) return std::nullopt;

    // A value line: four blanks, the name, four blanks, the type, four
    // blanks and the data (nothing after the type when the data is empty).
    std::string wanted = value.empty() ? "(Default)" : value;
    std::istringstream in(ReadWhole(child.log));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("    ", 0) != 0) continue;
        std::string rest = line.substr(4);
        // The name matches without regard to case; "    Version    REG_SZ    win7" gives "win7"
        // for the value "Version".
        if (!StartsWithNoCase(rest, wanted + "    ")) continue;
        rest = rest.substr(wanted.size() + 4);
        std::size_t gap = rest.find("    ");
        std::string data = gap == std::string::npos ? std::string() : rest.substr(gap + 4);
        // A default value reported as "(value not set)" counts as absent.
        if (value.empty() && data == "(value not set)") return std::nullopt;
        return data;
    }
    return std::nullopt;
}

bool WinePrefix::RegSetString(const std::string& key, const std::string& value, const std::string& data) {
    std::vector<std::string> argv = {"wine", "reg", "add", key};
    if (value.empty()) {
        argv.push_back("/ve");
    } else {
        argv.push_back("/v");
        argv.push_back(value);
    }
    // Always writes REG_SZ; /f overwrites an existing value without asking.
    for (const char* arg : {"/t", "REG_SZ", "/d"}) argv.push_back(arg);
    argv.push_back(data);
    argv.push_back("/f");
    Child child = StartChild(argv, Environment(), path_, NextLogPath("reg-add"));
    auto code = WaitChild(child, After(60));
    if (!code) KillChild(child);
    // True only when reg exits with 0 within the 60 seconds.
    return code == 0;
}

PrefixSnapshot WinePrefix::Snapshot() {
    // Ending the server first makes Wine save the registry files and stops every process, so
    // neither files nor hives change during the walk.
    KillServer();
    PrefixSnapshot snapshot;
    std::error_code error;
    std::string driveC = DriveC();
    for (auto it = fs::recursive_directory_iterator(driveC, error); !error && it != fs::end(it);
         it.increment(error)) {
        // Names are relative to drive_c with "/" separators, so snapshots of different prefixes
        // compare directly.
        std::string name = it->path().lexically_relative(driveC).generic_string();
        struct stat info = {};
        // lstat does not follow links, so a link is recorded by its target text and never entered.
        if (lstat(it->path().c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) {
            snapshot.files[name] = "link " + fs::read_symlink(it->path(), error).string();
        } else if (S_ISDIR(info.st_mode)) {
            snapshot.files[name] = "dir";
        } else {
            // Size and modification time to the nanosecond: a file rewritten with the same content
            // still shows as changed.
            snapshot.files[name] = "file " + std::to_string(info.st_size) + " " +
                                   std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        }
    }
    // All three hives, minus the volatile keys, land in one map keyed by their roots.
    for (const auto& hive : kHives) ReadHive(path_ + "/" + hive.file, hive.root, snapshot.registry);
    return snapshot;
}

bool WinePrefix::Restart() {
    // wineboot -r runs the prefix's restart processing; a time-out ends every process of the
    // prefix and counts as failure.
    Child child = StartChild({"wineboot", "-r"}, Environment(), path_, NextLogPath("wineboot-r"));
    auto code = WaitChild(child, After(120));
    if (!code) {
        KillServer();
        KillChild(child);
        return false;
    }
    return *code == 0;
}

bool WinePrefix::WaitForProcesses(int timeoutSeconds) {
    Child child = StartChild({"wineserver", "-w"}, Environment(), path_, NextLogPath("wineserver-w"));
    // Any exit within the limit counts, whatever its code; "-w" returns once the prefix's server,
    // and with it every Wine process of the prefix, has ended.
    if (WaitChild(child, After(timeoutSeconds))) return true;
    KillServer();
    KillChild(child);
    return false;
}

// Each call gets its own numbered log.
void WinePrefix::KillServer() { EndServer(path_, arch_, NextLogPath("wineserver")); }

// Captures the root window of the prefix's display into a PNG with the `import` command; without a
// display there is nothing to capture.
bool WinePrefix::Screenshot(const std::string& pngPath) {
    if (display_.empty()) return false;
    Child child = StartChild({"import", "-window", "root", pngPath}, Environment(), path_, NextLogPath("import"));
    auto code = WaitChild(child, After(30));
    if (!code) KillChild(child);
    return code == 0;
}

}  // namespace e2e
