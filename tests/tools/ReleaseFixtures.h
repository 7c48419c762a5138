#pragma once
// Release folders built in memory for the release tool's tests: a small
// product whose files are real enough for the checks (a versioned
// executable, 32-bit and 64-bit images, a library Windows ships) and a
// manifest that installs all of them cleanly.

#include <set>
#include <string>
#include <vector>

#include "tests/unit/InstallFixtures.h"
#include "tools/ReleaseFolder.h"

namespace toolfixtures {

// The headers of a portable executable, as the loader reads them.
inline std::string ImageBytes(bool is64Bit, bool library) {
    std::string bytes(0x200, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = '\x80';
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    const unsigned characteristics = library ? 0x2102 : 0x0102;
    bytes[0x80 + 22] = static_cast<char>(characteristics & 0xFF);
    bytes[0x80 + 23] = static_cast<char>(characteristics >> 8);
    const unsigned magic = is64Bit ? 0x20B : 0x10B;
    bytes[0x80 + 24] = static_cast<char>(magic & 0xFF);
    bytes[0x80 + 25] = static_cast<char>(magic >> 8);
    return bytes;
}

struct FileSpec {
    std::string path;
    std::string bytes;
};

// A release folder with these files (their folders are added) and no others.
inline tools::ReleaseFolder MakeRelease(const std::vector<FileSpec>& files) {
    tools::ReleaseFolder release;
    std::set<std::string> folders;
    for (const auto& file : files) {
        std::string folder = tools::FolderOf(file.path);
        while (!folder.empty()) {
            if (folders.insert(tools::FoldCase(folder)).second) release.entries.push_back({folder, true, {}});
            folder = tools::FolderOf(folder);
        }
        release.entries.push_back({file.path, false, file.bytes});
    }
    release.IndexEntries();
    return release;
}

inline const std::string kCleanManifest =
    "File Copy: LumApp6.exe\r\n"
    "File Copy: OrvUnInst.exe\r\n"
    "File Copy: readme.txt\r\n"
    "File Copy ind: msvcp60.dll\r\n"
    "File Copy x64: Shell64.dll\r\n"
    "Make Dir: Samples\r\n"
    "File Copy: Samples\\Intro.lsm\r\n"
    "Make Dir: Samples\\Images\r\n"
    "File Copy: Samples\\Images\\*.*\r\n"
    "Make Dir: Samples\r\n";

// The product's files, without a manifest.
inline std::vector<FileSpec> ProductFiles() {
    return {
        {"setup.exe", ImageBytes(false, false)},
        {"LumApp6.exe", fixtures::VersionResourceBytes({6, 1, 0, 0})},
        {"OrvUnInst.exe", ImageBytes(false, false)},
        {"readme.txt", "read me\r\n"},
        {"msvcp60.dll", ImageBytes(false, true)},
        {"Shell64.dll", ImageBytes(true, true)},
        {"Samples\\Intro.lsm", "intro"},
        {"Samples\\Images\\Sunrise.bmp", "BM sunrise"},
        {"Samples\\Images\\Sunset.bmp", "BM sunset"},
    };
}

// The product's files with that manifest.
inline tools::ReleaseFolder ReleaseWith(const std::string& manifest, std::vector<FileSpec> extra = {}) {
    std::vector<FileSpec> files = ProductFiles();
    files.push_back({"OrvUnInst.log", manifest});
    files.insert(files.end(), extra.begin(), extra.end());
    return MakeRelease(files);
}

}  // namespace toolfixtures
