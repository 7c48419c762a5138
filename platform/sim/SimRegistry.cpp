/*
 * Keeps an in-memory registry as a tree of shared Key nodes under four root nodes, and answers the
 * platform Registry calls against it with Win32-style error codes. Each interface call first
 * consults the fault injection. It then resolves its handle through Resolve, which takes root keys
 * directly and other handles from handles_, and applies the access and deleted-key checks of
 * Usable before splitting and walking the subkey path, following links. Handles share ownership of
 * their key, so a deleted key stays alive, marked deleted, until every handle to it is closed. The
 * set-up and inspection helpers walk paths from root keys without handles, access checks or
 * faults, and Dump renders the whole tree as text.
 */
#include "platform/sim/SimRegistry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "platform/Errors.h"

namespace sim {

using platform::RegAccess;
using platform::RegKey;
using platform::RegType;
using platform::RegValue;
namespace err = platform::err;

// One node of the tree. It derives from enable_shared_from_this because NewHandle and the
// constructor turn a raw Key* back into shared ownership, which works only for nodes created
// through make_shared, as every node here is.
struct SimRegistry::Key : std::enable_shared_from_this<Key> {
    struct Value {
        std::string name;
        RegType type = RegType::None;
        std::string bytes;
    };

    // Kept with the case it was created with; lookups compare it through Upper.
    std::string name;
    // Non-owning back pointer to the owning key. It is null for the root nodes and for a key
    // detached by Delete or by unloading a hive; Delete relies on this to refuse roots.
    Key* parent = nullptr;
    std::vector<std::shared_ptr<Key>> subkeys;  // sorted by upper-cased name
    std::vector<Value> values;                  // in the order they were first set
    // Set once Delete has detached the key; handles that still hold it then get KeyDeleted from
    // Usable.
    bool deleted = false;
    bool undeletable = false;        // a hive root, or a key the system keeps
    bool refusesFullAccess = false;  // its security grants reading only
    std::string link;                // a link's target, as its SymbolicLinkValue names it
};

namespace {

using Key = SimRegistry::Key;

// Windows compares registry names by their upper-cased form. Only ASCII
// letters are folded here; the setup's names are all ASCII.
std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The size test rejects early; since Upper changes only ASCII letters, equal names always have
// equal sizes.
bool SameName(const std::string& a, const std::string& b) { return a.size() == b.size() && Upper(a) == Upper(b); }

// Linear, case-insensitive search returning a non-owning pointer; the parent's shared pointer
// keeps the key alive.
Key* FindSubkey(const Key& key, const std::string& name) {
    for (const auto& sub : key.subkeys) {
        if (SameName(sub->name, name)) return sub.get();
    }
    return nullptr;
}

// Inserts a subkey at its place in the order of upper-cased names, which is
// the order RegEnumKeyA reports.
Key* InsertSubkey(Key& parent, std::shared_ptr<Key> sub) {
    std::string upper = Upper(sub->name);
    // The new key goes before the first sibling whose upper-cased name is greater, so after any
    // equal ones: with Alpha and Gamma present, "beta" (BETA) lands between them.
    auto at = std::find_if(parent.subkeys.begin(), parent.subkeys.end(),
                           [&](const std::shared_ptr<Key>& other) { return Upper(other->name) > upper; });
    // Setting parent here lets IsInside, Delete and DumpKey climb from a new or restored key.
    sub->parent = &parent;
    return parent.subkeys.insert(at, std::move(sub))->get();
}

// Creates an empty key with the given name and places it in sorted order; the parent owns it and a
// non-owning pointer is returned.
Key* AddSubkey(Key& parent, const std::string& name) {
    auto sub = std::make_shared<Key>();
    sub->name = name;
    return InsertSubkey(parent, std::move(sub));
}

// Removes a child by identity, not by name, and hands back ownership; the caller decides whether
// the key is dropped, marked deleted, or kept as an unloaded hive. Clearing parent makes the
// detached key a root of its own.
std::shared_ptr<Key> DetachSubkey(Key& parent, const Key* sub) {
    auto it = std::find_if(parent.subkeys.begin(), parent.subkeys.end(),
                           [&](const std::shared_ptr<Key>& other) { return other.get() == sub; });
    std::shared_ptr<Key> detached = *it;
    parent.subkeys.erase(it);
    detached->parent = nullptr;
    return detached;
}

Key::Value* FindValue(Key& key, const std::string& name) {
    for (auto& value : key.values) {
        if (SameName(value.name, name)) return &value;
    }
    return nullptr;
}

void StoreValue(Key& key, const std::string& name, RegType type, const std::string& bytes) {
    // Replacing keeps the value's place in the order and the case of the name it was first set
    // with; only the type and bytes change.
    if (Key::Value* existing = FindValue(key, name)) {
        existing->type = type;
        existing->bytes = bytes;
        return;
    }
    key.values.push_back({name, type, bytes});
}

// The names of a key path. A leading backslash is a bad path name (below
// HKEY_CLASSES_ROOT one is allowed and skipped); empty names between or
// after backslashes are skipped, as Wine does.
struct SplitPath {
    long error = err::Success;
    std::vector<std::string> names;
};

SplitPath Split(const std::string& path, bool leadingBackslashAllowed) {
    SplitPath result;
    std::size_t start = 0;
    if (!path.empty() && path[0] == '\\') {
        if (!leadingBackslashAllowed) {
            result.error = err::BadPathname;
            return result;
        }
        // Under HKEY_CLASSES_ROOT, "\\CLSID" is read as CLSID.
        start = 1;
    }
    // The loop runs once more after the last backslash, so trailing text is taken, and the end >
    // start test drops empty pieces. Example: "A\\\\B\\" gives A and B. An empty path gives no
    // names, which callers read as the starting key itself.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) result.names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Plain walk that never follows links; a missing name at any level yields null.
Key* Walk(Key* key, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        if (key == nullptr) return nullptr;
        key = FindSubkey(*key, name);
    }
    return key;
}

// True when the key is the ancestor itself or lies below it, found by climbing parent pointers.
bool IsInside(const Key* key, const Key* ancestor) {
    for (; key != nullptr; key = key->parent) {
        if (key == ancestor) return true;
    }
    return false;
}

// The failure that an injected fault reports for each operation.
long InjectedFailure(const std::string& operation) {
    return operation == "RegCloseKey" ? err::InvalidHandle : err::AccessDenied;
}

const char* TypeName(RegType type) {
    static const std::array<std::pair<RegType, const char*>, 7> kNames = {{
        {RegType::None, "REG_NONE"},
        {RegType::Sz, "REG_SZ"},
        {RegType::ExpandSz, "REG_EXPAND_SZ"},
        {RegType::Binary, "REG_BINARY"},
        {RegType::Dword, "REG_DWORD"},
        {RegType::MultiSz, "REG_MULTI_SZ"},
        {RegType::Link, "REG_LINK"},
    }};
    // Types outside the table print as "REG_?".
    for (const auto& [value, name] : kNames) {
        if (value == type) return name;
    }
    return "REG_?";
}

std::string Hex(unsigned char byte) {
    char text[8];
    // Two upper-case hex digits, e.g. 10 becomes "0A".
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// String data in quotes, without its terminating zero; other zeros and
// unprintable bytes as \xNN, and a note when the terminating zero is missing.
std::string QuotedText(const std::string& bytes) {
    // Only the last byte counts as the terminator. "ab\0" prints "ab", "ab" prints "ab" with the
    // note, and a multi-string "a\0b\0\0" prints "a\x00b\x00". Bytes from 0x80 up are copied
    // unchanged.
    bool terminated = !bytes.empty() && bytes.back() == '\0';
    std::string body = terminated ? bytes.substr(0, bytes.size() - 1) : bytes;
    std::string out = "\"";
    for (char c : body) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x" + Hex(byte);
        } else {
            out += c;
        }
    }
    out += '"';
    if (!terminated) out += " (no terminating zero)";
    return out;
}

std::string DataText(const Key::Value& value) {
    bool text = value.type == RegType::Sz || value.type == RegType::ExpandSz || value.type == RegType::MultiSz;
    if (text) return QuotedText(value.bytes);
    // Four-byte DWORDs are read little-endian, so bytes 78 56 34 12 show as 0x12345678; a DWORD of
    // any other size falls through to the byte list.
    if (value.type == RegType::Dword && value.bytes.size() == 4) {
        std::uint32_t number = 0;
        for (std::size_t i = 4; i-- > 0;) number = (number << 8) | static_cast<unsigned char>(value.bytes[i]);
        char out[16];
        std::snprintf(out, sizeof out, "0x%08X", static_cast<unsigned>(number));
        return out;
    }
    // Every other type prints as spaced hex bytes, e.g. [01 FF]; empty data gives [].
    std::string out = "[";
    for (std::size_t i = 0; i < value.bytes.size(); ++i) {
        if (i > 0) out += ' ';
        out += Hex(static_cast<unsigned char>(value.bytes[i]));
    }
    return out + "]";
}

// Prints a key's values first, then each subkey's line and contents, two spaces deeper per level.
// The current user's hive reappears under HKEY_USERS, where its line carries a note and its
// contents are not repeated.
void DumpKey(const Key& key, int depth, const Key* currentUser, std::string& out) {
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    for (const auto& value : key.values) {
        // The empty name is the key's default value.
        std::string name = value.name.empty() ? "(Default)" : "\"" + value.name + "\"";
        out += indent + name + " = " + TypeName(value.type) + " " + DataText(value) + "\n";
    }
    for (const auto& sub : key.subkeys) {
        out += indent + sub->name;
        if (sub->refusesFullAccess) out += "  [refuses full access]";
        if (sub.get() == currentUser) {
            out += "  (HKEY_CURRENT_USER, shown above)\n";
            continue;
        }
        out += "\n";
        DumpKey(*sub, depth + 1, currentUser, out);
    }
}

}  // namespace

