#pragma once
// A simulated machine with the sample product installed by the real install
// procedure, a snapshot of it from before the installation, and helpers to
// seed image associations and other users.

#include <string>
#include <vector>

#include "install/InstallProcedure.h"
#include "tests/unit/InstallFixtures.h"

namespace fixtures {

inline constexpr const char* kInstallDir = "C:\\Program Files\\Lumetra 6";
inline constexpr const char* kFileExts = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
inline constexpr const char* kOtherUser = "S-1-5-21-1001";

struct InstalledMachine {
    sim::Machine m;
    platform::System& system = m.System();
    product::SetupState state;
    std::string before;
    std::string beforeFiles;  // the files alone, before the installation

    explicit InstalledMachine(const std::string& manifest = kSampleManifest) {
        AddShellFolders(m);
        AddSetupFolder(m, {6, 1, 3, 0}, {}, manifest);
        // The uninstaller is a program that the machine can start.
        m.files.AddFile(std::string(kSetupFolder) + "\\OrvUnInst.exe", "MZ the uninstaller");
        // Keys that every Windows has before any installation.
        m.registry.AddKey(platform::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
        m.registry.AddKey(platform::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths");
        m.registry.AddKey(platform::kCurrentUser, kFileExts);
        before = Snapshot();
        beforeFiles = m.files.Dump();
        state.installDir = kInstallDir;
        state.sourceDir = kSetupFolder;
        state.groupName = "Lumetra 6";
        state.productVersion = {6, 1, 3, 0};
        state.freshInstall = 1;
        install::InstallProduct(system, state);
    }

    // The files and folders of drive C: that were there before the
    // installation and are gone now.
    [[nodiscard]] std::vector<std::string> GoneSinceBefore() const {
        const std::string files = m.files.Dump();
        std::vector<std::string> gone;
        for (std::size_t at = 0, end; at < beforeFiles.size(); at = end + 1) {
            end = beforeFiles.find('\n', at);
            const std::string line = beforeFiles.substr(at, end - at);
            if (line.rfind("C:", 0) == 0 && files.find(line + "\n") == std::string::npos) gone.push_back(line);
        }
        return gone;
    }

    // Everything the machine holds that an uninstallation may change.
    [[nodiscard]] std::string Snapshot() const { return m.registry.Dump() + m.files.Dump(); }

    // The installation folder as the second stage passes it.
    [[nodiscard]] static std::string Folder() { return std::string(kInstallDir) + "\\"; }

    // What the product does to an image association when it takes it over.
    void TakeOverAssociation(const std::string& extension, const char* previous) {
        const std::string key = std::string(kFileExts) + "\\" + extension;
        m.registry.SetString(platform::kCurrentUser, key, "Application", "LumApp6.exe");
        if (previous != nullptr) m.registry.SetString(platform::kCurrentUser, key, "LumAppOld", previous);
    }

    // Another user whose hive is loaded, with the product's settings and its
    // shortcuts under the standard names.
    void AddLoadedUser(const std::string& sid, const std::string& profile) {
        m.registry.LoadUserHive(sid);
        m.registry.SetString(platform::kLocalMachine, std::string(kProfileList) + "\\" + sid, "ProfileImagePath", profile);
        const std::string shellFolders = sid + "\\" + kShellFolders;
        m.registry.SetString(platform::kUsers, shellFolders, "Programs", profile + "\\Start Menu\\Programs");
        m.registry.SetString(platform::kUsers, shellFolders, "Desktop", profile + "\\Desktop");
        m.registry.SetString(platform::kUsers, shellFolders, "Startup", profile + "\\Start Menu\\Programs\\StartUp");
        m.registry.SetString(platform::kUsers, sid + "\\SOFTWARE\\Orvane\\Lumetra 6", "Window", "max");
        m.files.AddFile(profile + "\\Start Menu\\Programs\\Lumetra 6\\Lumetra 6.lnk", "link");
        m.files.AddFile(profile + "\\Desktop\\Lumetra 6.lnk", "link");
        m.files.AddFile(profile + "\\Start Menu\\Programs\\StartUp\\Lumetra 6.lnk", "link");
    }
};

}  // namespace fixtures
