/*
 * Runs one installation: `InstallProduct` clears what a replaced installation left behind, deploys
 * the manifest's files and copies the manifest in as the new install log. It then makes the
 * shortcuts, writes the registry entries under the local machine and copies the optional
 * configuration files. A failed step only makes the result Incomplete; every later step still
 * runs. The order matters: the log must exist before `CreateProgramShortcuts` appends its entries,
 * and the registry entries are built after the shortcuts because that call may clear
 * `state.allUsers`, which the "AllUsers" value records as "B" or "A".
 */
#include "install/InstallProcedure.h"

#include <cstdio>
#include <vector>

#include "product/Paths.h"
#include "product/Product.h"
#include "install/Detection.h"
#include "install/FileDeployment.h"
#include "install/Shortcuts.h"
#include "res/ResourceTables.h"
#include "product/InstallLog.h"

namespace install {

namespace {

constexpr const char* kConfigurationFiles[] = {"LumApp6.ini", "LumApp6.reg"};
constexpr std::size_t kNameBufferSize = 256;

struct RegistryEntry {
    const char* key;
    const char* value;
    std::string data;
};

std::string DisplayVersion(const product::ProductVersion& version) {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%02d.%02d", static_cast<int>(version.major), static_cast<int>(version.minor),
                  static_cast<int>(version.third));
    return text;
}

std::string Quoted(const std::string& text) {
    std::string quoted(1, '"');
    quoted.append(text).append(1, '"');
    return quoted;
}

// The entries that register the product and its uninstaller, in the order
// they are written. The uninstall command is quoted so that a folder with
// blanks cannot make whoever runs it start another program.
std::vector<RegistryEntry> RegistrationEntries(platform::System& system, const product::SetupState& state) {
    using product::kAppPathsKey;
    using product::kProductKey;
    using product::kUninstallKey;
    // Each product path is the file name joined to `state.installDir`, so the registered paths
    // match where the files were deployed.
    auto inInstallFolder = [&](const char* name) { return product::path::Join(system.codePage, state.installDir, name); };
    return {
        {product::kProductKey, "AllUsers", state.allUsers ? "B" : "A"},
        {product::kProductKey, "Path", state.installDir},
        {product::kAppPathsKey, "", inInstallFolder(product::kProductExecutable)},
        {product::kUninstallKey, "Contact", "Support"},
        {product::kUninstallKey, "DisplayName", system.resources.LoadString(IDS_PRODUCT_NAME, kNameBufferSize)},
        {product::kUninstallKey, "DisplayVersion", DisplayVersion(state.productVersion)},
        {product::kUninstallKey, "Publisher", "Orvane Technology LLC"},
        {product::kUninstallKey, "UninstallString", Quoted(inInstallFolder(product::kUninstallerName))},
        {product::kUninstallKey, "URLInfoAbout", std::string(res::kMakerWebSite)},
    };
}

std::string InstalledLog(platform::System& system, const product::SetupState& state) {
    return product::path::Join(system.codePage, state.installDir, product::kInstallLogName);
}

std::string Manifest(platform::System& system, const product::SetupState& state) {
    return product::path::Join(system.codePage, state.sourceDir, product::kInstallLogName);
}

// Removes the shortcuts named in the old-named log and in the current install log, then the files
// the new manifest marks as FileDel. This must run before step 3 copies the new manifest over the
// installed log, or the old shortcut entries would be lost.
void ClearEarlierInstallation(platform::System& system, const product::SetupState& state) {
    product::RemoveLoggedLinks(system, product::path::Join(system.codePage, state.installDir, product::kOldInstallLogName));
    product::RemoveLoggedLinks(system, InstalledLog(system, state));
    product::RemoveLoggedFiles(system, Manifest(system, state), state.installDir, product::LogEntryKind::FileDel);
}

void CopyConfigurationFiles(platform::System& system, const product::SetupState& state) {
    // An unset "sfxname" gives an empty name and so an empty parent folder, and then nothing is
    // copied. A copy that fails is ignored and does not make the installation incomplete.
    const std::string archive = system.env.GetEnv("sfxname").value_or("");
    const std::string archiveFolder = product::path::ParentFolder(system.codePage, archive);
    if (archiveFolder.empty()) return;
    for (const char* name : kConfigurationFiles) {
        (void)CopyFileReplacing(system, name, archiveFolder, state.installDir, std::nullopt);
    }
}

}  // namespace

bool WriteRegString(platform::System& system, platform::RegKey root, const std::string& subKey,
                    const std::string& valueName, const std::string& data) {
    // When creating or opening the key fails, nothing is set and no handle is held. Otherwise
    // `ScopedRegKey` closes the key on return.
    platform::RegKey created = 0;
    if (system.registry.CreateKey(root, subKey, created) != platform::err::Success) return false;
    const platform::ScopedRegKey key(system.registry, created);
    const long result =
        system.registry.SetValue(key.Get(), valueName, platform::RegType::Sz, platform::StringValueBytes(data));
    return result == platform::err::Success;
}

Installation InstallProduct(platform::System& system, product::SetupState& state) {
    // 1. What a replaced installation left behind.
    if (!state.freshInstall) ClearEarlierInstallation(system, state);

    // 2. The product files; the product's executable must be among them.
    bool complete = DeployManifest(system, state, Manifest(system, state));
    // The file may come from the manifest or from an earlier installation. Either way, its absence
    // makes the result Incomplete.
    complete = system.files.Exists(product::path::Join(system.codePage, state.installDir, product::kProductExecutable)) &&
               complete;

    // 3. The new install log: the manifest, then one empty line.
    complete = CopyMatchingFiles(system, product::kInstallLogName, state.installDir, state.sourceDir) == 1 && complete;
    complete = product::AppendLogLine(system, InstalledLog(system, state), "") && complete;

    // 4. Program group and shortcuts (may clear state.allUsers).
    complete = CreateProgramShortcuts(system, state) && complete;

    // 5. Registration; a failed write does not stop the next.
    for (const auto& entry : RegistrationEntries(system, state)) {
        // Every entry is written to `kLocalMachine`, whatever `state.allUsers` is.
        complete = WriteRegString(system, platform::kLocalMachine, entry.key, entry.value, entry.data) && complete;
    }

    // 6. Configuration files from beside the self-extracting archive.
    CopyConfigurationFiles(system, state);
    return complete ? Installation::Complete : Installation::Incomplete;
}

}  // namespace install