SimRegistry::SimRegistry(Faults& faults)
    : faults_(faults),
      localMachine_(std::make_shared<Key>()),
      classesRoot_(std::make_shared<Key>()),
      users_(std::make_shared<Key>()),
      currentUserSid_("S-1-5-21-1004336348-1177238915-682003330-1000") {
    localMachine_->name = "HKEY_LOCAL_MACHINE";
    classesRoot_->name = "HKEY_CLASSES_ROOT";
    users_->name = "HKEY_USERS";
    // Only these hives are seeded; HKEY_CLASSES_ROOT starts empty.
    for (const char* hive : {"SOFTWARE", "SYSTEM"}) AddSubkey(*localMachine_, hive)->undeletable = true;
    Key* defaultHive = AddSubkey(*users_, ".Default");
    defaultHive->undeletable = true;
    AddSubkey(*defaultHive, "Software");
    Key* user = AddSubkey(*users_, currentUserSid_);
    user->undeletable = true;
    AddSubkey(*user, "Software");
    // currentUser_ shares the node that HKEY_USERS holds under the SID, so writes through either
    // root reach the same keys.
    currentUser_ = user->shared_from_this();
}

SimRegistry::~SimRegistry() = default;

SimRegistry::Key* SimRegistry::RootKey(RegKey root) const {
    // The predefined root handle values map to their nodes; any other value gives null, so Resolve
    // looks it up among opened handles.
    switch (root.value()) {
        case platform::kClassesRoot.value(): return classesRoot_.get();
        case platform::kCurrentUser.value(): return currentUser_.get();
        case platform::kLocalMachine.value(): return localMachine_.get();
        case platform::kUsers.value(): return users_.get();
        default: return nullptr;
    }
}

