#pragma once
// Writes a manifest for a release folder, by this layout:
//
// - Every file of the folder's root is listed by its own name ("File Copy: "),
//   so that the uninstaller never deletes by a wildcard in the installation
//   folder, where the customer's own files may lie. setup.exe and the
//   manifest itself are left out.
// - A root file that Windows ships itself (a system run-time library such as
//   msvcp60.dll) gets "File Copy ind: ": it is installed only where the
//   system lacks it.
// - The files of the root folder "x64" are 64-bit files: "File Copy x64: "
//   installs each into the installation folder's root, only on 64-bit
//   Windows. (The folder x64 itself is not installed.)
// - Every other folder gets "Make Dir: ", parents before children. A folder
//   without sub-folders is copied with one wildcard ("Folder\*.*"), which
//   then takes exactly its files; a folder with sub-folders lists its files
//   one by one, since a wildcard that meets a folder stops the copy.
// - Last, the folders that hold other folders are named again, children
//   before parents: the uninstaller removes folders in the order of the
//   lines, and a folder can only go once the folders inside it are gone.
//
// Lines end in CR LF.

#include <string>
#include <vector>

#include "tools/ReleaseFolder.h"

namespace tools {

// The root folder whose files are installed on 64-bit Windows only.
inline constexpr const char* k64BitFolder = "x64";

// The manifest's text. `skipped` receives a sentence for each file the
// layout cannot install (a file below a sub-folder of x64).
[[nodiscard]] std::string GenerateManifest(const ReleaseFolder& release, std::vector<std::string>& skipped);

}  // namespace tools
