#pragma once
// The check of a release folder and its manifest, before it ships: what
// setup.exe would skip, split, refuse or do differently from what the maker
// meant, and what an uninstallation would delete or leave behind. The
// manifest is read with the same reader as setup.exe reads it; the
// folder's leftovers come from a real installation and uninstallation on
// the simulated Windows.

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/ReleaseFolder.h"

namespace tools {

enum class Severity { Warning, Error };

struct Finding {
    int line = 0;    // 1-based; 0 for the manifest as a whole
    int column = 0;  // 1-based byte column
    Severity severity = Severity::Error;
    std::string message;

    friend bool operator==(const Finding&, const Finding&) = default;
};

// Every finding, ordered by line and column.
[[nodiscard]] std::vector<Finding> CheckRelease(const ReleaseFolder& release);

// "OrvUnInst.log:LINE:COL: error: ..." (or "OrvUnInst.log: error: ..." for
// the manifest as a whole), one line each.
[[nodiscard]] std::string FormatFinding(const Finding& finding);

// 0 without findings, 1 with warnings only, 2 with an error.
[[nodiscard]] int ExitCodeFor(const std::vector<Finding>& findings);

}  // namespace tools