SimRegistry::Target SimRegistry::Resolve(RegKey key) const {
    // Root keys carry full rights and need no entry in handles_.
    if (Key* root = RootKey(key)) return {err::Success, root, Rights::Full};
    auto it = handles_.find(key);
    // Closed, never-issued and stale handles end here.
    if (it == handles_.end()) return {err::InvalidHandle, nullptr, Rights::QueryOnly};
    return {err::Success, it->second.key.get(), it->second.rights};
}

namespace {

// The access check of a handle, then the check that its key still exists:
// Windows checks the handle's access before it looks at the key.
long Usable(long resolveError, const Key* key, bool allowed) {
    if (resolveError != err::Success) return resolveError;
    if (!allowed) return err::AccessDenied;
    if (key->deleted) return err::KeyDeleted;
    return err::Success;
}

}  // namespace

// RegCreateKeyA asks for MAXIMUM_ALLOWED: full access, or reading only
// where the key's security grants no more.
SimRegistry::Rights SimRegistry::MaximumAllowed(const Key& key) {
    return key.refusesFullAccess ? Rights::Read : Rights::Full;
}

RegKey SimRegistry::NewHandle(Key* key, Rights rights) {
    RegKey handle = nextHandle_;
    nextHandle_ += 4;  // handle values are multiples of four and never reused, so a stale one stays invalid
    // The shared pointer keeps the key alive after deletion, so a later call can report
    // KeyDeleted. The owner is the running process, which CloseHandlesOf uses.
    handles_[handle] = {key->shared_from_this(), rights, runningProcess_};
    return handle;
}

