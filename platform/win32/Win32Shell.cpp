// Generic Windows code only: each operation is one call of the shell or the
// component system with its result passed on.
#include "platform/win32/Win32Shell.h"

#include "platform/win32/WinApi.h"

#include <shobjidl.h>

#include <vector>

namespace platform::win32 {

namespace {

// The handle is read back as the interface pointer that CreateShellLink or QueryPersistFile stored
// in it, so each cast must get a handle of the matching kind.
IShellLinkA* AsLink(platform::ComObject object) { return reinterpret_cast<IShellLinkA*>(object); }
IPersistFile* AsFile(platform::ComObject object) { return reinterpret_cast<IPersistFile*>(object); }

// The ANSI path as UTF-16, at most MAX_PATH characters with the zero.
std::vector<wchar_t> Wide(const std::string& path) {
    std::vector<wchar_t> wide(MAX_PATH, L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), MAX_PATH);
    // The last element is forced to zero so the buffer ends in a terminator whatever the
    // conversion wrote into it.
    wide.back() = L'\0';
    return wide;
}

}  // namespace

std::intptr_t Win32Shell::OpenDocument(const std::string& address) {
    // ShellExecuteA reports through its HINSTANCE, which counts as success only above 32; it is
    // passed on as an integer for the caller to test.
    return reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW));
}

platform::HResult Win32Shell::CoInitialize() { return ::CoInitialize(nullptr); }

platform::HResult Win32Shell::CreateShellLink(platform::ComObject& link) {
    void* object = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object);
    // The handle is written whatever the result, so the caller must check the HRESULT before using
    // or releasing it.
    link = reinterpret_cast<platform::ComObject>(object);
    return result;
}

platform::HResult Win32Shell::QueryPersistFile(platform::ComObject link, platform::ComObject& file) {
    void* object = nullptr;
    HRESULT result = AsLink(link)->QueryInterface(IID_IPersistFile, &object);
    // As with CreateShellLink, the handle is set even when the query fails.
    file = reinterpret_cast<platform::ComObject>(object);
    return result;
}

platform::HResult Win32Shell::SetLinkPath(platform::ComObject link, const std::string& path) {
    return AsLink(link)->SetPath(path.c_str());
}

platform::HResult Win32Shell::SetLinkDescription(platform::ComObject link, const std::string& description) {
    return AsLink(link)->SetDescription(description.c_str());
}

platform::HResult Win32Shell::SetLinkWorkingDirectory(platform::ComObject link, const std::string& folder) {
    return AsLink(link)->SetWorkingDirectory(folder.c_str());
}

platform::HResult Win32Shell::SaveLink(platform::ComObject file, const std::string& path) {
    // TRUE makes the saved path the object's current file.
    return AsFile(file)->Save(Wide(path).data(), TRUE);
}

// Each handle from CreateShellLink and QueryPersistFile holds its own reference and needs its own
// Release.
void Win32Shell::Release(platform::ComObject object) { reinterpret_cast<IUnknown*>(object)->Release(); }

void Win32Shell::NotifyAssociationsChanged() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

bool Win32Shell::ReadLink(const std::string& path, platform::LinkFields& fields) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    // Each later step runs only while ok holds, so the first failure skips every remaining call.
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    ok = ok && SUCCEEDED(file->Load(Wide(path).data(), STGM_READ));
    char buffer[MAX_PATH] = {};
    // SLGP_RAWPATH gives the target as stored, without expanding environment strings.
    ok = ok && SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH));
    fields.path = buffer;
    // Cleared so that a skipped call leaves its field empty rather than repeating the previous
    // field's text.
    buffer[0] = '\0';
    ok = ok && SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH));
    fields.workingDirectory = buffer;
    buffer[0] = '\0';
    ok = ok && SUCCEEDED(link->GetDescription(buffer, MAX_PATH));
    fields.description = buffer;
    // The file is null when QueryInterface failed.
    if (file) file->Release();
    link->Release();
    return ok;
}

}  // namespace platform::win32
