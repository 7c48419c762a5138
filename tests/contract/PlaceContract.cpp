// One place under many spellings: the setup's answer to "is this the same
// file or folder?" (product::SamePlace) against the file system it runs on.
// A folder and its generated 8.3 name, "/" for "\", "." and "..", letter
// case and trailing dots and blanks name one place; two folders whose names
// differ only in the byte after a lead byte 0x83 (a trail byte 0x5C, which
// is "\" when read alone) are two places.
#include <string>
#include <vector>

#include "product/Place.h"
#include "tests/contract/Contract.h"

namespace {

struct Spelling {
    const char* what;
    std::string path;
    bool same;
};

CONTRACT_TEST(Place, EverySpellingOfAFolderIsOnePlace) {
    platform::System& system = backend.System();
    const std::string scratch = backend.Scratch();
    const std::string folder = scratch + "\\Long Folder Name";
    CHECK(system.files.CreateDirectory(folder));
    CHECK(system.files.CreateDirectory(scratch + "\\users"));
    CHECK(system.files.CreateDirectory(scratch + "\\Other Folder"));
    const std::string shortName = system.files.ShortPathName(folder);
    CHECK(!shortName.empty());
    CHECK(shortName.find("Long Folder Name") == std::string::npos);

    std::string forward = folder;
    for (char& c : forward) c = c == '\\' ? '/' : c;
    std::string upper = folder;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const std::vector<Spelling> spellings = {
        {"its 8.3 name", shortName, true},
        {"\"/\" for \"\\\"", forward, true},
        {"a trailing \"\\.\"", folder + "\\.", true},
        {"a trailing backslash", folder + "\\", true},
        {"through \"users\\..\"", scratch + "\\users\\..\\Long Folder Name", true},
        {"another letter case", upper, true},
        {"a trailing dot", folder + ".", true},
        {"a trailing blank", folder + " ", true},
        {"another folder", scratch + "\\Other Folder", false},
        {"its parent", scratch, false},
        {"a missing folder below it", folder + "\\Missing", false},
    };
    const product::Place place = product::PlaceOf(system, folder);
    for (const Spelling& spelling : spellings) {
        CHECK_EQ(product::SamePlace(place, product::PlaceOf(system, spelling.path)), spelling.same);
        CHECK_EQ(product::SamePlace(system, spelling.path, folder), spelling.same);
    }
}

CONTRACT_TEST(Place, AFileAndItsShortNameAreOnePlace) {
    platform::System& system = backend.System();
    const std::string file = backend.Scratch() + "\\Long File Name.text";
    CHECK(system.files.WriteFile(file, "x"));
    const std::string shortName = system.files.ShortPathName(file);
    CHECK(!shortName.empty());
    CHECK(product::SamePlace(system, file, shortName));
    CHECK(!product::SamePlace(system, file, backend.Scratch()));
}

CONTRACT_TEST(Place, FoldersThatDifferOnlyInATrailByte0x5CAreTwoPlaces) {
    platform::System& system = backend.System();
    const std::string scratch = backend.Scratch();
    const std::string withTrail5C = scratch + "\\\x83\x5C";
    const std::string withTrail5B = scratch + "\\\x83\x5B";
    CHECK(system.files.CreateDirectory(withTrail5C));
    CHECK(system.files.CreateDirectory(withTrail5B));
    CHECK(!product::SamePlace(system, withTrail5C, withTrail5B));
    CHECK(product::SamePlace(system, withTrail5C, withTrail5C + "\\"));
    CHECK(product::SamePlace(system, withTrail5B, withTrail5B + "."));
}

}  // namespace
