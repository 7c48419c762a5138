#include "instances/CloseRunningInstances.h"

#include <cstdio>
#include <optional>

#include "platform/PathLimits.h"
#include "platform/Text.h"
#include "product/Paths.h"
#include "product/Product.h"
#include "res/ResourceIds.h"

namespace instances {

namespace {

constexpr std::size_t kMessageBufferSize = 256;
constexpr std::size_t kFormattedBufferSize = 1024;  // wsprintfA's limit

// The question with Yes as the default button, and the notice after a No.
constexpr std::uint32_t kQuestionFlags = platform::mb::YesNo | platform::mb::IconExclamation;
constexpr std::uint32_t kAbortedFlags = platform::mb::Ok | platform::mb::IconInformation;

// A copy gets this long after its close request before it is ended.
constexpr std::uint32_t kCloseGraceMs = 10;
// How long, in all, the ended copies are waited for, so that none still
// maps the product's files when the installation begins; and how often
// they are looked at meanwhile.
constexpr std::uint32_t kEndWaitMs = 5000;
constexpr std::uint32_t kEndPollMs = 50;

constexpr auto kCopyAccess = static_cast<platform::ProcessAccess>(
    static_cast<std::uint32_t>(platform::ProcessAccess::Terminate) |
    static_cast<std::uint32_t>(platform::ProcessAccess::Synchronize) |
    static_cast<std::uint32_t>(platform::ProcessAccess::QueryLimitedInformation));
constexpr auto kQueryAccess = platform::ProcessAccess::QueryLimitedInformation;

// The file name of a path: what follows its last separator.
std::string FileNameOf(platform::System& system, const std::string& path) {
    const std::size_t separator = product::path::LastSeparator(system.codePage, path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// What a process runs from decides what it is. The product's executable is
// a copy of the product, window or not. This program itself (run again
// under this process's own file name, or as the installed uninstaller) is
// listed like one and is closed like one while it shows a window. Any other
// executable is no copy, whatever its windows are titled: listed ids of
// copies that were ended pass to other programs in time.
enum class Image { Product, ThisProgram, Other };

Image ImageOf(platform::System& system, const std::string& path) {
    const std::string name = FileNameOf(system, path);
    if (platform::text::EqualsNoCase(name, product::kProductExecutable)) return Image::Product;
    const std::string ownName = FileNameOf(system, system.env.ModuleFileName(platform::kPathBufferBytes));
    if (platform::text::EqualsNoCase(name, product::kUninstallerName) ||
        (!ownName.empty() && platform::text::EqualsNoCase(name, ownName))) {
        return Image::ThisProgram;
    }
    return Image::Other;
}

// A running copy of the product: its main window, if it has one, and its
// process, opened to be ended and waited for when this user may end it and
// to be looked at otherwise. Holding the handle from the check to the end
// keeps the id from passing to another process meanwhile.
struct RunningCopy {
    platform::ScopedProcess process;
    bool mayEnd = false;
    platform::WindowHandle window;
};

// The running process with this id, opened as RunningCopy says; no process
// when it has ended or cannot even be looked at.
RunningCopy OpenListedProcess(platform::System& system, platform::ProcessId id) {
    RunningCopy copy{{system.processes, system.processes.OpenProcess(kCopyAccess, id)}, true, {}};
    if (!copy.process) {
        copy.process = {system.processes, system.processes.OpenProcess(kQueryAccess, id)};
        copy.mayEnd = false;
    }
    if (copy.process && system.processes.GetExitCode(copy.process.Get()) != platform::kStillActive) {
        copy.process.Reset();
    }
    return copy;
}

// The copy with this id; none when the id is not that of a running copy:
// the process has ended, cannot be looked at, or runs another program.
std::optional<RunningCopy> FindRunningCopy(platform::System& system, platform::ProcessId id) {
    RunningCopy copy = OpenListedProcess(system, id);
    if (!copy.process) return std::nullopt;
    const auto image = system.processes.GetImagePath(copy.process.Get(), platform::kPathBufferBytes);
    if (!image) return std::nullopt;
    const Image kind = ImageOf(system, *image);
    if (kind == Image::Other) return std::nullopt;
    copy.window = FindMainWindow(system.windows, id);
    if (kind == Image::ThisProgram && !copy.window) return std::nullopt;
    return copy;
}

// The other running copies in the list; 0 when the list cannot be read.
std::int32_t CountOtherCopies(platform::System& system, COXInstanceManager& list) {
    std::vector<platform::ProcessId> ids;
    if (!list.GetInstanceIds(ids)) return 0;
    const platform::ProcessId self = system.processes.GetCurrentProcessId();
    std::int32_t others = 0;
    for (const platform::ProcessId id : ids) {
        if (id != self && IsRunningCopy(system, id)) ++others;
    }
    return others;
}

// "-s" or "/s" from position 2 on lets the copies be closed without asking.
bool QuestionSuppressed(const std::vector<std::string>& arguments) {
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        if (platform::text::EqualsNoCase(arguments[i], "-s") || platform::text::EqualsNoCase(arguments[i], "/s")) {
            return true;
        }
    }
    return false;
}

std::string QuestionText(platform::System& system, std::int32_t others) {
    if (others == 1) return system.resources.LoadString(IDS_ONE_INSTANCE_OPEN, kMessageBufferSize);
    const std::string format = system.resources.LoadString(IDS_INSTANCES_OPEN, kMessageBufferSize);
    char text[kFormattedBufferSize] = {};
    const int length = std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(others));
    return length < 0 ? std::string() : std::string(text);
}

// Asks whether the copies may be closed; after any answer but Yes, says
// that the setup stops.
bool UserAgrees(platform::System& system, std::int32_t others, const std::string& title) {
    if (system.ui.MessageBox(QuestionText(system, others), title, kQuestionFlags) == platform::answer::Yes) {
        return true;
    }
    (void)system.ui.MessageBox(system.resources.LoadString(IDS_CLOSE_INSTANCES_ABORTED, kMessageBufferSize), title,
                               kAbortedFlags);
    return false;
}

// Asks the copy to close, gives it a moment, and ends it without saving
// when this user may end it.
void CloseCopy(platform::System& system, const RunningCopy& copy) {
    if (copy.window) (void)system.windows.PostMessage(copy.window, platform::kWmClose, kCloseRequestWParam, 0);
    system.env.Sleep(kCloseGraceMs);
    if (copy.mayEnd) (void)system.processes.TerminateProcess(copy.process.Get(), 0);
}

void WaitForEnds(platform::System& system, std::vector<platform::ScopedProcess>& copies) {
    for (std::uint32_t waited = 0;; waited += kEndPollMs) {
        std::erase_if(copies, [&](const platform::ScopedProcess& copy) {
            return system.processes.WaitForProcess(copy.Get(), 0) != platform::WaitResult::Timeout;
        });
        if (copies.empty() || waited >= kEndWaitMs) return;
        system.env.Sleep(kEndPollMs);
    }
}

}  // namespace

bool IsRunningCopy(platform::System& system, platform::ProcessId id) {
    return FindRunningCopy(system, id).has_value();
}

Closing CloseRunningInstances(platform::System& system, COXInstanceManager& list, bool installMode,
                              const std::vector<std::string>& arguments, const std::string& title) {
    // 1. The other copies, counted once.
    const std::int32_t others = CountOtherCopies(system, list);
    if (list.ListBusy()) return Closing::ListBusy;
    if (others <= 0) return Closing::GoOn;

    // 2. In install mode, the user's agreement.
    if (installMode && !QuestionSuppressed(arguments) && !UserAgrees(system, others, title)) return Closing::Declined;

    // 3. The list as it is now.
    std::vector<platform::ProcessId> ids;
    if (!list.GetInstanceIds(ids)) return list.ListBusy() ? Closing::ListBusy : Closing::GoOn;

    // 4. The first `others` copies, this process's own entry counted among
    // them; entries that are no running copy are passed over uncounted.
    const platform::ProcessId self = system.processes.GetCurrentProcessId();
    std::vector<platform::ScopedProcess> ended;
    std::int32_t visited = 0;
    for (auto id = ids.begin(); id != ids.end() && visited < others; ++id) {
        if (*id == self) {
            ++visited;
            continue;
        }
        std::optional<RunningCopy> copy = FindRunningCopy(system, *id);
        if (!copy) continue;
        ++visited;
        CloseCopy(system, *copy);
        if (copy->mayEnd) ended.push_back(std::move(copy->process));
    }
    WaitForEnds(system, ended);
    return Closing::GoOn;
}

}  // namespace instances
