// The check of a release: one manifest per fault, each with the exact
// findings it must produce, against a product whose clean manifest has none.
#include "tools/ManifestCheck.h"

#include <gtest/gtest.h>

#include "tests/tools/ReleaseFixtures.h"

namespace {

using toolfixtures::FileSpec;
using toolfixtures::ImageBytes;
using toolfixtures::kCleanManifest;
using toolfixtures::ReleaseWith;

// Each finding becomes the exact line the tool prints, so every case compares whole messages,
// including file name, line, column and severity, rather than single fields.
std::vector<std::string> Formatted(const std::vector<tools::Finding>& findings) {
    std::vector<std::string> lines;
    for (const auto& finding : findings) lines.push_back(tools::FormatFinding(finding));
    return lines;
}

// The clean manifest with one line replaced (1-based), or with lines added
// at the end when `line` is 0.
std::string Edited(int line, const std::string& replacement) {
    std::string manifest = kCleanManifest;
    if (line == 0) return manifest + replacement;
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) start = manifest.find('\n', start) + 1;
    const std::size_t end = manifest.find('\n', start) + 1;
    return manifest.replace(start, end - start, replacement);
}

// This baseline makes every finding in the other cases come from their edit alone, since the
// unedited manifest and product produce none.
TEST(ManifestCheck, TheCleanManifestHasNoFindings) {
    EXPECT_EQ(Formatted(tools::CheckRelease(ReleaseWith(kCleanManifest))), std::vector<std::string>{});
}

// manifest is the whole text placed as OrvUnInst.log. extra adds files to the release beside
// ProductFiles. expected is the ordered list of formatted findings, empty when the edit must be
// accepted.
struct FaultCase {
    const char* name;
    std::string manifest;
    std::vector<FileSpec> extra;
    std::vector<std::string> expected;
};

