#pragma once
// The command line of the maker's release tool:
//
//   generate FOLDER [-force]       write FOLDER\OrvUnInst.log for the files of the folder
//   check FOLDER                   report the manifest's faults in the compiler's format
//   preview FOLDER [-win32] [setup.exe options]
//                                  install and uninstall on a simulated Windows, and say what each did
//
// Exit codes: 0 clean, 1 warnings only (check), 2 errors or bad input.

#include <iosfwd>
#include <string>
#include <vector>

namespace tools {

inline constexpr int kExitClean = 0;
inline constexpr int kExitWarnings = 1;
inline constexpr int kExitErrors = 2;

[[nodiscard]] int RunReleaseTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tools
