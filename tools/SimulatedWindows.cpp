/*
 * Builds the state of a newly installed Windows on a simulated machine, so that each installer run
 * starts from the registry keys, folders and system files a real machine has. MakeFreshWindows
 * sets the WOW64 flag and creates the Program Files folders. It writes the shell folder and
 * profile values together with their folders, adds the keys that exist before any install, and
 * places a stub file for each listed system library. ProgramFilesFolder and DefaultInstallFolder
 * give the 32-bit view of Program Files. IsSystemLibrary matches a name against the same library
 * list.
 */
#include "tools/SimulatedWindows.h"

#include "product/Product.h"
#include "product/SystemFolders.h"
#include "tools/ReleaseFolder.h"

namespace tools {

namespace {

constexpr const char* kSystemFolder = "C:\\windows\\system32";

// The Shell Folders values of a fresh Windows, as a new Wine prefix has them.
struct ShellFolderValue {
    platform::RegKey root;
    const char* name;
    const char* folder;
};
constexpr std::array<ShellFolderValue, 6> kShellFolderValues{{
    {platform::kLocalMachine, "Common Programs", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {platform::kLocalMachine, "Common Desktop", "C:\\users\\Public\\Desktop"},
    {platform::kLocalMachine, "Common Startup", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
    {platform::kCurrentUser, "Programs", "C:\\users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {platform::kCurrentUser, "Desktop", "C:\\users\\user\\Desktop"},
    {platform::kCurrentUser, "Startup",
     "C:\\users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
}};

// The profiles those folders lie in, as a new Wine prefix lists them: the
// uninstallation sweeps the standard shortcut names only inside them.
constexpr const char* kSharedProfiles[][2] = {{"ProgramData", "C:\\ProgramData"}, {"Public", "C:\\users\\Public"}};
constexpr const char* kUserProfile = "C:\\users\\user";

// Keys that every Windows has before any installation.
constexpr std::array<const char*, 2> kSystemKeys{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                                 "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"};
constexpr const char* kFileExtsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";

}  // namespace

const char* ProgramFilesFolder(Bitness bitness) {
    // A 32-bit program on 64-bit Windows is redirected to the (x86) folder, so that is the folder
    // it sees; Windows64 gives C:\Program Files (x86).
    return bitness == Bitness::Windows64 ? "C:\\Program Files (x86)" : "C:\\Program Files";
}

std::string DefaultInstallFolder(Bitness bitness) {
    return std::string(ProgramFilesFolder(bitness)) + "\\" + product::kProductFolderName;
}

bool IsSystemLibrary(std::string_view name) {
    // Compared after FoldCase against the list's lower-case names, so letter case is ignored as
    // far as FoldCase folds it.
    const std::string folded = FoldCase(std::string(name));
    for (auto library : kSystemLibraries) {
        if (folded == library) return true;
    }
    return false;
}

void MakeFreshWindows(sim::Machine& machine, Bitness bitness) {
    machine.env.SetWow64(bitness == Bitness::Windows64);
    // On 64-bit both folders exist, because the 32-bit view differs; on 32-bit the second call
    // names the same folder again.
    machine.files.AddFolder("C:\\Program Files");
    machine.files.AddFolder(ProgramFilesFolder(bitness));
    // ProgramFilesDir holds the 32-bit program's view, which matches the folder just created.
    machine.registry.SetString(platform::kLocalMachine, product::kCurrentVersionKey, "ProgramFilesDir",
                               ProgramFilesFolder(bitness));
    for (const auto& value : kShellFolderValues) {
        machine.registry.SetString(value.root, product::kShellFoldersKey, value.name, value.folder);
        machine.files.AddFolder(value.folder);
    }
    for (const auto& [name, folder] : kSharedProfiles)
        machine.registry.SetString(platform::kLocalMachine, product::kProfileListKey, name, folder);
    machine.registry.SetString(platform::kLocalMachine,
                               std::string(product::kProfileListKey) + "\\" + machine.registry.CurrentUserSid(),
                               product::kProfileImageValue, kUserProfile);
    for (const char* key : kSystemKeys) machine.registry.AddKey(platform::kLocalMachine, key);
    machine.registry.AddKey(platform::kCurrentUser, kFileExtsKey);
    // An image header is all the loader of the simulation looks at.
    for (auto library : kSystemLibraries)
        machine.files.AddFile(std::string(kSystemFolder) + "\\" + std::string(library), "MZ system library");
}

}  // namespace tools
