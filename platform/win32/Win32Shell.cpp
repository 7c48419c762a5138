// Generic Windows code only: each operation is one call of the shell or the
// component system with its result passed on.
#include "platform/win32/Win32Shell.h"

#include "platform/win32/WinApi.h"

#include <commctrl.h>  // INFOTIPSIZE
#include <shobjidl.h>

#include <vector>

namespace platform::win32 {

namespace {

IShellLinkA* AsLink(platform::ShellLinkObject object) { return reinterpret_cast<IShellLinkA*>(object); }
IPersistFile* AsFile(platform::PersistFileObject object) { return reinterpret_cast<IPersistFile*>(object); }

template <typename Object>
Object ObjectOf(void* pointer) {
    return static_cast<Object>(reinterpret_cast<std::uintptr_t>(pointer));
}

// The whole ANSI path as UTF-16 with its zero: a longer path than the
// system's limit is passed on whole, for the call to refuse.
std::vector<wchar_t> Wide(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    return wide;
}

// The text in a buffer of `size` bytes that a too long value may have filled
// without its zero: at most size - 1 characters.
std::string Text(const char* buffer, std::size_t size) {
    std::size_t length = 0;
    while (length + 1 < size && buffer[length] != '\0') ++length;
    return std::string(buffer, length);
}

}  // namespace

std::intptr_t Win32Shell::OpenDocument(const std::string& address) {
    return reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW));
}

platform::HResult Win32Shell::CoInitialize() { return ::CoInitialize(nullptr); }

platform::HResult Win32Shell::CreateShellLink(platform::ShellLinkObject& link) {
    void* object = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object);
    link = ObjectOf<platform::ShellLinkObject>(object);
    return result;
}

platform::HResult Win32Shell::QueryPersistFile(platform::ShellLinkObject link, platform::PersistFileObject& file) {
    void* object = nullptr;
    HRESULT result = AsLink(link)->QueryInterface(IID_IPersistFile, &object);
    file = ObjectOf<platform::PersistFileObject>(object);
    return result;
}

platform::HResult Win32Shell::SetLinkPath(platform::ShellLinkObject link, const std::string& path) {
    return AsLink(link)->SetPath(path.c_str());
}

platform::HResult Win32Shell::SetLinkDescription(platform::ShellLinkObject link, const std::string& description) {
    return AsLink(link)->SetDescription(description.c_str());
}

platform::HResult Win32Shell::SetLinkWorkingDirectory(platform::ShellLinkObject link, const std::string& folder) {
    return AsLink(link)->SetWorkingDirectory(folder.c_str());
}

platform::HResult Win32Shell::SaveLink(platform::PersistFileObject file, const std::string& path) {
    return AsFile(file)->Save(Wide(path).data(), TRUE);
}

void Win32Shell::Release(platform::ShellLinkObject link) { AsLink(link)->Release(); }

void Win32Shell::Release(platform::PersistFileObject file) { AsFile(file)->Release(); }

void Win32Shell::NotifyAssociationsChanged() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

bool Win32Shell::ReadLink(const std::string& path, platform::LinkFields& fields) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    ok = ok && SUCCEEDED(file->Load(Wide(path).data(), STGM_READ));
    char buffer[INFOTIPSIZE] = {};
    ok = ok && SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH));
    fields.path = Text(buffer, MAX_PATH);
    buffer[0] = '\0';
    ok = ok && SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH));
    fields.workingDirectory = Text(buffer, MAX_PATH);
    buffer[0] = '\0';
    ok = ok && SUCCEEDED(link->GetDescription(buffer, INFOTIPSIZE));
    fields.description = Text(buffer, INFOTIPSIZE);
    if (file) file->Release();
    link->Release();
    return ok;
}

}  // namespace platform::win32