long SimRegistry::OpenKey(RegKey parent, const std::string& subKey, RegAccess access, RegKey& opened) {
    // Cleared first so every failing path leaves 0.
    opened = 0;
    if (faults_.ShouldFail("RegOpenKey")) return InjectedFailure("RegOpenKey");
    // Links are followed at every level, the last included.
    return Open(parent, subKey, access, false, opened);
}

long SimRegistry::OpenKeyItself(RegKey parent, const std::string& subKey, RegKey& opened) {
    opened = 0;
    if (faults_.ShouldFail("RegOpenKey")) return InjectedFailure("RegOpenKey");
    // Always asks for full access and leaves a link at the last name unfollowed, so the link key
    // itself can be deleted through DeleteOpenedKey.
    return Open(parent, subKey, RegAccess::AllAccess, true, opened);
}

Key* SimRegistry::Followed(Key* key) const {
    constexpr int kMostLinks = 8;
    // Each pass replaces a link key with the key its target names, ending at a key with no link or
    // at null. At most eight links are followed; a ninth, or a cycle, gives null.
    for (int hops = 0; key != nullptr && !key->link.empty(); ++hops) {
        if (hops == kMostLinks) return nullptr;
        // Only the prefix is compared upper-cased; the remaining text is split and matched
        // case-insensitively anyway. Example: "\\Registry\\Machine\\SOFTWARE\\Other" walks
        // SOFTWARE, then Other, under HKEY_LOCAL_MACHINE.
        const std::string target = Upper(key->link);
        const std::string machine = "\\REGISTRY\\MACHINE";
        const std::string user = "\\REGISTRY\\USER";
        // Target names are walked with Walk, so links along the target path are not followed; the
        // next pass checks only the key reached for a further link. A target under neither prefix
        // resolves to nothing.
        if (target.rfind(machine, 0) == 0)
            key = Walk(localMachine_.get(), Split(key->link.substr(machine.size()), true).names);
        else if (target.rfind(user, 0) == 0)
            key = Walk(users_.get(), Split(key->link.substr(user.size()), true).names);
        else
            key = nullptr;
    }
    return key;
}

Key* SimRegistry::WalkFollowing(Key* from, const std::vector<std::string>& names, bool openLink) const {
    Key* key = from;
    for (std::size_t i = 0; i < names.size() && key != nullptr; ++i) {
        key = FindSubkey(*key, names[i]);
        // Following each intermediate key lets a path through a link continue in the link's
        // target.
        if (!(openLink && i + 1 == names.size())) key = Followed(key);
    }
    return key;
}

long SimRegistry::Open(RegKey parent, const std::string& subKey, RegAccess access, bool openLink, RegKey& opened) {
    Target from = Resolve(parent);
    // Opening needs no particular access on the parent handle, only a valid, undeleted key.
    if (long error = Usable(from.error, from.key, true)) return error;
    // Only a path given relative to HKEY_CLASSES_ROOT itself may start with a backslash.
    SplitPath path = Split(subKey, parent == platform::kClassesRoot);
    if (path.error != err::Success) return path.error;
    Key* target = WalkFollowing(from.key, path.names, openLink);
    // Either a missing key or a link whose target is missing.
    if (target == nullptr) return err::FileNotFound;
    // This check comes before the root-key case, so it applies there too.
    if (access == RegAccess::AllAccess && target->refusesFullAccess) return err::AccessDenied;
    // Opening a root key itself gives back the predefined handle, as Wine does.
    if (path.names.empty() && RootKey(parent) != nullptr) {
        opened = parent;
        return err::Success;
    }
    // Access values outside this table are treated as query-only.
    static const std::array<std::pair<RegAccess, Rights>, 3> kRights = {{
        {RegAccess::Read, Rights::Read},
        {RegAccess::QueryValue, Rights::QueryOnly},
        {RegAccess::AllAccess, Rights::Full},
    }};
    Rights rights = Rights::QueryOnly;
    for (const auto& [asked, granted] : kRights) {
        if (asked == access) rights = granted;
    }
    opened = NewHandle(target, rights);
    return err::Success;
}