TEST(ManifestCheck, EachFaultGivesItsMessage) {
    // "File Del: " is 10 bytes, and with these 520 the line is 530 bytes, its CRLF not counted.
    // The finding points at column 512, the first byte past the 511 that setup.exe reads.
    const std::string longName(520, 'n');
    // The check measures against the default folder on 64-bit Windows. "C:\Program Files
    // (x86)\Lumetra 6\" is 33 characters, and 33 + 240 = 273, over the 259 allowed.
    const std::string deepName(240, 'd');
    const FaultCase cases[] = {
        {"tag in lower case", Edited(3, "file copy: readme.txt\r\n"), {},
         {"OrvUnInst.log:3:1: error: \"file copy:\" is not a tag: tags are case-sensitive; write \"File Copy: \"",
          "OrvUnInst.log:11:1: warning: no entry installs \"readme.txt\""}},
        {"no blank after the colon", Edited(3, "File Copy:readme.txt\r\n"), {},
         {"OrvUnInst.log:3:11: error: the tag \"File Copy: \" needs one blank after its colon: setup.exe ignores "
          "this line",
          "OrvUnInst.log:11:1: warning: no entry installs \"readme.txt\""}},
        {"a near miss", Edited(3, "File Cpy: readme.txt\r\n"), {},
         {"OrvUnInst.log:3:1: error: unknown tag \"File Cpy:\": did you mean \"File Copy: \"? setup.exe ignores this "
          "line",
          "OrvUnInst.log:11:1: warning: no entry installs \"readme.txt\""}},
        {"blanks before the tag", Edited(3, "  File Copy: readme.txt\r\n"), {},
         {"OrvUnInst.log:3:1: error: the tag \"File Copy: \" must begin the line: setup.exe ignores a line that "
          "begins with a blank",
          "OrvUnInst.log:11:1: warning: no entry installs \"readme.txt\""}},
        {"an unknown tag", Edited(0, "Registry: HKLM\\Software\r\n"), {},
         {"OrvUnInst.log:11:1: warning: \"Registry:\" is not a tag: setup.exe ignores this line (begin a note with "
          "\";\")"}},
        {"a line over 511 bytes", Edited(0, "File Del: " + longName + "\r\n"), {},
         {"OrvUnInst.log:11:512: error: the line is 530 bytes long: setup.exe reads only its first 511 and skips "
          "the rest"}},
        {"a byte-order mark", "\xEF\xBB\xBF" + kCleanManifest, {},
         {"OrvUnInst.log:1:1: warning: the manifest begins with a UTF-8 byte-order mark: setup.exe skips it, but "
          "reads every name in the customer's ANSI code page, not as UTF-8"}},
        {"CR-only line ends", Edited(0, "; notes\rFile Copy: readme.txt\r\n"), {},
         {"OrvUnInst.log:11:8: error: a line ends in CR alone: setup.exe ends lines only at LF, so it reads the "
          "lines after it as part of this one"}},
        {"an absolute source", Edited(0, "File Copy: C:\\Windows\\win.ini\r\n"), {},
         {"OrvUnInst.log:11:12: error: \"C:\\Windows\\win.ini\" is not relative to the release folder: setup.exe "
          "refuses the entry, and the uninstaller passes over it"}},
        {"a target that climbs out", Edited(0, "File Copy: readme.txt > ..\\..\\readme.txt\r\n"), {},
         {"OrvUnInst.log:11:25: error: \"..\\..\\readme.txt\" climbs out of the installation folder: setup.exe "
          "refuses the entry, and the uninstaller passes over it"}},
        {"a removal that climbs out", Edited(0, "File Del: ..\\Other\\old.dll\r\n"), {},
         {"OrvUnInst.log:11:11: error: \"..\\Other\\old.dll\" climbs out of the installation folder: setup.exe "
          "refuses the entry, and the uninstaller passes over it"}},
        {"a missing source", Edited(0, "File Copy: manual.chm\r\n"), {},
         {"OrvUnInst.log:11:12: error: \"manual.chm\" matches no file of the release folder: nothing is installed"}},
        {"a pattern that meets a folder", Edited(7, "File Copy: Samples\\*\r\n"), {},
         {"OrvUnInst.log:7:12: error: \"Samples\\*\" also matches the folder \"Samples\\Images\": setup.exe stops "
          "copying at the first folder it meets, so the files after it are not installed",
          "OrvUnInst.log:11:1: warning: no entry installs \"Samples\\Intro.lsm\""}},
        {"a target written twice", Edited(0, "File Copy: readme.txt\r\n"), {},
         {"OrvUnInst.log:11:12: warning: \"readme.txt\" is also installed by line 3: the later copy replaces it"}},
        {"targets differing in case", Edited(0, "File Copy: readme.txt > README.TXT\r\n"), {},
         {"OrvUnInst.log:11:12: warning: \"README.TXT\" and \"readme.txt\" (line 3) differ only in letter case: on "
          "Windows they are one file"}},
        // The uninstaller removes made folders deepest first, so a parent listed
        // before its child no longer leaves anything behind.
        {"a parent made before its child", Edited(10, ""), {}, {}},
        {"a child made before its parent", "Make Dir: Docs\\Old\r\n" + kCleanManifest, {},
         {"OrvUnInst.log:1:11: error: \"Make Dir: Docs\\Old\" comes before any \"Make Dir: Docs\": setup.exe makes "
          "one folder level at a time, so Docs\\Old is not made"}},
        {"a folder made before the installation folder", "Make Dir: Docs\r\n" + kCleanManifest, {},
         {"OrvUnInst.log:1:11: error: \"Make Dir: Docs\" comes before the first \"File Copy: \": on a fresh "
          "installation the installation folder does not exist yet, so Docs is not made"}},
        {"a copy into a folder nobody makes", Edited(0, "File Copy: readme.txt > Docs\\readme.txt\r\n"), {},
         {"OrvUnInst.log:11:12: error: \"Docs\\readme.txt\" goes into \"Docs\", which no earlier \"Make Dir: \" line "
          "makes: the copy fails"}},
        {"a wildcard in the installation folder's root", Edited(3, "File Copy: *.txt\r\n"), {},
         {"OrvUnInst.log:3:12: warning: at uninstallation \"*.txt\" deletes every file of the installation folder "
          "that matches it, not only the release's readme.txt: the customer's own files there go too; name the "
          "files instead"}},
        {"a wildcard on a line that only deletes", Edited(0, "File Del: Samples\\Plugins\\*.dll\r\n"), {},
         {"OrvUnInst.log:11:11: warning: at uninstallation \"Samples\\Plugins\\*.dll\" deletes every file of "
          "\"Samples\\Plugins\" in the installation folder that matches it, none of which the release ships: the "
          "customer's own files there go too; name the files instead"}},
        {"an x64 entry for a 32-bit file", Edited(5, "File Copy x64: msvcp60.dll > Shell64.dll\r\n"), {},
         {"OrvUnInst.log:5:16: error: \"msvcp60.dll\" is not a 64-bit program: it is a 32-bit library",
          "OrvUnInst.log:11:1: warning: no entry installs \"Shell64.dll\""}},
        {"an x64 entry for a text file", Edited(5, "File Copy x64: readme.txt > Shell64.dll\r\n"), {},
         {"OrvUnInst.log:5:16: error: \"readme.txt\" is not a 64-bit program: it is no program at all",
          "OrvUnInst.log:11:1: warning: no entry installs \"Shell64.dll\""}},
        {"an ind entry for a program", Edited(2, "File Copy ind: OrvUnInst.exe\r\n"), {},
         {"OrvUnInst.log:2:16: error: \"OrvUnInst.exe\" is not a library: it is a 32-bit program, and setup.exe "
          "asks Windows to load it"}},
        {"a device name", Edited(0, "File Copy: readme.txt > aux.txt\r\n"), {},
         {"OrvUnInst.log:11:25: error: Windows refuses the name \"aux.txt\" (the device name AUX)"}},
        {"a reserved character in a shipped file", Edited(0, "File Copy: a?b.txt\r\n"), {{"a:b.txt", "x"}},
         {"OrvUnInst.log:11:12: error: Windows refuses the name \"a:b.txt\" (the character \":\")",
          "OrvUnInst.log:11:12: warning: at uninstallation \"a?b.txt\" deletes every file of the installation "
          "folder that matches it, not only the release's a:b.txt: the customer's own files there go too; name the "
          "files instead"}},
        {"a trailing dot", Edited(0, "File Copy: readme.txt > readme2.\r\n"), {},
         {"OrvUnInst.log:11:25: warning: Windows drops its trailing dot from \"readme2.\": the name on the "
          "customer's machine differs from the manifest"}},
        {"a path too long under the default folder", Edited(0, "File Copy: readme.txt > " + deepName + "\r\n"), {},
         {"OrvUnInst.log:11:12: error: \"C:\\Program Files (x86)\\Lumetra 6\\" + deepName +
          "\" is 273 characters long: Windows paths hold at most 259"}},
        {"a name outside ASCII", Edited(0, "File Copy: readme.txt > Lisez-moi\xE9.txt\r\n"), {},
         {"OrvUnInst.log:11:34: warning: \"readme.txt > Lisez-moi\xE9.txt\" is not plain ASCII: setup.exe reads it in "
          "the customer's ANSI code page, where it may name another file"}},
        {"a file no entry installs", kCleanManifest, {{"Docs\\extra.txt", "x"}},
         {"OrvUnInst.log:11:1: warning: no entry installs \"Docs\\extra.txt\""}},
        {"a note after the name", Edited(3, "File Copy: readme.txt | the read-me\r\n"), {},
         {"OrvUnInst.log:3:22: error: setup.exe reads \" | the read-me\" as part of the file name: only the "
          "uninstaller drops a note after \" | \"",
          "OrvUnInst.log:11:1: warning: no entry installs \"readme.txt\""}},
        {"a shortcut entry in the manifest", Edited(0, "Shell Link: C:\\Windows\\notepad.lnk\r\n"), {},
         {"OrvUnInst.log:11:1: error: \"Shell Link: \" lines are written by setup.exe into the installed log, not "
          "by the maker: the uninstaller would delete what this one names"}},
        {"a CTRL-Z", Edited(0, "\x1A"), {},
         {"OrvUnInst.log:11:1: error: a CTRL-Z byte: setup.exe reads the manifest as text and stops here, so "
          "nothing after it is read"}},
    };
    // Each case builds a fresh release from the product files, its manifest and its extra files.
    for (const auto& c : cases) {
        const std::vector<tools::Finding> findings = tools::CheckRelease(ReleaseWith(c.manifest, c.extra));
        EXPECT_EQ(Formatted(findings), c.expected) << c.name;
        // The expected severity comes from the message text: any line holding ": error: " makes
        // the case an error case.
        const bool error = std::any_of(c.expected.begin(), c.expected.end(),
                                       [](const std::string& line) { return line.find(": error: ") != std::string::npos; });
        // Any error gives 2, warnings only give 1, and no findings give 0. For example, "an
        // unknown tag" expects 1, "tag in lower case" expects 2 and "a parent made before its
        // child" expects 0.
        EXPECT_EQ(tools::ExitCodeFor(findings), error ? 2 : c.expected.empty() ? 0 : 1) << c.name;
    }
}

