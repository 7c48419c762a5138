/*
 * Reads registry strings and derives two folders from them. The previous installation folder comes
 * from the product key's Path value, or else from the App Paths default value cut before its
 * executable name. The Program Files folder comes from ProgramFilesDir, or else from the Windows
 * folder's drive. Each result loses one trailing backslash.
 */
#include "product/Registration.h"

#include "platform/Errors.h"
#include "platform/Text.h"
#include "product/Product.h"

namespace product {

namespace {

namespace text = platform::text;

void DropOneTrailingBackslash(platform::CodePage& codePage, std::string& path) {
    if (text::EndsWithChar(codePage, path, '\\')) path.pop_back();
}

}  // namespace

std::string ReadRegString(platform::System& system, platform::RegKey root, const std::string& subKey,
                          const std::string& valueName) {
    auto& registry = system.registry;
    platform::RegKey opened = 0;
    // A key or value that cannot be read gives an empty string, as an empty value does, so callers
    // can take empty as not found.
    if (registry.OpenKey(root, subKey, platform::RegAccess::Read, opened) != platform::err::Success) return {};
    const platform::ScopedRegKey key(registry, opened);
    platform::RegValue value;
    std::string result;
    if (registry.QueryValue(key.Get(), valueName, kRegStringBuffer, value) == platform::err::Success) {
        // The text ends at its zero. Data that fills the whole buffer without
        // one is no string the buffer can hold, and reads as empty.
        const std::size_t end = value.bytes.find('\0');
        // Data shorter than the buffer with no zero is kept whole, since substr with npos takes
        // the rest.
        if (end != std::string::npos || value.bytes.size() < kRegStringBuffer) result = value.bytes.substr(0, end);
    }
    return result;
}

std::string FindPreviousInstallFolder(platform::System& system) {
    std::string folder = ReadRegString(system, platform::kLocalMachine, kProductKey, "Path");
    if (folder.empty()) {
        const std::string executable = ReadRegString(system, platform::kLocalMachine, kAppPathsKey, "");
        // The first match decides: "C:\Lumetra 6\LumApp6.exe" gives "C:\Lumetra 6". No match gives
        // an empty folder.
        const std::size_t at = text::FindText(system.codePage, executable, std::string("\\") + kProductExecutable);
        folder = at == text::npos ? std::string() : executable.substr(0, at);
    }
    DropOneTrailingBackslash(system.codePage, folder);
    return folder;
}

std::string GetProgramFilesFolder(platform::System& system) {
    std::string folder = ReadRegString(system, platform::kLocalMachine, kCurrentVersionKey, "ProgramFilesDir");
    if (folder.empty()) {
        // "Program Files" on the Windows folder's drive: C:\WINDOWS gives C:\.
        folder = system.files.GetWindowsDirectory();
        const std::size_t slash = text::FindChar(system.codePage, folder, '\\');
        if (slash != text::npos) folder.erase(slash + 1);
        folder += "Program Files";
    }
    // "D:\Programs\" becomes "D:\Programs"; a second trailing backslash would stay.
    DropOneTrailingBackslash(system.codePage, folder);
    return folder;
}

}  // namespace product
