/*
 * Simulates the Windows shell calls used by setup. OpenDocument records each address, and
 * CoInitialize sets an initialised flag that CreateShellLink requires. Each link is an entry in
 * objects_ whose handle number comes from nextObject_. QueryPersistFile hands out that number plus
 * one, mapped back through persistOf_, and adds one reference; the entry is erased when its
 * references reach zero. SaveLink writes LinkFileText's "[ShellLink]" text through files_, and
 * ReadLink parses those Key=value lines back with MAX_PATH and INFOTIPSIZE cuts. A
 * faults_.ShouldFail hit on a call's name makes that call fail before it changes anything.
 */
#include "platform/sim/SimShell.h"

namespace sim {

namespace {

// The longest path that SetPath keeps, that a save takes and that GetPath
// and GetWorkingDirectory give back: MAX_PATH with its zero.
constexpr std::size_t kMaxLinkPath = 259;
// What GetDescription gives back into a buffer of INFOTIPSIZE bytes.
constexpr std::size_t kMaxDescriptionRead = 1023;
// ShellExecute reports success with any value above 32, so callers test the range rather than this
// exact value.
constexpr std::intptr_t kShellExecuteOk = 42;
constexpr std::intptr_t kShellExecuteFailed = 2;  // SE_ERR_FNF

// "Key=value" lines of a saved link file.
constexpr const char* kPathKey = "Path=";
constexpr const char* kWorkingDirectoryKey = "WorkingDirectory=";
constexpr const char* kDescriptionKey = "Description=";

// Writes into value only when line starts with key, so a line with another key leaves value as it
// was; "Path=C:\a" with key "Path=" gives "C:\a".
bool TakeValue(const std::string& line, const std::string& key, std::string& value) {
    if (line.compare(0, key.size(), key) != 0) return false;
    value = line.substr(key.size());
    return true;
}

}  // namespace

std::string SimShell::LinkFileText(const platform::LinkFields& fields) {
    return std::string("[ShellLink]\n") + kPathKey + fields.path + "\n" + kWorkingDirectoryKey +
           fields.workingDirectory + "\n" + kDescriptionKey + fields.description + "\n";
}

std::intptr_t SimShell::OpenDocument(const std::string& address) {
    // A failed open records nothing, so OpenedDocuments lists only successful opens.
    if (faults_.ShouldFail("ShellExecute")) return kShellExecuteFailed;
    opened_.push_back(address);
    return kShellExecuteOk;
}

platform::HResult SimShell::CoInitialize() {
    // Counted before the fault check, so faulted and repeated calls are counted too.
    ++coInitializeCalls_;
    if (faults_.ShouldFail("CoInitialize")) return platform::hr::Fail;
    if (initialised_) return platform::hr::False;
    initialised_ = true;
    return platform::hr::Ok;
}

platform::HResult SimShell::CreateShellLink(platform::ShellLinkObject& link) {
    // Cleared first so that every failing path leaves the caller holding None.
    link = platform::ShellLinkObject::None;
    if (faults_.ShouldFail("CoCreateInstance")) return platform::hr::Fail;
    if (!initialised_) return platform::hr::NotInitialized;
    // Handles go 0x1000, 0x1010, 0x1020; stepping by 0x10 keeps each link's persist handle (link +
    // 1, e.g. 0x1001) apart from every link handle.
    link = static_cast<platform::ShellLinkObject>(nextObject_);
    objects_[nextObject_] = LinkObject{};
    nextObject_ += 0x10;
    return platform::hr::Ok;
}

SimShell::LinkObject* SimShell::Find(platform::ShellLinkObject link) {
    auto it = objects_.find(static_cast<std::uintptr_t>(link));
    return it == objects_.end() ? nullptr : &it->second;
}

SimShell::LinkObject* SimShell::Find(platform::PersistFileObject file) {
    auto persist = persistOf_.find(static_cast<std::uintptr_t>(file));
    return persist == persistOf_.end() ? nullptr : Find(static_cast<platform::ShellLinkObject>(persist->second));
}

platform::HResult SimShell::QueryPersistFile(platform::ShellLinkObject link, platform::PersistFileObject& file) {
    file = platform::PersistFileObject::None;
    LinkObject* object = Find(link);
    // A faulted call and an unknown link give the same NoInterface answer, and file stays None.
    if (faults_.ShouldFail("QueryInterface") || object == nullptr) return platform::hr::NoInterface;
    const auto linkId = static_cast<std::uintptr_t>(link);
    file = static_cast<platform::PersistFileObject>(linkId + 1);
    // Each successful query adds one reference, which Release of this persist handle gives back.
    persistOf_[linkId + 1] = linkId;
    ++object->references;
    return platform::hr::Ok;
}

platform::HResult SimShell::SetLinkPath(platform::ShellLinkObject link, const std::string& path) {
    LinkObject* object = Find(link);
    if (faults_.ShouldFail("SetPath") || object == nullptr) return platform::hr::Fail;
    // An over-long path is refused with False, the same answer as a missing target, but
    // fields.path keeps its old value; 260 characters is refused, 259 kept.
    if (path.size() > kMaxLinkPath) return platform::hr::False;
    object->fields.path = path;
    // The path is stored before the existence check, so a missing target is kept and still
    // answered with False.
    return files_.Exists(path) ? platform::hr::Ok : platform::hr::False;
}

platform::HResult SimShell::SetLinkDescription(platform::ShellLinkObject link, const std::string& description) {
    LinkObject* object = Find(link);
    if (faults_.ShouldFail("SetDescription") || object == nullptr) return platform::hr::Fail;
    object->fields.description = description;
    return platform::hr::Ok;
}

platform::HResult SimShell::SetLinkWorkingDirectory(platform::ShellLinkObject link, const std::string& folder) {
    LinkObject* object = Find(link);
    if (faults_.ShouldFail("SetWorkingDirectory") || object == nullptr) return platform::hr::Fail;
    object->fields.workingDirectory = folder;
    return platform::hr::Ok;
}

platform::HResult SimShell::SaveLink(platform::PersistFileObject file, const std::string& path) {
    LinkObject* object = Find(file);
    if (faults_.ShouldFail("Save") || object == nullptr) return platform::hr::Fail;
    // Refused before anything is written, so no file appears for a path over 259 characters.
    if (path.size() > kMaxLinkPath) return platform::hr::Fail;
    // The file system's last error becomes the HRESULT, e.g. a missing folder gives 0x80070003.
    if (!files_.WriteFile(path, LinkFileText(object->fields))) return platform::hr::FromWin32(files_.LastError());
    return platform::hr::Ok;
}

void SimShell::ReleaseReference(std::uintptr_t link) {
    auto it = objects_.find(link);
    // A link queried for its persist handle holds two references and stays alive until both
    // Releases have run.
    if (it != objects_.end() && --it->second.references == 0) objects_.erase(it);
}

void SimShell::Release(platform::ShellLinkObject link) { ReleaseReference(static_cast<std::uintptr_t>(link)); }

void SimShell::Release(platform::PersistFileObject file) {
    auto persist = persistOf_.find(static_cast<std::uintptr_t>(file));
    if (persist == persistOf_.end()) return;
    const std::uintptr_t link = persist->second;
    // Erased before the reference is dropped, so a second Release of the same persist handle finds
    // nothing and does nothing.
    persistOf_.erase(persist);
    ReleaseReference(link);
}

void SimShell::NotifyAssociationsChanged() {
    ++notifications_;
    notifiedFrom_.push_back(files_.GetCurrentDirectory());
}

bool SimShell::ReadLink(const std::string& path, platform::LinkFields& fields) {
    if (faults_.ShouldFail("IPersistFile::Load")) return false;
    auto text = files_.ReadFile(path);
    // Text without the header at its very start is refused, and fields keeps what it held.
    if (!text || text->rfind("[ShellLink]\n", 0) != 0) return false;
    // Reset so that a key absent from the file reads back empty.
    fields = {};
    std::size_t at = 0;
    while (at < text->size()) {
        std::size_t end = text->find('\n', at);
        // A last line without a line feed is still read.
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(at, end - at);
        // The header and unknown lines match no key and are skipped; a repeated key leaves its
        // last value.
        if (!TakeValue(line, kPathKey, fields.path) && !TakeValue(line, kWorkingDirectoryKey, fields.workingDirectory))
            (void)TakeValue(line, kDescriptionKey, fields.description);
        at = end + 1;
    }
    // Only the working folder and the description are cut on read; a 2000-character description
    // reads back as its first 1023 characters, while the path is never cut.
    if (fields.workingDirectory.size() > kMaxLinkPath) fields.workingDirectory.resize(kMaxLinkPath);
    if (fields.description.size() > kMaxDescriptionRead) fields.description.resize(kMaxDescriptionRead);
    return true;
}

}  // namespace sim