long SimRegistry::CreateKey(RegKey parent, const std::string& subKey, RegKey& opened) {
    opened = 0;
    if (faults_.ShouldFail("RegCreateKey")) return InjectedFailure("RegCreateKey");
    Target from = Resolve(parent);
    if (long error = Usable(from.error, from.key, true)) return error;
    SplitPath path = Split(subKey, parent == platform::kClassesRoot);
    if (path.error != err::Success) return path.error;
    // A missing key is created only below a key that grants creating
    // subkeys: through the handle's own access for the first level, and the
    // most access each key allows below that. (Wine does not check this;
    // Windows does.)
    Key* key = from.key;
    // At the first missing level the handle's own rights decide; below it, MaximumAllowed of the
    // key just reached decides. Example: through a KEY_READ handle, "A\\B" with A present and not
    // refusing creates B, but with A missing it fails before anything is created.
    Rights rights = from.rights;
    for (const auto& name : path.names) {
        Key* sub = FindSubkey(*key, name);
        // A link met on the way is replaced by its target, so new keys go into the target's tree;
        // a dangling link gives FileNotFound.
        if (sub != nullptr && !sub->link.empty()) {
            sub = Followed(sub);
            if (sub == nullptr) return err::FileNotFound;
        }
        if (sub == nullptr) {
            if (rights != Rights::Full) return err::AccessDenied;
            // Keys created at earlier levels remain if a later level is refused.
            sub = AddSubkey(*key, name);
        }
        key = sub;
        rights = MaximumAllowed(*key);
    }
    if (path.names.empty() && RootKey(parent) != nullptr) {
        opened = parent;
        return err::Success;
    }
    // The returned handle gets the most access the final key allows.
    opened = NewHandle(key, MaximumAllowed(*key));
    return err::Success;
}

long SimRegistry::QueryValue(RegKey key, const std::string& name, std::size_t bufferSize, RegValue& value) {
    // Cleared first so a failed query, MoreData included, returns no data.
    value = {};
    if (faults_.ShouldFail("RegQueryValue")) return InjectedFailure("RegQueryValue");
    Target target = Resolve(key);
    if (long error = Usable(target.error, target.key, true)) return error;
    const Key::Value* found = FindValue(*target.key, name);
    if (found == nullptr) return err::FileNotFound;
    // bufferSize is compared with the stored byte count: 5 bytes with a 4-byte buffer give
    // MoreData.
    if (found->bytes.size() > bufferSize) return err::MoreData;
    value = {found->type, found->bytes};
    return err::Success;
}

long SimRegistry::SetValue(RegKey key, const std::string& name, RegType type, const std::string& bytes) {
    if (faults_.ShouldFail("RegSetValue")) return InjectedFailure("RegSetValue");
    Target target = Resolve(key);
    // Only a full-access handle may write; root keys count as full.
    if (long error = Usable(target.error, target.key, target.rights == Rights::Full)) return error;
    StoreValue(*target.key, name, type, bytes);
    return err::Success;
}

long SimRegistry::DeleteValue(RegKey key, const std::string& name) {
    if (faults_.ShouldFail("RegDeleteValue")) return InjectedFailure("RegDeleteValue");
    Target target = Resolve(key);
    // Needs full access; the value must exist.
    if (long error = Usable(target.error, target.key, target.rights == Rights::Full)) return error;
    auto& values = target.key->values;
    auto it = std::find_if(values.begin(), values.end(), [&](const Key::Value& v) { return SameName(v.name, name); });
    if (it == values.end()) return err::FileNotFound;
    values.erase(it);
    return err::Success;
}

long SimRegistry::DeleteKey(RegKey key, const std::string& subKey) {
    if (faults_.ShouldFail("RegDeleteKey")) return InjectedFailure("RegDeleteKey");
    Target from = Resolve(key);
    // Deleting by name checks only that the handle is usable, not its rights; the target's own
    // flags decide in Delete.
    if (long error = Usable(from.error, from.key, true)) return error;
    SplitPath path = Split(subKey, key == platform::kClassesRoot);
    if (path.error != err::Success) return path.error;
    // An empty subkey deletes the key of the handle itself. A link on the
    // way, the last name's included, is followed: its target is deleted.
    Key* target = WalkFollowing(from.key, path.names, false);
    // An empty path gives the handle's own key; for a root key, Delete refuses it because it has
    // no parent.
    return Delete(target);
}

