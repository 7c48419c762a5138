/*
 * Previews a release on a fresh simulated Windows. It places the release, snapshots files and
 * registry, and runs setup.exe -s. It then reads the install folder, its log, the registration
 * keys and new shortcuts. Next it runs both uninstaller stages and a reboot, and diffs the machine
 * against the pre-install snapshot. RunPreview fills a PreviewReport in that order, and
 * PrintPreview only formats it. LeftoverReason explains each leftover from the log's Make Dir
 * lines.
 */
#include "tools/Preview.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>

#include "product/Product.h"
#include "app/SetupApp.h"
#include "platform/sim/Machine.h"
#include "tools/MachineState.h"

namespace tools {

namespace {

// The keys that an installation writes, as scripts/run prints them.
constexpr std::array<const char*, 3> kRegistrationKeys{product::kProductKey, product::kAppPathsKey, product::kUninstallKey};
constexpr const char* kInstallDirValue = "Path";

// Both the setup and the uninstaller run through this entry, app::RunSetupProcess, on the
// simulated system.
const sim::ProcessEntry kSetupProcess = [](platform::System& system) { return app::RunSetupProcess(system); };

// An argument as a command line holds it: quoted when it has a blank or a tab.
std::string CommandLineArgument(const std::string& argument) {
    // An empty argument is quoted as well, so it still counts as one argument. For example,
    // C:\Program Files becomes "C:\Program Files".
    if (argument.find_first_of(" \t") == std::string::npos && !argument.empty()) return argument;
    return "\"" + argument + "\"";
}

bool EndsWithCaseBlind(const std::string& text, const std::string& end) {
    // Only ASCII letters compare case-blind, through FoldCase. For example, "A.LNK" ends with
    // ".lnk".
    return text.size() >= end.size() && FoldCase(text.substr(text.size() - end.size())) == FoldCase(end);
}

bool StartsWithCaseBlind(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && FoldCase(text.substr(0, start.size())) == FoldCase(start);
}

// Puts the release where a customer unpacks it. A release without a
// startable setup.exe gets a stand-in: the preview runs this build's logic
// whatever setup.exe's bytes are, but the machine starts only an image.
void PlaceRelease(sim::Machine& machine, const ReleaseFolder& release, PreviewReport& report) {
    const std::string folder = kPreviewSetupFolder;
    machine.files.AddFolder(folder);
    for (const auto& entry : release.entries) {
        const std::string path = folder + "\\" + entry.path;
        if (entry.folder) {
            machine.files.AddFolder(path);
        } else {
            machine.files.AddFile(path, entry.bytes);
        }
    }
    const ReleaseEntry* setup = release.Find(kSetupProgramName);
    // setup.exe counts as startable only when it is a file whose bytes begin with MZ. A folder of
    // that name, or other bytes, leads to an MZ file being written at that path and a note in the
    // report.
    if (setup == nullptr || setup->folder || setup->bytes.rfind("MZ", 0) != 0) {
        machine.files.AddFile(folder + "\\" + kSetupProgramName, "MZ stand-in for the setup");
        report.notes.push_back("the release folder has no setup.exe program; the preview runs this build's setup");
    }
}

std::string RegistryText(const platform::RegValue& value) {
    std::string data = value.bytes;
    while (!data.empty() && data.back() == '\0') data.pop_back();
    return data;
}

const char* TypeText(platform::RegType type) {
    switch (type) {
        case platform::RegType::Sz:
            return "REG_SZ";
        case platform::RegType::ExpandSz:
            return "REG_EXPAND_SZ";
        case platform::RegType::MultiSz:
            return "REG_MULTI_SZ";
        case platform::RegType::Dword:
            return "REG_DWORD";
        case platform::RegType::Binary:
            return "REG_BINARY";
        case platform::RegType::Link:
            return "REG_LINK";
        case platform::RegType::None:
            break;
    }
    // RegType::None, and any value outside the listed cases, prints as REG_NONE.
    return "REG_NONE";
}

std::vector<RegistryKeyReport> ReadRegistration(sim::Machine& machine) {
    const RegistryKeys keys = ListRegistry(machine.registry);
    std::vector<RegistryKeyReport> reports;
    for (const char* key : kRegistrationKeys) {
        // A key that ListRegistry does not list keeps exists false and no values, and PrintPreview
        // then shows "(no such key)".
        RegistryKeyReport report{std::string("HKLM\\") + key, false, {}};
        for (const auto& [name, values] : keys) {
            if (FoldCase(name) != FoldCase(report.key)) continue;
            report.exists = true;
            for (const auto& value : values) {
                // The listing names the default value "(Default)", but GetValue is asked with the
                // empty name. The report keeps the listed name. Values that GetValue cannot read
                // are skipped.
                const std::string valueName = value == "(Default)" ? std::string() : value;
                if (auto read = machine.registry.GetValue(platform::kLocalMachine, key, valueName))
                    report.values.push_back({value, TypeText(read->type), RegistryText(*read)});
            }
        }
        reports.push_back(std::move(report));
    }
    return reports;
}

std::vector<InstalledItem> ReadInstalledFiles(sim::Machine& machine, const std::string& installDir) {
    std::vector<InstalledItem> items;
    for (const std::string& path : ListTree(machine.System().files, installDir)) {
        InstalledItem item;
        item.path = path.substr(installDir.size() + 1);
        item.folder = item.path.back() == '\\';
        if (item.folder) {
            item.path.pop_back();
        } else {
            // A file whose text cannot be read counts as 0 bytes.
            item.size = machine.files.FileText(path).value_or("").size();
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The lines of a text without their line ends.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Splits on \n and drops one \r before it, so CRLF and LF logs give the same lines. A final \n
    // yields no trailing empty line, while empty lines in the middle are kept.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// Why a path stayed after the uninstallation, as far as the installed log
// tells (the same reasons scripts/run gives for a Wine prefix).
std::string LeftoverReason(const std::string& path, const std::set<std::string>& stayed, const std::string& installDir,
                           const std::vector<std::string>& makeDirs) {
    const std::string prefix = installDir + "\\";
    const std::string bare = path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
    // For the installation folder itself, the reason lists every other leftover below it, at any
    // depth. For example: "it still holds bin, bin\x.dll".
    if (FoldCase(bare) == FoldCase(installDir)) {
        std::string inside;
        for (const auto& other : stayed) {
            if (StartsWithCaseBlind(other, prefix)) {
                std::string name = other.substr(prefix.size());
                if (name.back() == '\\') name.pop_back();
                inside += (inside.empty() ? "" : ", ") + name;
            }
        }
        return inside.empty() ? "the installation folder" : "the installation folder: it still holds " + inside;
    }
    if (StartsWithCaseBlind(bare, prefix)) {
        const std::string relative = bare.substr(prefix.size());
        // A Make Dir line for this path, followed later by one for a path inside it, explains the
        // leftover. Only the first such later line is named. Without such a pair the reason is "no
        // log line names it".
        for (std::size_t i = 0; i < makeDirs.size(); ++i) {
            if (FoldCase(makeDirs[i]) != FoldCase(relative)) continue;
            for (std::size_t j = i + 1; j < makeDirs.size(); ++j) {
                if (StartsWithCaseBlind(makeDirs[j], relative + "\\"))
                    return "\"Make Dir: " + makeDirs[i] + "\" comes before \"Make Dir: " + makeDirs[j] +
                           "\" in the log, so " + makeDirs[i] + " was tried while " + makeDirs[j] +
                           " was still in it";
            }
        }
        return "no log line names it";
    }
    const std::string lower = FoldCase(bare);
    if (lower.find("\\temp\\uni") != std::string::npos && EndsWithCaseBlind(lower, ".tmp"))
        return "the uninstaller's temporary copy: the restart did not delete it";
    return "no known reason";
}

std::vector<std::string> MakeDirOperands(const std::string& log) {
    constexpr std::string_view kTag = "Make Dir: ";
    std::vector<std::string> folders;
    for (const auto& line : TextLines(log)) {
        if (line.rfind(kTag, 0) != 0) continue;
        std::string folder = line.substr(kTag.size());
        while (!folder.empty() && static_cast<unsigned char>(folder.back()) <= 0x20) folder.pop_back();
        folders.push_back(folder);
    }
    return folders;
}

void Uninstall(sim::Machine& machine, PreviewReport& report) {
    const std::string uninstaller = report.installDir + "\\" + product::kUninstallerName;
    // Without an uninstaller file, uninstalled stays false, and RunPreview then skips the leftover
    // comparison.
    if (!machine.files.Exists(uninstaller)) return;
    const auto id = machine.StartProcess(CommandLineArgument(uninstaller) + " -s", "C:\\");
    if (!id) return;
    report.uninstalled = true;
    // Set before running, so that a report with uninstalled true always carries an uninstall exit
    // code.
    report.uninstallExit = machine.Run(*id, kSetupProcess);
    // The first stage ends at once with 0 once it has started its copy in
    // the temporary folder, which finishes the removal.
    if (report.uninstallExit == 0) report.uninstallExit = machine.RunNext(kSetupProcess);
    // The reboot comes after both stages whatever their exit codes, so the leftovers show the
    // state after the restart.
    machine.Reboot();
}

}  // namespace

PreviewReport RunPreview(const ReleaseFolder& release, const PreviewOptions& options) {
    PreviewReport report;
    report.bitness = options.bitness;
    sim::Machine machine;
    // The machine is built fresh on each call, so one preview's changes never reach another.
    MakeFreshWindows(machine, options.bitness);
    PlaceRelease(machine, release, report);
    // "-instdir" takes only a folder that exists; the customer's would.
    for (std::size_t i = 0; i + 1 < options.setupOptions.size(); ++i) {
        // The loop stops one short of the end, so a trailing -instdir without a folder creates
        // nothing.
        if (options.setupOptions[i] == "-instdir") machine.files.AddFolder(options.setupOptions[i + 1]);
    }

    // The snapshot comes after the release and any -instdir folder are placed, so neither counts
    // as made by the setup or left by the uninstaller.
    const std::set<std::string> filesBefore = ListTree(machine.System().files, "C:");
    const std::set<std::string> registryBefore = RegistryItems(ListRegistry(machine.registry));

    const std::string setupPath = std::string(kPreviewSetupFolder) + "\\" + kSetupProgramName;
    report.commandLine = CommandLineArgument(setupPath) + " -s";
    for (const auto& option : options.setupOptions) report.commandLine += " " + CommandLineArgument(option);
    const auto id = machine.StartProcess(report.commandLine, kPreviewSetupFolder);
    if (!id) {
        report.notes.push_back("setup.exe could not be started");
        // If setup cannot start, exit code 1 is reported and nothing is installed, read or
        // uninstalled.
        report.setupExit = 1;
        return report;
    }
    report.setupExit = machine.Run(*id, kSetupProcess);

    // The install folder comes from the Path value the setup wrote. Without it, the bitness's
    // default folder is assumed, so files and log are still looked for there.
    report.installDir = machine.registry.GetString(platform::kLocalMachine, product::kProductKey, kInstallDirValue)
                            .value_or(DefaultInstallFolder(options.bitness));
    report.installDirExists = machine.files.IsFolder(report.installDir);
    report.files = ReadInstalledFiles(machine, report.installDir);
    report.installLog = machine.files.FileText(report.installDir + "\\" + product::kInstallLogName);
    report.registry = ReadRegistration(machine);
    for (const std::string& path : ListTree(machine.System().files, "C:")) {
        // Only .lnk files that were absent before setup count as its shortcuts. A link that
        // ReadLink cannot read is still listed, with an empty target and working folder.
        if (filesBefore.count(path) || !EndsWithCaseBlind(path, ".lnk")) continue;
        platform::LinkFields fields;
        ShortcutReport link{path, {}, {}};
        if (machine.shell.ReadLink(path, fields)) {
            link.target = fields.path;
            link.workingFolder = fields.workingDirectory;
        }
        report.shortcuts.push_back(std::move(link));
    }

    Uninstall(machine, report);
    if (!report.uninstalled) return report;
    const std::set<std::string> filesAfter = ListTree(machine.System().files, "C:");
    const std::set<std::string> registryAfter = RegistryItems(ListRegistry(machine.registry));
    std::set<std::string> stayed;
    // Both inputs are std::set and so are sorted, as set_difference needs. stayed holds every path
    // present after the uninstallation but not before the installation.
    std::set_difference(filesAfter.begin(), filesAfter.end(), filesBefore.begin(), filesBefore.end(),
                        std::inserter(stayed, stayed.end()));
    const std::vector<std::string> makeDirs = MakeDirOperands(report.installLog.value_or(""));
    for (const auto& path : stayed) {
        // The trailing backslash is removed only for display. LeftoverReason gets the raw path,
        // whose ending marks a folder.
        std::string shown = path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
        report.leftovers.push_back({shown, LeftoverReason(path, stayed, report.installDir, makeDirs), false});
    }
    // Paths that existed before the installation and are missing afterwards are marked gone.
    for (const auto& path : filesBefore) {
        if (!filesAfter.count(path))
            report.leftovers.push_back({path, "no known reason: it was there before the installation", true});
    }
    for (const auto& item : registryAfter) {
        // Registry items compare as the strings RegistryItems makes, in the same two directions as
        // the files.
        if (!registryBefore.count(item)) report.leftovers.push_back({item, "no known reason", false});
    }
    for (const auto& item : registryBefore) {
        if (!registryAfter.count(item))
            report.leftovers.push_back({item, "no known reason: it was there before the installation", true});
    }
    return report;
}

namespace {

std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

// Sections print in the report's order. Without an uninstallation, output stops after the
// shortcuts.
void PrintPreview(const PreviewReport& report, std::ostream& out) {
    const char* windows = report.bitness == Bitness::Windows64 ? "64-bit" : "32-bit";
    out << "Previewing on a fresh simulated " << windows << " Windows: " << report.commandLine << "\n";
    for (const auto& note : report.notes) out << "note: " << note << "\n";

    out << "\n== setup.exe -s ended with exit code " << report.setupExit << "\n";
    out << "\n== installed files: " << report.installDir << "\n";
    if (!report.installDirExists) out << "  (the folder does not exist)\n";
    for (const auto& item : report.files) {
        if (item.folder) {
            // Names pad to 36 columns and sizes right-align in 8. Longer text is not cut: a
            // 40-character name just pushes its size to the right.
            out << "  " << Padded(item.path + "\\", 36) << " " << RightAligned("folder", 8) << "\n";
        } else {
            out << "  " << Padded(item.path, 36) << " " << RightAligned(std::to_string(item.size), 8) << " bytes\n";
        }
    }

    out << "\n== install log: " << report.installDir << "\\" << product::kInstallLogName << "\n";
    if (!report.installLog) out << "  (no install log)\n";
    else
        for (const auto& line : TextLines(*report.installLog)) out << "  | " << line << "\n";

    out << "\n== registry entries (as the 32-bit setup sees them)\n";
    for (const auto& key : report.registry) {
        out << "  " << key.key << "\n";
        if (!key.exists) out << "    (no such key)\n";
        for (const auto& value : key.values)
            out << "    " << value.name << "    " << value.type << "    " << value.data << "\n";
    }

    out << "\n== shortcuts made by the setup\n";
    if (report.shortcuts.empty()) out << "  (none)\n";
    for (const auto& link : report.shortcuts) {
        out << "  " << link.path << "\n";
        out << "      target:          " << link.target << "\n";
        out << "      working folder:  " << link.workingFolder << "\n";
    }

    if (!report.uninstalled) {
        out << "\n== no uninstallation: " << report.installDir << "\\" << product::kUninstallerName
            << " does not exist\n";
        return;
    }
    out << "\n== " << report.installDir << "\\" << product::kUninstallerName << " -s ended with exit code "
        << report.uninstallExit << "\n";
    out << "\n== what stayed after the uninstallation and the restart (compared with the machine before the "
           "installation)\n";
    if (report.leftovers.empty()) out << "  nothing: the machine is as it was before the installation\n";
    for (const auto& leftover : report.leftovers)
        out << "  " << (leftover.gone ? "gone:    " : "stayed:  ") << leftover.item << "  (" << leftover.reason
            << ")\n";
}

}  // namespace tools
