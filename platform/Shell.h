#pragma once
// The shell: opening a document or web address, shell links saved through
// the component system, and change notifications.
// Every operation mirrors one call of the shell or the component system.

#include <cstdint>
#include <string>

namespace platform {

// Component-system interface pointers of a shell link, each kind its own
// type: the link's IShellLinkA and its IPersistFile. None is "no object".
enum class ShellLinkObject : std::uintptr_t { None = 0 };
enum class PersistFileObject : std::uintptr_t { None = 0 };

// A component-system status (HRESULT): 32 bits, negative for failure.
using HResult = std::int32_t;

// HRESULT values the setup meets.
namespace hr {
inline constexpr HResult Ok = 0;
inline constexpr HResult False = 1;  // S_FALSE: CoInitialize when already initialised
inline constexpr HResult Fail = static_cast<HResult>(0x80004005u);
inline constexpr HResult NoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult NotInitialized = static_cast<HResult>(0x800401F0u);  // CO_E_NOTINITIALIZED
// HRESULT_FROM_WIN32: a Win32 error code as a failure of the Win32 facility.
[[nodiscard]] constexpr HResult FromWin32(long error) {
    return error <= 0 ? static_cast<HResult>(error)
                      : static_cast<HResult>((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}
inline constexpr HResult PathNotFound = FromWin32(3);  // ERROR_PATH_NOT_FOUND
inline constexpr HResult AccessDenied = FromWin32(5);  // E_ACCESSDENIED
[[nodiscard]] inline bool Failed(HResult result) { return result < 0; }
}  // namespace hr

// What a saved shell link holds, as the shell reads it back.
struct LinkFields {
    std::string path;
    std::string workingDirectory;
    std::string description;
};

class Shell {
public:
    virtual ~Shell() = default;

    // ShellExecuteA(NULL, "open", address, NULL, NULL, SW_SHOW): the result
    // (greater than 32 on success).
    virtual std::intptr_t OpenDocument(const std::string& address) = 0;

    // CoInitialize(NULL): S_OK the first time on a thread, S_FALSE when the
    // thread has initialised the component system already.
    [[nodiscard]] virtual HResult CoInitialize() = 0;
    // CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER,
    // IID_IShellLinkA, &link): CO_E_NOTINITIALIZED and no object on a thread
    // that has not initialised the component system.
    [[nodiscard]] virtual HResult CreateShellLink(ShellLinkObject& link) = 0;
    // link->QueryInterface(IID_IPersistFile, &file).
    [[nodiscard]] virtual HResult QueryPersistFile(ShellLinkObject link, PersistFileObject& file) = 0;
    // IShellLinkA::SetPath (S_FALSE, no failure, when no file or folder of
    // that path exists: the path is set all the same, unless it is of
    // MAX_PATH characters or more), SetDescription and SetWorkingDirectory
    // (any length).
    [[nodiscard]] virtual HResult SetLinkPath(ShellLinkObject link, const std::string& path) = 0;
    [[nodiscard]] virtual HResult SetLinkDescription(ShellLinkObject link, const std::string& description) = 0;
    [[nodiscard]] virtual HResult SetLinkWorkingDirectory(ShellLinkObject link, const std::string& folder) = 0;
    // IPersistFile::Save(path, TRUE), the ANSI path turned into UTF-16 with
    // MultiByteToWideChar(CP_ACP). Fails with the file system's error as an
    // HRESULT: 0x80070003 when the folder is missing, 0x80070005 for a
    // read-only file. Windows refuses a path of MAX_PATH characters or more;
    // the setup never passes one.
    [[nodiscard]] virtual HResult SaveLink(PersistFileObject file, const std::string& path) = 0;
    // IUnknown::Release.
    virtual void Release(ShellLinkObject link) = 0;
    virtual void Release(PersistFileObject file) = 0;

    // SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL).
    virtual void NotifyAssociationsChanged() = 0;

    // Reads a saved link back (IPersistFile::Load, then GetPath and
    // GetWorkingDirectory into MAX_PATH bytes and GetDescription into
    // INFOTIPSIZE (1024) bytes, so at most 1023 characters of it); false
    // when it cannot (also on a thread that has not initialised the component
    // system). The removal by log reads a logged shortcut's target with it;
    // tests use it to check what was saved.
    [[nodiscard]] virtual bool ReadLink(const std::string& path, LinkFields& fields) = 0;
};

// Owns one interface pointer and releases it when it goes out of scope, on
// every path.
template <typename Object>
class ScopedComObject {
public:
    explicit ScopedComObject(Shell& shell) : shell_(shell) {}
    ~ScopedComObject() { Reset(); }
    ScopedComObject(const ScopedComObject&) = delete;
    ScopedComObject& operator=(const ScopedComObject&) = delete;

    [[nodiscard]] Object Get() const { return object_; }
    // For the call that creates the object: any object held is released first.
    [[nodiscard]] Object& Receive() {
        Reset();
        return object_;
    }

private:
    void Reset() {
        if (object_ != Object::None) shell_.Release(object_);
        object_ = Object::None;
    }

    Shell& shell_;
    Object object_ = Object::None;
};

}  // namespace platform