long SimRegistry::DeleteOpenedKey(RegKey key) {
    if (faults_.ShouldFail("NtDeleteKey")) return InjectedFailure("NtDeleteKey");
    Target target = Resolve(key);
    // Needs a full-access handle, such as the one OpenKeyItself returns for a link.
    if (long error = Usable(target.error, target.key, target.rights == Rights::Full)) return error;
    return Delete(target.key);
}

long SimRegistry::Delete(Key* target) {
    if (target == nullptr) return err::FileNotFound;
    // Windows refuses to delete a key with subkeys (STATUS_CANNOT_DELETE),
    // a hive root or root key, and a key whose security withholds deletion;
    // all three come back as AccessDenied.
    bool refused = target->parent == nullptr || target->undeletable || target->refusesFullAccess ||
                   !target->subkeys.empty();
    if (refused) return err::AccessDenied;
    // The key leaves the tree at once. Handles still holding it keep it alive, and deleted makes
    // their later calls fail with KeyDeleted. Keys with subkeys are refused, so only a childless
    // key is ever marked.
    std::shared_ptr<Key> removed = DetachSubkey(*target->parent, target);
    removed->deleted = true;
    return err::Success;
}

long SimRegistry::EnumKey(RegKey key, std::uint32_t index, std::size_t bufferSize, std::string& name) {
    name.clear();
    if (faults_.ShouldFail("RegEnumKey")) return InjectedFailure("RegEnumKey");
    Target target = Resolve(key);
    // Enumerating needs Read or Full rights.
    if (long error = Usable(target.error, target.key, target.rights != Rights::QueryOnly)) return error;
    const auto& subkeys = target.key->subkeys;
    // The index runs over subkeys in their sorted order; an index past the end gives NoMoreItems.
    if (index >= subkeys.size()) return err::NoMoreItems;
    const std::string& found = subkeys[index]->name;
    // The buffer must hold the name plus its terminating zero, so "Run" needs 4.
    if (found.size() + 1 > bufferSize) return err::MoreData;
    name = found;
    return err::Success;
}

long SimRegistry::CloseKey(RegKey key) {
    if (faults_.ShouldFail("RegCloseKey")) return InjectedFailure("RegCloseKey");
    // Root keys are never in handles_, and closing one always succeeds.
    if (RootKey(key) != nullptr) return err::Success;
    // A handle whose key was deleted is still in handles_, so closing it succeeds; closing it a
    // second time gives InvalidHandle.
    return handles_.erase(key) == 1 ? err::Success : err::InvalidHandle;
}

// --- test set-up and inspection ---

bool SimRegistry::AddLink(RegKey root, const std::string& path, const std::string& target) {
    const std::vector<std::string> names = Split(path, true).names;
    // Refuses an empty path and one that already exists; FindPath does not follow links.
    if (names.empty() || FindPath(root, path) != nullptr) return false;
    std::string parent;
    // Joins all names but the last: "A\\B\\L" gives the parent "A\\B", which is created if
    // missing.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) parent += (i ? "\\" : "") + names[i];
    if (!parent.empty()) AddKey(root, parent);
    Key* holder = parent.empty() ? RootKey(root) : FindPath(root, parent);
    if (holder == nullptr) return false;
    Key* link = AddSubkey(*holder, names.back());
    link->link = target;
    // REG_LINK data is the target in UTF-16, without a terminating zero.
    std::string wide;
    // Each character becomes its byte followed by a zero byte, which matches UTF-16 little-endian
    // for ASCII text: "ab" becomes four bytes.
    for (char c : target) wide += std::string{c, '\0'};
    StoreValue(*link, platform::kLinkValueName, RegType::Link, wide);
    return true;
}

SimRegistry::Key* SimRegistry::FindPath(RegKey root, const std::string& path) const {
    // Follows no links; an unknown root gives null through Walk.
    return Walk(RootKey(root), Split(path, true).names);
}

SimRegistry::Key* SimRegistry::MakePath(RegKey root, const std::string& path) {
    Key* key = RootKey(root);
    if (key == nullptr) return nullptr;
    // Creates each missing name under the key before it, without following links.
    for (const auto& name : Split(path, true).names) {
        Key* sub = FindSubkey(*key, name);
        key = sub != nullptr ? sub : AddSubkey(*key, name);
    }
    return key;
}

void SimRegistry::AddKey(RegKey root, const std::string& path) { MakePath(root, path); }

void SimRegistry::SetString(RegKey root, const std::string& path, const std::string& name, const std::string& text) {
    // The data is produced by platform::StringValueBytes.
    SetValue(root, path, name, RegType::Sz, platform::StringValueBytes(text));
}

