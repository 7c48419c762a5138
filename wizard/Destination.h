#pragma once
// The decisions of the Destination page: the hint line, the folder that a
// browser choice gives, and how that folder is shown on the folder line.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/System.h"
#include "product/SetupState.h"

namespace wizard {

// The number of entries in the folder other than "." and ".."; 0 when it
// cannot be listed.
[[nodiscard]] std::size_t CountFolderEntries(platform::System& system, const std::string& folder);

// True when the hint should warn of a previous copy: not a fresh
// installation, and the destination holds the product's executable.
[[nodiscard]] bool DestinationHoldsPreviousCopy(platform::System& system, const product::SetupState& state);

enum class FolderChoice {
    Take,        // the folder becomes the destination
    OldVersion,  // it holds version 4 or 5: the destination stays
    Invalid,     // no existing folder, or too long for the installation: the destination stays
    SystemFolder,  // a folder no installation may take (product::IsSystemFolder): the destination stays
};

struct BrowsedFolder {
    FolderChoice choice = FolderChoice::Invalid;
    std::string folder;  // the new destination when taken
};

// What a folder chosen in the browser gives, decided while the browser's
// folders still exist. A folder with other content, and a drive root always,
// gets "Lumetra 6" below it; an empty folder or one with this version in it
// is taken as it is. The result must leave room for the install log below
// it within a 259-byte path, and must be no system or profile folder (a
// drive root, the Windows folder or one below it, Program Files itself, a
// profile). The check is on the folder that would be taken, so a profile
// with content gets its product folder below it and is taken.
[[nodiscard]] BrowsedFolder DecideBrowsedFolder(platform::System& system, const std::string& chosen);

// The folder the browser opens at: the destination when it exists, else its
// nearest existing parent; empty when none exists (a missing drive).
[[nodiscard]] std::string NearestExistingFolder(platform::System& system, const std::string& destination);

// True when the browser's choice is no choice: the browser opened at a
// parent of the destination, because the destination itself did not exist
// and could not be made, and the user pressed OK there. The destination then
// stays as it is instead of becoming that parent.
[[nodiscard]] bool KeepsDestination(platform::System& system, const std::string& destination,
                                    const std::string& openedAt, const std::string& chosen);

// The string-table message for a folder that was not taken (0 when taken).
[[nodiscard]] std::uint32_t FolderChoiceMessage(FolderChoice choice);

// A text for a static control: every "&" doubled, so that it shows as
// itself instead of underlining the next letter.
[[nodiscard]] std::string ForDisplay(platform::CodePage& codePage, const std::string& text);

// Tells folders made while the browser is open from those that were there
// before: each folder the browser selects has its subfolders recorded when
// it is first selected, and a subfolder found there later that was not
// recorded is new. Folders made inside a new folder are found too, since the
// browser makes a folder only inside its selection.
class NewFolderWatch {
public:
    void Selected(platform::System& system, const std::string& folder);
    // The folders made since their parents were first selected, deepest
    // first, so that removing them in order can empty a parent before it is
    // removed itself. A folder renamed in the browser is found by its new name.
    [[nodiscard]] std::vector<std::string> FoldersMadeWhileOpen(platform::System& system) const;
    // True when the folder is one of those made while the browser was open.
    [[nodiscard]] bool MadeWhileOpen(platform::System& system, const std::string& folder) const;

private:
    struct Seen {
        std::string folder;                   // as selected
        std::vector<std::string> subfolders;  // lower case
    };
    std::map<std::string, Seen> seen_;  // by canonical folder path (Place::canonical)
};

}  // namespace wizard
