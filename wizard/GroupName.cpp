/*
 * Turns a typed program group name into the form the installation will use, then decides whether
 * that name can be used. NormalizedParts trims white space, normalises separators, splits the
 * result into parts at each backslash and drops the trailing dots and blanks from each part;
 * NormalizeGroupName and CheckGroupName both start from it. CheckGroupName then refuses the name,
 * stopping at the first failed test, when it is too short, when the typed text names a network
 * share, when a part is empty, holds a forbidden character or names a device, when
 * install::GroupLinksFit rejects it, or when it equals a Startup folder's name.
 */
#include "wizard/GroupName.h"

#include <string_view>
#include <vector>

#include "product/Product.h"
#include "product/SetupState.h"
#include "install/Detection.h"
#include "product/Registration.h"
#include "install/Shortcuts.h"
#include "platform/Text.h"
#include "res/ResourceIds.h"

namespace wizard {

namespace text = platform::text;

namespace {

// The white space trimmed from a typed name: blank, tab, carriage return,
// line feed, vertical tab and form feed.
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
// Characters that no file or folder name may hold.
constexpr std::string_view kForbiddenChars = "<>:\"|?*";
// Names that open a device instead of a folder, with or without an extension.
constexpr std::string_view kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// Windows drops trailing dots and blanks from every part of a path.
void DropTrailingDotsAndBlanks(platform::CodePage& codePage, std::string& part) {
    // Only a final single-byte character is dropped, since last + 1 must equal the size. A trail
    // byte of a double-byte character that happens to equal '.' or ' ' therefore stays. Example:
    // "Tools. ." loses its last three bytes and becomes "Tools". The loop also stops on npos.
    for (std::size_t last = text::LastCharStart(codePage, part);
         last != text::npos && last + 1 == part.size() && (part[last] == '.' || part[last] == ' ');
         last = text::LastCharStart(codePage, part)) {
        part.pop_back();
    }
}

// FindChar walks by code-page characters, so a trail byte equal to '\' does not split a part. An
// empty name gives no parts, and a doubled separator, as in "a\\b", gives an empty middle part
// that IsUsablePart later refuses.
std::vector<std::string> SplitParts(platform::CodePage& codePage, const std::string& name) {
    std::vector<std::string> parts;
    if (name.empty()) return parts;
    std::size_t start = 0;
    for (std::size_t at = text::FindChar(codePage, name, '\\'); at != text::npos;
         at = text::FindChar(codePage, name, '\\', at + 1)) {
        parts.push_back(name.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(name.substr(start));
    return parts;
}

std::vector<std::string> NormalizedParts(platform::CodePage& codePage, const std::string& typed) {
    std::string name = typed;
    text::Trim(codePage, name, kWhiteSpace);
    product::NormalizePath(codePage, name);
    std::vector<std::string> parts = SplitParts(codePage, name);
    for (std::string& part : parts) DropTrailingDotsAndBlanks(codePage, part);
    return parts;
}

// The inverse of SplitParts: the parts are joined with single backslashes, and no parts give an
// empty name.
std::string JoinParts(const std::vector<std::string>& parts) {
    std::string name;
    for (std::size_t i = 0; i < parts.size(); ++i) name += (i == 0 ? "" : "\\") + parts[i];
    return name;
}

bool HasForbiddenChar(platform::CodePage& codePage, const std::string& part) {
    // The loop steps one whole character at a time, and multi-byte characters are never tested.
    // Only single bytes below 0x20 or in kForbiddenChars refuse a part.
    for (std::size_t at = 0; at < part.size(); at += text::CharLength(codePage, part, at)) {
        if (text::CharLength(codePage, part, at) != 1) continue;
        const auto byte = static_cast<unsigned char>(part[at]);
        if (byte < 0x20 || kForbiddenChars.find(part[at]) != std::string_view::npos) return true;
    }
    return false;
}

// "CON", "nul.txt", "Com1 .log": the part before the first dot, trailing
// blanks dropped, names a device.
bool IsDeviceName(platform::CodePage& codePage, const std::string& part) {
    // Without a dot, FindChar gives npos and substr keeps the whole part. Example: "Com1 .log"
    // gives "Com1 ", then "Com1", which matches COM1 without regard to case.
    std::string base = part.substr(0, text::FindChar(codePage, part, '.'));
    DropTrailingDotsAndBlanks(codePage, base);
    for (std::string_view device : kDeviceNames) {
        if (text::EqualsNoCase(base, device)) return true;
    }
    return false;
}

bool IsUsablePart(platform::CodePage& codePage, const std::string& part) {
    return !part.empty() && !HasForbiddenChar(codePage, part) && !IsDeviceName(codePage, part);
}

// A typed name that starts with two separators names a network share.
bool NamesNetworkShare(platform::CodePage& codePage, const std::string& typed) {
    // The check uses the typed text, not the normalised name, because NormalizePath strips the
    // leading separators that mark a share.
    std::string name = typed;
    text::Trim(codePage, name, kWhiteSpace);
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    return name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]);
}

// The last part of a Startup folder's path, in lower case.
std::string StartupFolderName(platform::System& system, const product::ShellFolderNames& scope) {
    // The last part of the registered Startup path, or the whole value when it holds no backslash.
    const std::string path = product::ReadRegString(system, scope.root, product::kShellFoldersKey, scope.startup);
    const std::size_t slash = text::FindLastChar(system.codePage, path, '\\');
    return text::ToLower(system.codePage, slash == text::npos ? path : path.substr(slash + 1));
}

bool IsStartupFolder(platform::System& system, const std::string& name) {
    const std::string lower = text::ToLower(system.codePage, name);
    // The whole normalised name is compared, so "Startup" is refused in either scope while
    // "Tools\Startup" is not.
    for (const product::ShellFolderNames* scope : {&product::kCurrentUserFolders, &product::kAllUsersFolders}) {
        if (lower == StartupFolderName(system, *scope)) return true;
    }
    return false;
}

}  // namespace

std::string NormalizeGroupName(platform::CodePage& codePage, const std::string& typed) {
    return JoinParts(NormalizedParts(codePage, typed));
}

GroupCheck CheckGroupName(platform::System& system, const std::string& typed) {
    const std::vector<std::string> parts = NormalizedParts(system.codePage, typed);
    // The verdict starts as Refused so that every early return refuses, and the normalised name is
    // filled in even for a refused name.
    GroupCheck check{GroupVerdict::Refused, JoinParts(parts)};
    // The length counts bytes after normalisation. Example: "  a. " becomes "a", one byte, which
    // gives TooShort before any other test runs.
    if (check.name.size() < kMinGroupNameBytes) {
        check.verdict = GroupVerdict::TooShort;
        return check;
    }
    if (NamesNetworkShare(system.codePage, typed)) return check;
    for (const std::string& part : parts) {
        if (!IsUsablePart(system.codePage, part)) return check;
    }
    if (!install::GroupLinksFit(system, check.name)) return check;
    if (IsStartupFolder(system, check.name)) return check;
    check.verdict = GroupVerdict::Accepted;
    return check;
}

std::uint32_t GroupVerdictMessage(GroupVerdict verdict) {
    switch (verdict) {
        case GroupVerdict::Accepted: return 0;
        case GroupVerdict::TooShort: return IDS_INVALID_GROUP;
        case GroupVerdict::Refused: return IDS_GROUP_FAILED;
    }
    // Reached only for a value outside the enumerators.
    return IDS_GROUP_FAILED;
}

}  // namespace wizard
