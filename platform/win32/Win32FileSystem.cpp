// Generic Windows code only: each operation is one Win32 or C run-time call
// with its result passed on; no decisions of the setup belong here.
#include "platform/win32/Win32FileSystem.h"

#include "platform/win32/WinApi.h"

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform::win32 {

namespace {

HANDLE AsHandle(platform::FindHandle search) { return reinterpret_cast<HANDLE>(search.value()); }
std::FILE* AsFile(platform::FileHandle file) { return reinterpret_cast<std::FILE*>(file.value()); }
HANDLE AsHandle(platform::HeldFileHandle file) { return reinterpret_cast<HANDLE>(file.value()); }

platform::FindData FromFindData(const WIN32_FIND_DATAA& data) {
    // Only the attributes and the name of a found entry are kept.
    return {static_cast<std::uint32_t>(data.dwFileAttributes), data.cFileName};
}

// A text the API fills, of at most `size` bytes with its zero.
std::string FromBuffer(const std::vector<char>& buffer, DWORD length) {
    // The calls return the length without the zero, or the size they need when the buffer is too
    // small; a length of buffer.size() or more, e.g. 300 for 261 bytes, gives an empty text, as
    // does 0 for a failure.
    if (length >= buffer.size()) return {};
    return std::string(buffer.data(), length);
}

}  // namespace

long Win32FileSystem::LastError() { return static_cast<long>(GetLastError()); }

std::optional<std::uint32_t> Win32FileSystem::GetFileAttributes(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // The reason for a missing path stays in GetLastError for LastError.
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return static_cast<std::uint32_t>(attributes);
}

bool Win32FileSystem::SetFileAttributes(const std::string& path, std::uint32_t attributes) {
    return SetFileAttributesA(path.c_str(), attributes) != FALSE;
}

bool Win32FileSystem::CreateDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

bool Win32FileSystem::RemoveDirectory(const std::string& path) { return RemoveDirectoryA(path.c_str()) != FALSE; }

bool Win32FileSystem::DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

bool Win32FileSystem::MoveFile(const std::string& from, const std::string& to) {
    return MoveFileA(from.c_str(), to.c_str()) != FALSE;
}

bool Win32FileSystem::CopyFile(const std::string& from, const std::string& to, platform::IfExists ifExists) {
    // With Fail an existing destination makes the copy fail; otherwise it is replaced.
    BOOL failIfExists = ifExists == platform::IfExists::Fail ? TRUE : FALSE;
    return CopyFileA(from.c_str(), to.c_str(), failIfExists) != FALSE;
}

bool Win32FileSystem::MoveFileAtRestart(const std::string& from, const std::optional<std::string>& to) {
    // A destination of nullptr with MOVEFILE_DELAY_UNTIL_REBOOT deletes the file at the next
    // restart.
    return MoveFileExA(from.c_str(), to ? to->c_str() : nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

platform::FindHandle Win32FileSystem::FindFirst(const std::string& pattern, platform::FindData& found) {
    WIN32_FIND_DATAA data{};
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    // A failed search gives handle 0 and leaves found untouched.
    if (search == INVALID_HANDLE_VALUE) return 0;
    found = FromFindData(data);
    return reinterpret_cast<std::uintptr_t>(search);
}

bool Win32FileSystem::FindNext(platform::FindHandle search, platform::FindData& found) {
    WIN32_FIND_DATAA data{};
    if (!FindNextFileA(AsHandle(search), &data)) return false;
    found = FromFindData(data);
    return true;
}

void Win32FileSystem::FindClose(platform::FindHandle search) { ::FindClose(AsHandle(search)); }

// Mode 0 tests existence only, so folders count too.
bool Win32FileSystem::Exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

platform::FileHandle Win32FileSystem::OpenText(const std::string& path) {
    // Text mode turns CR LF into LF; a file that cannot be opened gives handle 0.
    return reinterpret_cast<std::uintptr_t>(std::fopen(path.c_str(), "rt"));
}

// fgets returns no count, and the line may hold zero bytes. The buffer is
// filled with line feeds first: fgets stops after a line feed, so every byte
// that it leaves behind its terminating zero is still a line feed, and that
// terminator is the buffer's last zero byte.
bool Win32FileSystem::ReadLine(platform::FileHandle file, std::size_t bufferSize, std::string& line) {
    // With bufferSize 8 and the line "ab\n", the bytes are "ab\n", a zero, then line feeds; the
    // last zero is at index 3, so line is "ab\n" with its line feed. A longer line comes back in
    // pieces of bufferSize - 1 bytes.
    std::vector<char> buffer(bufferSize + 1, '\n');
    if (std::fgets(buffer.data(), static_cast<int>(bufferSize), AsFile(file)) == nullptr) return false;
    const auto terminator = std::find(buffer.rbegin(), buffer.rend(), '\0');
    line.assign(buffer.data(), static_cast<std::size_t>(buffer.rend() - terminator - 1));
    return true;
}

void Win32FileSystem::Rewind(platform::FileHandle file) { std::rewind(AsFile(file)); }

void Win32FileSystem::CloseFile(platform::FileHandle file) { std::fclose(AsFile(file)); }

bool Win32FileSystem::AppendText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "at");
    if (file == nullptr) return false;
    bool written = std::fputs(text.c_str(), file) >= 0;
    // The file is always closed; true only when both the write and the close succeeded.
    return std::fclose(file) == 0 && written;
}

platform::HeldFileHandle Win32FileSystem::OpenHeld(const std::string& path) {
    // Others may still read the held file but not write or delete it.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    return reinterpret_cast<std::uintptr_t>(file);
}

std::optional<std::string> Win32FileSystem::ReadHeld(platform::HeldFileHandle file, std::size_t size) {
    std::string bytes(size, '\0');
    DWORD read = 0;
    // Fewer bytes than size come back at the end of the file, and none after it.
    if (!::ReadFile(AsHandle(file), bytes.data(), static_cast<DWORD>(size), &read, nullptr)) return std::nullopt;
    bytes.resize(read);
    return bytes;
}

void Win32FileSystem::CloseHeld(platform::HeldFileHandle file) { CloseHandle(AsHandle(file)); }

std::optional<platform::FileIdentity> Win32FileSystem::IdentityOf(const std::string& path) {
    // No access and all share modes, so the file can be opened even while others hold it; backup
    // semantics let folders be opened too.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    // The volume serial and the 64-bit file index together name one file whatever path reaches it.
    return platform::FileIdentity{static_cast<std::uint32_t>(info.dwVolumeSerialNumber),
                                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::string> Win32FileSystem::ReadFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const DWORD size = GetFileSize(file, nullptr);
    // Without a high part, INVALID_FILE_SIZE is the failure answer here.
    if (size == INVALID_FILE_SIZE) {
        CloseHandle(file);
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    DWORD read = 0;
    // An empty file skips the read.
    BOOL ok = bytes.empty() || ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    bytes.resize(read);
    return bytes;
}

bool Win32FileSystem::WriteFile(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS replaces an existing file and opens it with no sharing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = bytes.empty() || ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A short write gives false, but the file is left written as far as it got.
    return ok && written == bytes.size();
}

std::uint32_t Win32FileSystem::GetProfileSection(const std::string& file, const std::string& section,
                                                 std::size_t bufferSize, std::string& lines) {
    // Two spare zero bytes past the size the call is told.
    std::vector<char> buffer(bufferSize + 2, '\0');
    DWORD length = GetPrivateProfileSectionA(section.c_str(), buffer.data(), static_cast<DWORD>(bufferSize),
                                             file.c_str());
    // The lines are separated by zero bytes and kept so; a section too big for the buffer gives
    // bufferSize - 2, which callers can compare to spot the cut.
    lines.assign(buffer.data(), length);
    return static_cast<std::uint32_t>(length);
}

bool Win32FileSystem::WriteProfileSection(const std::string& file, const std::string& section,
                                          const std::string& lines) {
    // The call reads up to a double zero, which c_str() alone does not promise.
    std::string block = lines + std::string(2, '\0');
    return WritePrivateProfileSectionA(section.c_str(), block.c_str(), file.c_str()) != FALSE;
}

std::string Win32FileSystem::GetTempPath() {
    // One byte beyond MAX_PATH, since the temporary folder ends in a backslash.
    std::vector<char> buffer(MAX_PATH + 1, '\0');
    return FromBuffer(buffer, GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data()));
}

std::optional<std::string> Win32FileSystem::GetTempFileName(const std::string& folder, const std::string& prefix) {
    std::vector<char> buffer(MAX_PATH, '\0');
    // Unique number 0 makes the call create an empty file under the new name.
    if (GetTempFileNameA(folder.c_str(), prefix.c_str(), 0, buffer.data()) == 0) return std::nullopt;
    return std::string(buffer.data());
}

std::string Win32FileSystem::ShortPathName(const std::string& path) {
    std::vector<char> buffer(MAX_PATH, '\0');
    return FromBuffer(buffer, ::GetShortPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())));
}

