#pragma once
// The texts that the Welcome and Agreement pages fill in.

#include <string>

#include "product/SetupState.h"
#include "platform/System.h"

namespace wizard {

// The version line: the template text of the Welcome page's version line
// used as a printf format with the major, minor and third parts and a
// suffix, "Beta <fourth>" for a beta version and empty otherwise.
[[nodiscard]] std::string FormatVersionLine(const std::string& format, const product::ProductVersion& version);

// The agreement file, "agreement.txt" in the current working directory,
// byte for byte; it ends at the bytes actually read, and is empty when the
// file cannot be read.
[[nodiscard]] std::string ReadAgreementText(platform::System& system);

}  // namespace wizard
