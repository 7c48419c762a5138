/*
 * Simulates the kernel's object table for the simulated machine: a process table, per-process
 * handle tables, named mutexes and file mappings, and a z-ordered list of windows. Each process
 * keeps a map of handle values to shared Objects, and names_ maps a name weakly to its object, so
 * the name lapses once the last handle goes. Ending a process abandons the mutexes it holds, drops
 * its handles and views, marks its windows dead and releases its image hold in SimFileSystem,
 * after which the file can be deleted. Waits never block: they succeed at once, or advance the
 * clock by the whole timeout and report a timeout, aborting on a wait without limit.
 */
#include "platform/sim/SimKernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/sim/SimFileSystem.h"

namespace sim {

namespace {

// Win32 error codes of the kernel object calls.
constexpr long kInvalidHandle = 6;     // ERROR_INVALID_HANDLE: the name holds another kind of object
// ERROR_INVALID_PARAMETER, returned when a new mapping is asked for with a size of 0.
constexpr long kInvalidParameter = 87;
constexpr long kAlreadyExists = 183;   // ERROR_ALREADY_EXISTS

// Access rights.
constexpr std::uint32_t kAllAccess = 0x001FFFFF;
constexpr std::uint32_t kQueryInformation = 0x0400;  // PROCESS_QUERY_INFORMATION includes the limited right

// The ProcessAccess values are the access bits themselves, so the cast yields the mask directly.
std::uint32_t Rights(platform::ProcessAccess access) { return static_cast<std::uint32_t>(access); }

// A set holding PROCESS_QUERY_INFORMATION also passes for QueryLimitedInformation, so a handle
// opened with 0x0400 can read the exit code and image path. A wanted mask of 0 passes for any
// handle.
bool Grants(std::uint32_t granted, std::uint32_t wanted) {
    if ((granted & kQueryInformation) != 0) granted |= Rights(platform::ProcessAccess::QueryLimitedInformation);
    return (granted & wanted) == wanted;
}

}  // namespace

// One kernel object, shared by every handle to it in any process; the kind decides which of the
// fields below mean anything.
struct SimKernel::Object {
    enum class Kind { Process, Mutex, Mapping };
    Kind kind = Kind::Mutex;
    std::string name;
    platform::ProcessId process = 0;  // Process: whose object it is
    platform::ProcessId holder = 0;   // Mutex: the holder, 0 when free
    int handles = 0;                  // handles of all processes; the name goes with the last
    int count = 0;                    // Mutex: how often the holder acquired it
    bool abandoned = false;           // Mutex: its holder ended while holding it
    std::vector<unsigned char> bytes; // Mapping: its memory, never resized
};

// A process table entry; it outlives the end of the process, so its info, including the exit code,
// can still be queried.
struct SimKernel::Process {
    struct Handle {
        std::shared_ptr<Object> object;
        std::uint32_t access = 0;
    };
    ProcessInfo info;
    std::shared_ptr<Object> self;  // the process object, kept while the process runs
    std::weak_ptr<Object> object;  // the process object while anything refers to it
    std::uintptr_t imageHold = 0;
    std::map<std::uintptr_t, Handle> handles;
    // Mapped views keyed by the address of the mapping's bytes; a multimap because one mapping may
    // be mapped several times, and the shared pointer keeps the memory after its handles are
    // closed.
    std::multimap<const unsigned char*, std::shared_ptr<Object>> views;
};

SimKernel::SimKernel(SimFileSystem& files) : files_(files) {}
SimKernel::~SimKernel() = default;

// --- the process table ---

platform::ProcessId SimKernel::AddProcess(const ProcessInfo& info) {
    auto process = std::make_unique<Process>();
    process->info = info;
    // The exit code is cleared so the new process counts as running, whatever the caller passed
    // in.
    process->info.exitCode.reset();
    if (!info.imagePath.empty()) {
        process->imageHold = files_.Hold(info.imagePath, platform::InUse::RefuseDelete);
        // A file that cannot be held fails the start before any id is allotted.
        if (process->imageHold == 0) return 0;
    }
    const platform::ProcessId id = nextProcessId_;
    // Ids advance by 4, so id + 2, the thread id CreateWindow gives, always lies between two
    // process ids.
    nextProcessId_ += 4;
    process->info.id = id;
    process->self = std::make_shared<Object>();
    process->self->kind = Object::Kind::Process;
    process->self->process = id;
    process->object = process->self;
    processes_[id] = std::move(process);
    return id;
}

// Finds ended processes too; Live is the variant that returns only running ones.
const ProcessInfo* SimKernel::Find(platform::ProcessId id) const {
    auto it = processes_.find(id);
    return it == processes_.end() ? nullptr : &it->second->info;
}

bool SimKernel::IsRunning(platform::ProcessId id) const {
    const ProcessInfo* info = Find(id);
    return info != nullptr && !info->exitCode;
}

std::vector<ProcessInfo> SimKernel::Processes() const {
    std::vector<ProcessInfo> all;
    for (const auto& [id, process] : processes_) all.push_back(process->info);
    return all;
}

SimKernel::Process* SimKernel::Live(platform::ProcessId id) {
    auto it = processes_.find(id);
    if (it == processes_.end() || it->second->info.exitCode) return nullptr;
    return it->second.get();
}

void SimKernel::EndProcess(platform::ProcessId id, std::uint32_t exitCode) {
    Process* process = Live(id);
    if (process == nullptr) return;
    process->info.exitCode = exitCode;
    // Mutexes it holds are abandoned: the next wait acquires them and says so.
    for (const auto& [otherId, other] : processes_) {
        for (const auto& [value, handle] : other->handles) {
            Object& object = *handle.object;
            if (object.kind != Object::Kind::Mutex || object.holder != id) continue;
            object.holder = 0;
            object.count = 0;
            object.abandoned = true;
        }
    }
    for (const auto& [value, handle] : process->handles) DropHandle(handle.object);
    process->handles.clear();
    process->views.clear();
    // From here the process object lives only as long as other processes hold handles to it; Open
    // fails for the id once those are gone.
    process->self.reset();
    // Windows are marked dead rather than removed, so their handle values stay taken and Posted
    // still returns what was sent to them.
    for (Window& window : windows_) {
        if (window.process == id) window.alive = false;
    }
    // Releasing the hold lets the image file be deleted again; the exchange zeroes the field so it
    // is released once.
    if (process->imageHold != 0) files_.Release(std::exchange(process->imageHold, 0));
}

// Only a running process takes a new folder or image path; calls for ended or unknown ids do
// nothing.
void SimKernel::SetCurrentFolder(platform::ProcessId id, const std::string& folder) {
    if (Process* process = Live(id)) process->info.currentFolder = folder;
}

void SimKernel::SetImagePath(platform::ProcessId id, const std::string& path) {
    if (Process* process = Live(id)) process->info.imagePath = path;
}

// --- handles ---

std::uintptr_t SimKernel::AddHandle(Process& process, std::shared_ptr<Object> object, std::uint32_t access) {
    // Handle values come from one counter for all processes, stepping by 4, and Lookup searches
    // only the caller's table, so a value used in another process finds nothing.
    const std::uintptr_t value = nextHandle_;
    nextHandle_ += 4;
    ++object->handles;
    process.handles[value] = {std::move(object), access};
    return value;
}

// The name is erased only while it still leads to this object, so an object created later under
// the same name after this one's name lapsed keeps its entry. A mapping's name lapses with its
// last handle even while views keep its memory, so a later CreateFileMapping of that name makes a
// new mapping.
void SimKernel::DropHandle(const std::shared_ptr<Object>& object) {
    // A name belongs to an object while it has handles; a view keeps the
    // memory of a mapping, not its name.
    if (--object->handles > 0 || object->name.empty()) return;
    auto named = names_.find(object->name);
    if (named != names_.end() && named->second.lock() == object) names_.erase(named);
}

// An access of 0 accepts any handle of the right process; the caller then checks the object's
// kind.
std::shared_ptr<SimKernel::Object> SimKernel::Lookup(platform::ProcessId by, std::uintptr_t handle,
                                                     std::uint32_t access) const {
    auto owner = processes_.find(by);
    if (owner == processes_.end()) return nullptr;
    auto it = owner->second->handles.find(handle);
    if (it == owner->second->handles.end() || !Grants(it->second.access, access)) return nullptr;
    return it->second.object;
}

// Fails for an ended or unknown process and for a value not in its table.
bool SimKernel::CloseHandle(platform::ProcessId by, std::uintptr_t handle) {
    Process* process = Live(by);
    if (process == nullptr) return false;
    auto it = process->handles.find(handle);
    if (it == process->handles.end()) return false;
    DropHandle(it->second.object);
    process->handles.erase(it);
    return true;
}

std::size_t SimKernel::OpenHandles(platform::ProcessId id) const {
    auto it = processes_.find(id);
    // Views count as open handles here, so a process that only maps a view still reports one.
    return it == processes_.end() ? 0 : it->second->handles.size() + it->second->views.size();
}

// No other process runs during the call, so nothing can end the wait early. For example, a wait of
// 500 with the clock at 1000 leaves the clock at 1500 and returns Timeout.
platform::WaitResult SimKernel::WaitBlocked(std::uint32_t milliseconds, const std::string& what) {
    if (milliseconds == platform::kWaitForever) {
        // Only another process could end this wait, and none runs meanwhile.
        std::fprintf(stderr, "simulated deadlock: a wait without limit for %s\n", what.c_str());
        std::abort();
    }
    clock += milliseconds;
    return platform::WaitResult::Timeout;
}

// --- processes ---

platform::ProcessHandle SimKernel::OpenProcess(platform::ProcessId by, platform::ProcessAccess access,
                                               platform::ProcessId id) {
    return Open(by, id, Rights(access));
}

platform::ProcessHandle SimKernel::OpenStarted(platform::ProcessId by, platform::ProcessId id) {
    // The starter's handle to a process it started carries every access right.
    return Open(by, id, kAllAccess);
}

// Opening fails when the opener is not running. An ended process can still be opened while some
// handle keeps its object alive.
platform::ProcessHandle SimKernel::Open(platform::ProcessId by, platform::ProcessId id, std::uint32_t access) {
    Process* opener = Live(by);
    auto it = processes_.find(id);
    if (opener == nullptr || it == processes_.end()) return {};
    std::shared_ptr<Object> object = it->second->object.lock();
    if (!object) return {};  // ended, and no handle keeps its object
    return platform::ProcessHandle{AddHandle(*opener, object, access)};
}

platform::ProcessId SimKernel::ProcessOf(platform::ProcessId by, platform::ProcessHandle process) const {
    // Any handle to a process object yields its id; 0 means the handle is unknown or names another
    // kind of object.
    std::shared_ptr<Object> object = Lookup(by, process.Value(), 0);
    return object && object->kind == Object::Kind::Process ? object->process : 0;
}

bool SimKernel::TerminateProcess(platform::ProcessId by, platform::ProcessHandle process, std::uint32_t exitCode) {
    std::shared_ptr<Object> object = Lookup(by, process.Value(), Rights(platform::ProcessAccess::Terminate));
    // An ended process cannot be terminated again, so its first exit code stays.
    if (!object || object->kind != Object::Kind::Process || !IsRunning(object->process)) return false;
    EndProcess(object->process, exitCode);
    return true;
}

platform::WaitResult SimKernel::WaitForProcess(platform::ProcessId by, platform::ProcessHandle process,
                                               std::uint32_t milliseconds) {
    std::shared_ptr<Object> object = Lookup(by, process.Value(), Rights(platform::ProcessAccess::Synchronize));
    if (!object || object->kind != Object::Kind::Process) return platform::WaitResult::Failed;
    // An ended process signals at once, without touching the clock.
    if (!IsRunning(object->process)) return platform::WaitResult::Signaled;
    return WaitBlocked(milliseconds, "process " + std::to_string(object->process));
}

std::optional<std::uint32_t> SimKernel::GetExitCode(platform::ProcessId by, platform::ProcessHandle process) {
    std::shared_ptr<Object> object =
        Lookup(by, process.Value(), Rights(platform::ProcessAccess::QueryLimitedInformation));
    if (!object || object->kind != Object::Kind::Process) return std::nullopt;
    // A running process reports kStillActive, as GetExitCodeProcess does.
    return Find(object->process)->exitCode.value_or(platform::kStillActive);
}

std::optional<std::string> SimKernel::GetImagePath(platform::ProcessId by, platform::ProcessHandle process,
                                                   std::size_t bufferSize) {
    std::shared_ptr<Object> object =
        Lookup(by, process.Value(), Rights(platform::ProcessAccess::QueryLimitedInformation));
    if (!object || object->kind != Object::Kind::Process) return std::nullopt;
    const std::string& path = Find(object->process)->imagePath;
    // The buffer must also hold the terminating zero, so a path of 10 characters needs a
    // bufferSize of at least 11.
    if (path.size() >= bufferSize) return std::nullopt;
    return path;
}

// --- named objects ---

std::shared_ptr<SimKernel::Object> SimKernel::Named(const std::string& name) const {
    // A weak pointer whose object has expired counts as no object of that name.
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second.lock();
}

bool SimKernel::NameExists(const std::string& name) const { return Named(name) != nullptr; }

// An empty name always makes a new, unnamed mutex. An existing mutex of that name gives a new
// handle with error 183, and an existing mapping of that name fails with error 6. Creating a mutex
// never acquires it.
platform::NamedObject<platform::MutexHandle> SimKernel::CreateMutex(platform::ProcessId by, const std::string& name) {
    Process* process = Live(by);
    if (process == nullptr) return {{}, platform::Named::Failed, kInvalidHandle};
    std::shared_ptr<Object> object = name.empty() ? nullptr : Named(name);
    if (object && object->kind != Object::Kind::Mutex) return {{}, platform::Named::Failed, kInvalidHandle};
    const bool existed = object != nullptr;
    if (!existed) {
        object = std::make_shared<Object>();
        object->kind = Object::Kind::Mutex;
        object->name = name;
        if (!name.empty()) names_[name] = object;
    }
    platform::MutexHandle handle{AddHandle(*process, object, kAllAccess)};
    if (existed) return {handle, platform::Named::Existing, kAlreadyExists};
    return {handle, platform::Named::Created, 0};
}

platform::WaitResult SimKernel::WaitForMutex(platform::ProcessId by, platform::MutexHandle mutex,
                                             std::uint32_t milliseconds) {
    std::shared_ptr<Object> object = Lookup(by, mutex.Value(), 0);
    if (!object || object->kind != Object::Kind::Mutex) return platform::WaitResult::Failed;
    // A mutex held by another process blocks, ending in a timeout or an abort. The holder itself
    // acquires it again, raising the count.
    if (object->holder != 0 && object->holder != by) return WaitBlocked(milliseconds, "mutex " + object->name);
    object->holder = by;
    ++object->count;
    // The abandoned mark is cleared by the first acquirer, which is told Abandoned but holds the
    // mutex all the same.
    if (!std::exchange(object->abandoned, false)) return platform::WaitResult::Signaled;
    return platform::WaitResult::Abandoned;
}

bool SimKernel::ReleaseMutex(platform::ProcessId by, platform::MutexHandle mutex) {
    std::shared_ptr<Object> object = Lookup(by, mutex.Value(), 0);
    if (!object || object->kind != Object::Kind::Mutex || object->holder != by) return false;
    // Each acquisition needs its own release: a mutex acquired twice is free only after the second
    // release.
    if (--object->count == 0) object->holder = 0;
    return true;
}

platform::NamedObject<platform::MappingHandle> SimKernel::CreateFileMapping(platform::ProcessId by,
                                                                           const std::string& name,
                                                                           std::uint32_t size) {
    Process* process = Live(by);
    if (process == nullptr) return {{}, platform::Named::Failed, kInvalidHandle};
    std::shared_ptr<Object> object = name.empty() ? nullptr : Named(name);
    if (object && object->kind != Object::Kind::Mapping) return {{}, platform::Named::Failed, kInvalidHandle};
    // An existing mapping keeps its size, and the requested size is ignored.
    if (object) return {platform::MappingHandle{AddHandle(*process, object, kAllAccess)}, platform::Named::Existing,
                        kAlreadyExists};
    // Only a new mapping needs a size; the memory starts as zeros.
    if (size == 0) return {{}, platform::Named::Failed, kInvalidParameter};
    object = std::make_shared<Object>();
    object->kind = Object::Kind::Mapping;
    object->name = name;
    object->bytes.assign(size, 0);
    if (!name.empty()) names_[name] = object;
    return {platform::MappingHandle{AddHandle(*process, object, kAllAccess)}, platform::Named::Created, 0};
}

platform::MappedView SimKernel::MapView(platform::ProcessId by, platform::MappingHandle mapping, std::size_t size) {
    Process* process = Live(by);
    std::shared_ptr<Object> object = Lookup(by, mapping.Value(), 0);
    if (process == nullptr || !object || object->kind != Object::Kind::Mapping) return {};
    // A length larger than the mapping fails rather than being cut down.
    if (size == 0) size = object->bytes.size();  // a length of 0 maps the whole mapping
    if (size > object->bytes.size()) return {};
    // The view's address is the vector's data, which stays valid because the bytes are never
    // resized. The entry keeps the object, so the memory survives CloseHandle.
    process->views.emplace(object->bytes.data(), object);
    return {{object->bytes.data(), size}};
}

bool SimKernel::UnmapView(platform::ProcessId by, platform::MappedView view) {
    Process* process = Live(by);
    if (process == nullptr) return false;
    // A view is found by its start address; of several views of one mapping, one entry is removed
    // per call.
    auto it = process->views.find(view.bytes.data());
    if (it == process->views.end()) return false;
    process->views.erase(it);
    return true;
}

// --- windows ---

SimKernel::Window* SimKernel::FindWindow(platform::WindowHandle window) {
    // A linear search over the z-ordered list that finds dead windows too; callers check alive.
    for (Window& each : windows_) {
        if (each.handle == window) return &each;
    }
    return nullptr;
}

const SimKernel::Window* SimKernel::FindWindow(platform::WindowHandle window) const {
    // The non-const search changes nothing, so casting away const here only avoids writing it
    // twice.
    return const_cast<SimKernel*>(this)->FindWindow(window);
}

platform::WindowHandle SimKernel::CreateWindow(platform::ProcessId process, const std::string& title,
                                               std::uint32_t exStyle, platform::WindowHandle owner) {
    Window window;
    window.handle = platform::WindowHandle{nextWindow_};
    // Window handles advance by 2 from their own counter, separate from process and object
    // handles.
    nextWindow_ += 2;
    window.process = process;
    window.thread = process + 2;  // the process's one thread
    window.owner = owner;
    window.exStyle = exStyle;
    window.title = title;
    // Inserted at the front, a new window becomes the topmost in WindowsInZOrder.
    windows_.insert(windows_.begin(), window);
    return window.handle;
}

void SimKernel::DestroyWindow(platform::WindowHandle window) {
    // A destroyed window stays in the list, marked dead, and drops out of the z-order and the
    // queries.
    if (Window* found = FindWindow(window)) found->alive = false;
}

std::vector<platform::WindowHandle> SimKernel::WindowsInZOrder() const {
    std::vector<platform::WindowHandle> order;
    for (const Window& window : windows_) {
        if (window.alive) order.push_back(window.handle);
    }
    return order;
}

platform::WindowOwnerIds SimKernel::WindowIds(platform::WindowHandle window) const {
    const Window* found = FindWindow(window);
    if (found == nullptr || !found->alive) return {};
    return {found->process, found->thread};
}

platform::WindowHandle SimKernel::Owner(platform::WindowHandle window) const {
    const Window* found = FindWindow(window);
    return found != nullptr && found->alive ? found->owner : platform::WindowHandle{};
}

std::uint32_t SimKernel::ExStyle(platform::WindowHandle window) const {
    const Window* found = FindWindow(window);
    return found != nullptr && found->alive ? found->exStyle : 0;
}

std::string SimKernel::Title(platform::WindowHandle window) const {
    const Window* found = FindWindow(window);
    return found != nullptr && found->alive ? found->title : std::string();
}

bool SimKernel::Post(platform::WindowHandle window, const PostedMessage& message) {
    Window* found = FindWindow(window);
    if (found == nullptr || !found->alive) return false;
    found->posted.push_back(message);
    return true;
}

std::vector<PostedMessage> SimKernel::Posted(platform::WindowHandle window) const {
    const Window* found = FindWindow(window);
    // Unlike the other queries, this returns the messages of a dead window as well.
    return found == nullptr ? std::vector<PostedMessage>{} : found->posted;
}

// Lists processes in id order, then named objects that still exist in name order, then live
// windows from top to bottom with their posted messages.
std::string SimKernel::Dump() const {
    std::ostringstream out;
    for (const auto& [id, process] : processes_) {
        out << "process " << id << " \"" << process->info.commandLine << "\" in " << process->info.currentFolder;
        if (process->info.exitCode) out << " ended " << *process->info.exitCode;
        out << ", " << process->handles.size() << " handles, " << process->views.size() << " views\n";
    }
    for (const auto& [name, weak] : names_) {
        std::shared_ptr<Object> object = weak.lock();
        if (!object) continue;
        out << (object->kind == Object::Kind::Mutex ? "mutex " : "mapping ") << name;
        if (object->kind == Object::Kind::Mutex)
            out << " holder " << object->holder << (object->abandoned ? " abandoned" : "");
        else
            out << " size " << object->bytes.size();
        out << '\n';
    }
    for (const Window& window : windows_) {
        if (!window.alive) continue;
        out << "window " << window.handle.Value() << " of " << window.process << " \"" << window.title << "\"";
        for (const PostedMessage& message : window.posted)
            out << " [" << message.message << ' ' << message.wParam << ' ' << message.lParam << ']';
        out << '\n';
    }
    return out.str();
}

}  // namespace sim