// The fourth byte of this manifest is NUL, so the finding is at column 4. The valid "File Copy:"
// line after it yields no finding, because the check reads no further.
TEST(ManifestCheck, AManifestThatIsNoTextStopsAtTheFirstNulByte) {
    // The length argument is needed because the literal holds NUL bytes, where the const char*
    // constructor would stop.
    const std::string binary = std::string("MZ\x90\0\x03\0\0\0", 8) + "File Copy: readme.txt\r\n";
    EXPECT_EQ(Formatted(tools::CheckRelease(ReleaseWith(binary))),
              std::vector<std::string>{"OrvUnInst.log:1:4: error: the manifest is not text: it holds a NUL byte, "
                                       "which ends the line for setup.exe; is this the right file?"});
}

// Both release-level errors carry no line or column, only the manifest's name.
TEST(ManifestCheck, AReleaseWithoutManifestOrVersionedProductIsAnError) {
    std::vector<FileSpec> files = toolfixtures::ProductFiles();
    EXPECT_EQ(Formatted(tools::CheckRelease(toolfixtures::MakeRelease(files))),
              std::vector<std::string>{"OrvUnInst.log: error: the release folder has no manifest OrvUnInst.log"});
    // ProductFiles lists LumApp6.exe second. A plain 32-bit program image keeps it an executable
    // but without a version resource.
    files[1].bytes = ImageBytes(false, false);  // LumApp6.exe without a version
    // The manifest is added only now, so the first check sees no manifest and reports that alone.
    // The second check then reports only the missing version, since the clean manifest adds
    // nothing.
    files.push_back({"OrvUnInst.log", kCleanManifest});
    EXPECT_EQ(Formatted(tools::CheckRelease(toolfixtures::MakeRelease(files))),
              std::vector<std::string>{"OrvUnInst.log: error: setup.exe stops at once as a damaged setup: the "
                                       "release folder needs LumApp6.exe with a version"});
}

}  // namespace