void SimRegistry::SetValue(RegKey root, const std::string& path, const std::string& name, RegType type,
                           const std::string& bytes) {
    // For an unknown root nothing is stored.
    if (Key* key = MakePath(root, path)) StoreValue(*key, name, type, bytes);
}

std::optional<RegValue> SimRegistry::GetValue(RegKey root, const std::string& path, const std::string& name) const {
    Key* key = FindPath(root, path);
    if (key == nullptr) return std::nullopt;
    const Key::Value* value = FindValue(*key, name);
    if (value == nullptr) return std::nullopt;
    return RegValue{value->type, value->bytes};
}

std::optional<std::string> SimRegistry::GetString(RegKey root, const std::string& path,
                                                  const std::string& name) const {
    std::optional<RegValue> value = GetValue(root, path, name);
    if (!value) return std::nullopt;
    // When there is no zero byte, find returns npos and the whole data is kept.
    return value->bytes.substr(0, value->bytes.find('\0'));
}

bool SimRegistry::KeyExists(RegKey root, const std::string& path) const { return FindPath(root, path) != nullptr; }

std::vector<std::string> SimRegistry::SubkeyNames(RegKey root, const std::string& path) const {
    std::vector<std::string> names;
    if (Key* key = FindPath(root, path)) {
        for (const auto& sub : key->subkeys) names.push_back(sub->name);
    }
    return names;
}

void SimRegistry::LoadUserHive(const std::string& sid) {
    // A hive that is already loaded is left as it is.
    if (FindSubkey(*users_, sid) != nullptr) return;
    // Unloaded hives are kept by upper-cased SID, so a load in any letter case finds them; a
    // restored hive keeps its contents and flags and returns to its sorted place.
    auto stored = unloadedHives_.find(Upper(sid));
    if (stored != unloadedHives_.end()) {
        InsertSubkey(*users_, stored->second);
        unloadedHives_.erase(stored);
        return;
    }
    // A hive never seen before starts empty and cannot be deleted.
    AddSubkey(*users_, sid)->undeletable = true;
}

bool SimRegistry::HasHandleInside(const Key* hive) const {
    // Any handle whose key is the hive itself or lies below it counts.
    return std::any_of(handles_.begin(), handles_.end(),
                       [&](const auto& entry) { return IsInside(entry.second.key.get(), hive); });
}

bool SimRegistry::UnloadUserHive(const std::string& sid) {
    Key* hive = FindSubkey(*users_, sid);
    // The current user's hive stays loaded because HKEY_CURRENT_USER points to it.
    if (hive == nullptr || hive == currentUser_.get() || HasHandleInside(hive)) return false;
    unloadedHives_[Upper(sid)] = DetachSubkey(*users_, hive);
    return true;
}

bool SimRegistry::DenyFullAccess(RegKey root, const std::string& path) {
    Key* key = FindPath(root, path);
    if (key == nullptr) return false;
    // Afterwards, opening with KEY_ALL_ACCESS, deleting, and creating keys below it through
    // CreateKey (MaximumAllowed gives Read) are refused.
    key->refusesFullAccess = true;
    return true;
}

std::string SimRegistry::Dump() const {
    std::string out;
    const std::array<std::pair<const char*, const Key*>, 4> roots = {{
        {"HKEY_LOCAL_MACHINE", localMachine_.get()},
        {"HKEY_CURRENT_USER", currentUser_.get()},
        {"HKEY_USERS", users_.get()},
        {"HKEY_CLASSES_ROOT", classesRoot_.get()},
    }};
    for (const auto& [name, key] : roots) {
        out += name;
        if (key == currentUser_.get()) out += "  (HKEY_USERS\\" + currentUserSid_ + ")";
        out += "\n";
        // The current user's own section passes nullptr so its contents print; every other root
        // passes that node, so HKEY_USERS lists only its name.
        DumpKey(*key, 1, key == currentUser_.get() ? nullptr : currentUser_.get(), out);
    }
    // Unloaded hives follow in the order of their upper-cased SIDs.
    for (const auto& [upperSid, hive] : unloadedHives_) {
        out += "unloaded user hive " + hive->name + "\n";
        DumpKey(*hive, 1, nullptr, out);
    }
    out += "open handles: " + std::to_string(handles_.size()) + "\n";
    return out;
}

}  // namespace sim