std::string Win32FileSystem::GetCurrentDirectory() {
    std::vector<char> buffer(MAX_PATH, '\0');
    return FromBuffer(buffer, GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data()));
}

bool Win32FileSystem::SetCurrentDirectory(const std::string& path) {
    return SetCurrentDirectoryA(path.c_str()) != FALSE;
}

std::string Win32FileSystem::GetWindowsDirectory() {
    std::vector<char> buffer(MAX_PATH, '\0');
    return FromBuffer(buffer, GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size())));
}

Win32FileLocks::~Win32FileLocks() {
    while (!held_.empty()) Release(held_.begin()->first);
}

std::uintptr_t Win32FileLocks::Hold(const std::string& path, platform::InUse how) {
    std::uintptr_t hold = 0;
    if (how == platform::InUse::RefuseDelete) {
        // Maps the file as an image without running its entry code or loading its imports; a
        // mapped image cannot be deleted.
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        hold = reinterpret_cast<std::uintptr_t>(module);
    } else {
        // Share mode 0 keeps every other open of the file out while it is held.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) hold = reinterpret_cast<std::uintptr_t>(file);
    }
    if (hold != 0) {
        // Loading the same file again hands out the same module, counted once more.
        auto& entry = held_[hold];
        entry.how = how;
        // A file handle value is new for each open, so only a repeated module load raises the
        // count past 1.
        ++entry.count;
    }
    // 0 when the file could not be loaded or opened; then nothing is recorded.
    return hold;
}

void Win32FileLocks::Release(std::uintptr_t hold) {
    auto it = held_.find(hold);
    if (it == held_.end()) return;
    if (it->second.how == platform::InUse::RefuseDelete) {
        FreeLibrary(reinterpret_cast<HMODULE>(hold));
    } else {
        CloseHandle(reinterpret_cast<HANDLE>(hold));
    }
    // A value that Hold never returned is ignored.
    if (--it->second.count == 0) held_.erase(it);
}

}  // namespace platform::win32
