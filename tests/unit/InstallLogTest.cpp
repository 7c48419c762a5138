// The install log format on the simulated Windows: reading lines, tags,
// the two operand readings, appending, and the removal operations.
#include "product/InstallLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/Machine.h"
#include "product/Paths.h"

namespace {

using product::LogEntryKind;

// The folder every test's install log and files live in; At() joins names to it, so removal
// operands that are relative resolve here.
constexpr const char* kInstallDir = "C:\\Program Files\\Orvane\\Lumetra 6";
constexpr const char* kLog = "C:\\Program Files\\Orvane\\Lumetra 6\\OrvUnInst.log";
// The per-scope key whose values name the shell folders; the removal tests write Programs, Desktop
// and Startup here to mark folders that must survive.
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Joins with a single backslash, so a name with its own separators ("data\\sub\\b.dat") lands in a
// sub-folder of the installation.
std::string At(const std::string& name) { return std::string(kInstallDir) + "\\" + name; }

// A saved shortcut that opens the target.
std::string LinkTo(const std::string& target) { return sim::SimShell::LinkFileText({target, "", ""}); }

class InstallLogTest : public ::testing::Test {
protected:
    // The installation folder exists before any test body runs, so tests can add files to it and
    // check that it stays when removal empties it.
    InstallLogTest() { machine.files.AddFolder(kInstallDir); }

    // Every line of a file as ReadLogLine delivers it.
    std::vector<std::string> ReadAll(const std::string& path) {
        // Lines are gathered in file order, one per successful ReadLogLine call; a log that cannot
        // be opened yields an empty list.
        std::vector<std::string> lines;
        // OpenText reports failure as handle 0, checked on the next line before any read is tried.
        platform::FileHandle file = system.files.OpenText(path);
        if (file == 0) return lines;
        std::string line;
        while (product::ReadLogLine(system, file, line)) lines.push_back(line);
        // The handle is closed before returning, so later steps of a test do not see the log as an
        // open file in use.
        system.files.CloseFile(file);
        return lines;
    }

    void AddFiles(const std::vector<std::string>& names) {
        // Each file gets distinct text ("old " plus its name), so FileText has a value for exactly
        // the files added here.
        for (const auto& name : names) machine.files.AddFile(At(name), "old " + name);
    }
    // True only when the path holds file text; tests use Exists instead where a folder, or either
    // kind, is meant.
    [[nodiscard]] bool Has(const std::string& path) const { return machine.files.FileText(path).has_value(); }

    sim::Machine machine;
    // Bound to machine, which is declared first and so constructed first; swapping the two members
    // would bind to an unconstructed object.
    platform::System& system = machine.System();
};

// --- Reading lines ------------------------------------------------------------------

TEST_F(InstallLogTest, TrailingBytesUpTo0x20AreRemovedButNeverTheFirstByte) {
    struct Case {
        const char* what;
        std::string raw;
        std::string line;
    };
    // Each case is a whole log holding one line, so the expected result is always a one-element
    // list; the last case shows trimming stops before the first byte, leaving " " of "   ".
    const std::vector<Case> cases = {
        {"CR LF", "File Copy: a.dll\r\n", "File Copy: a.dll"},
        {"LF alone", "File Copy: a.dll\n", "File Copy: a.dll"},
        {"blanks and tabs", "File Copy: a.dll \t  \n", "File Copy: a.dll"},
        {"other control bytes", std::string("File Copy: a.dll\x01\x1F\x0B\n"), "File Copy: a.dll"},
        {"bytes from 0x80 are text", "File Copy: caf\xE9\xA0\n", "File Copy: caf\xE9\xA0"},
        {"no line end at the end of the file", "File Copy: a.dll  ", "File Copy: a.dll"},
        {"a line of blanks keeps its first", "   \n", " "},
    };
    for (const auto& c : cases) {
        // AddFile replaces the log's text each round, so no case sees lines left over from the one
        // before.
        machine.files.AddFile(kLog, c.raw);
        EXPECT_EQ(ReadAll(kLog), std::vector<std::string>{c.line}) << c.what;
    }
}

TEST_F(InstallLogTest, OfALongLineOnlyTheFirst511BytesAreRead) {
    // 511 'a's plus 89 'b's make one 600-byte line: the first 511 bytes are the line, and the
    // remaining 89 up to its line end are dropped rather than read as a second line.
    const std::string first(511, 'a');
    const std::string rest(89, 'b');
    machine.files.AddFile(kLog, first + rest + "\r\nFile Copy: x.dll\r\n");
    EXPECT_EQ(ReadAll(kLog), (std::vector<std::string>{first, "File Copy: x.dll"}));

    // A note whose bytes past the first piece begin with a tag smuggles no
    // entry in, however many pieces follow; a line of exactly 511 bytes
    // before its line end is whole.
    const std::string note = "; " + std::string(509, 'n');
    // The note is "; " plus 509 bytes, 511 in all, so "File Del: *.*", the 600 'x's and "Make Dir"
    // all belong to the cut line's tail; then 511 'a's followed by CRLF come through as a whole
    // line.
    machine.files.AddFile(kLog, note + "File Del: *.*" + std::string(600, 'x') + "Make Dir: ..\\z\r\n" + first +
                                    "\r\nFile Copy: y.dll\r\n");
    EXPECT_EQ(ReadAll(kLog), (std::vector<std::string>{note, first, "File Copy: y.dll"}));

    // A piece that ends in a blank loses it like any line.
    const std::string tag = "File Copy: ";
    // 11 tag bytes plus 499 'n's plus one blank fill a 511-byte piece; the blank is trimmed and
    // "tail", past the piece, is dropped with the rest of the line.
    machine.files.AddFile(kLog, tag + std::string(499, 'n') + " " + "tail\n");
    EXPECT_EQ(ReadAll(kLog), (std::vector<std::string>{tag + std::string(499, 'n')}));
}

// A zero byte ends a line's text, as it ends any C string, but the pieces of
// a long line are counted in the bytes read: a zero byte neither makes a
// 511-byte piece look complete nor makes a complete line look cut.
TEST_F(InstallLogTest, AZeroByteEndsTheTextButNotTheLine) {
    const std::string zero(1, '\0');
    // 2 + 1 + 508 = 511 bytes: a full piece by count of bytes read, even though the text as a
    // string ends after "; ".
    const std::string piece = "; " + zero + std::string(508, 'n');  // 511 bytes, no line end
    struct Case {
        const char* what;
        std::string raw;
        std::vector<std::string> lines;
    };
    // In the fourth case "; ", the zero byte, 507 'n's and the LF add up to 511 bytes, so the line
    // end falls inside the piece and the next line is read normally.
    const std::vector<Case> cases = {
        {"a 511-byte piece with a zero byte is still cut", piece + "File Del: *.*\r\nFile Copy: a.dll\r\n",
         {";", "File Copy: a.dll"}},
        {"in a later piece too", "; " + std::string(509, 'n') + "x" + zero + std::string(509, 'n') + "File Del: *.*\n",
         {"; " + std::string(509, 'n')}},
        {"a short line with a zero byte is whole", "; " + zero + "x\r\nFile Del: old.dll\r\n",
         {";", "File Del: old.dll"}},
        {"a 511-byte line whose last byte is its line end is whole",
         "; " + zero + std::string(507, 'n') + "\nFile Del: old.dll\n", {";", "File Del: old.dll"}},
        {"the text of an entry ends at the zero byte", "File Del: a.dll" + zero + "b.dll\n", {"File Del: a.dll"}},
    };
    for (const auto& c : cases) {
        machine.files.AddFile(kLog, c.raw);
        EXPECT_EQ(ReadAll(kLog), c.lines) << c.what;
    }

    // The removal reads the same lines: the smuggled entry deletes nothing.
    AddFiles({"a.dll", "keep.txt"});
    // The same cut piece now precedes a real entry, to show RemoveLoggedFiles reads lines the way
    // ReadLogLine does.
    machine.files.AddFile(kLog, piece + "File Del: *.*\r\nFile Copy: a.dll\r\n");
    product::RemoveLoggedFiles(system, kLog, kInstallDir);
    EXPECT_FALSE(Has(At("a.dll")));
    // keep.txt surviving proves "File Del: *.*" in the cut tail was never acted on, while the
    // a.dll entry on the next line was.
    EXPECT_TRUE(Has(At("keep.txt")));
}

TEST_F(InstallLogTest, AByteOrderMarkAtTheStartIsNoPartOfTheFirstEntry) {
    // The three bytes before the first tag are the UTF-8 byte order mark; without skipping them
    // the first line would not start with its tag.
    machine.files.AddFile(kLog, "\xEF\xBB\xBF" "File Copy: LumApp6.exe\r\nFile Copy: readme.txt\r\n");
    EXPECT_EQ(ReadAll(kLog), (std::vector<std::string>{"File Copy: LumApp6.exe", "File Copy: readme.txt"}));
}

// --- Tags ---------------------------------------------------------------------------

TEST_F(InstallLogTest, ATagCountsOnlyExactlyAndAtTheFirstByte) {
    struct Case {
        const char* line;
        std::optional<LogEntryKind> kind;
    };
    // The blank after the colon is part of each tag, which is why "File Copy:a.dll" and a bare
    // "File Copy x64:" match nothing; letter case and a leading blank also defeat a match.
    const std::vector<Case> cases = {
        {"File Copy: a.dll", LogEntryKind::FileCopy},
        {"File Copy x64: a.dll", LogEntryKind::FileCopyX64},
        {"File Copy ind: a.dll", LogEntryKind::FileCopyInd},
        {"File Overwrite: a.dll", LogEntryKind::FileOverwrite},
        {"File Del: a.dll", LogEntryKind::FileDel},
        {"Make Dir: data", LogEntryKind::MakeDir},
        {"Made Dir: C:\\Start Menu\\Programs\\Lumetra 6", LogEntryKind::MadeDir},
        {"Shell Link: C:\\Desktop\\Lumetra 6.lnk", LogEntryKind::ShellLink},
        {"File Copy:a.dll", std::nullopt},
        {"file copy: a.dll", std::nullopt},
        {" File Copy: a.dll", std::nullopt},
        {"Note: File Copy: a.dll", std::nullopt},
        {"File Copy x64:", std::nullopt},
        {"", std::nullopt},
    };
    // EntryKindOf returns an optional, so a line that is no entry shows as nullopt rather than a
    // default kind.
    for (const auto& c : cases) EXPECT_EQ(product::EntryKindOf(c.line), c.kind) << c.line;
}

TEST_F(InstallLogTest, ParsedEntriesSplitOnlyCopyOperands) {
    // The whole text after the tag stays in operand, while source and target are split at '>' with
    // the blanks around it trimmed.
    auto copy = product::ParseLogEntry(system.codePage, "File Copy: LumApp6.exe  >  bin\\Lum.exe");
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->kind, LogEntryKind::FileCopy);
    EXPECT_EQ(copy->operand, "LumApp6.exe  >  bin\\Lum.exe");
    EXPECT_EQ(copy->source, "LumApp6.exe");
    EXPECT_EQ(copy->target, std::optional<std::string>("bin\\Lum.exe"));

    // A folder entry keeps "a>b" whole as its operand and gets no target: only copy kinds are
    // split.
    auto folder = product::ParseLogEntry(system.codePage, "Make Dir: a>b");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->kind, LogEntryKind::MakeDir);
    EXPECT_EQ(folder->operand, "a>b");
    EXPECT_EQ(folder->target, std::nullopt);

    // A note line starting with "; " gives no entry even though a tag follows later in it, because
    // tags count only at the first byte.
    EXPECT_FALSE(product::ParseLogEntry(system.codePage, "; File Copy: a.dll").has_value());
}

// --- The two operand readings --------------------------------------------------------

TEST_F(InstallLogTest, TheInstallerSplitsAtTheFirstGreaterThanAndKnowsNoAnnotation) {
    struct Case {
        const char* operand;
        std::string source;
        std::optional<std::string> target;
    };
    // Blanks trimmed around '>' include tab, vertical tab, form feed, CR and LF; only the first
    // '>' splits, so "b > c" is one target, and a trailing '>' gives an empty target rather than
    // none.
    const std::vector<Case> cases = {
        {"LumApp6.exe", "LumApp6.exe", std::nullopt},
        {"*.dll", "*.dll", std::nullopt},
        {"a.dll  >  sub\\b.dll", "a.dll", "sub\\b.dll"},
        {"a.dll\t\v\f\r>\n \tb.dll", "a.dll", "b.dll"},
        {"a.dll>b.dll", "a.dll", "b.dll"},
        {"a.dll > b > c", "a.dll", "b > c"},
        {"a.dll | note", "a.dll | note", std::nullopt},
        {"a.dll >", "a.dll", ""},
    };
    for (const auto& c : cases) {
        const auto halves = product::SplitInstallOperand(system.codePage, c.operand);
        EXPECT_EQ(halves.source, c.source) << c.operand;
        EXPECT_EQ(halves.target, c.target) << c.operand;
    }
}

TEST_F(InstallLogTest, TheUninstallerCutsTheAnnotationAndKeepsOnlyTheTarget) {
    struct Case {
        const char* line;
        const char* tag;
        const char* operand;
    };
    // The uninstaller cuts the " | " annotation before splitting, so in "a.dll > b.dll | note > c"
    // the second '>' is gone and the target is "b.dll"; a bar inside a name, as in "a|b.dll", does
    // not start one.
    const std::vector<Case> cases = {
        {"File Copy: a.dll", "File Copy: ", "a.dll"},
        {"File Copy: a.dll | installed for the viewer", "File Copy: ", "a.dll"},
        {"File Copy: a.dll  >  sub\\b.dll", "File Copy: ", "sub\\b.dll"},
        {"File Copy: a.dll > b.dll | note > c", "File Copy: ", "b.dll"},
        {"File Copy: a|b.dll", "File Copy: ", "a|b.dll"},
        {"File Del: old\\*.tmp", "File Del: ", "old\\*.tmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(product::SplitRemovalOperand(system.codePage, c.line, c.tag), c.operand) << c.line;
}

// --- Appending ------------------------------------------------------------------------

TEST_F(InstallLogTest, AppendingWritesCrLfLinesAndCompletesAnUnterminatedLastLine) {
    // The log's last line has no line end, which the first append must complete before anything is
    // added.
    machine.files.AddFile(kLog, "File Copy: LumApp6.exe\r\nMake Dir: data");
    // Appending an empty text here only adds the missing CRLF; the expected text below holds no
    // blank line between "Make Dir: data" and the next entry.
    product::AppendLogLine(system, kLog, "");
    product::AppendLogLine(system, kLog, "Made Dir: C:\\Programs\\Lumetra 6");
    EXPECT_EQ(machine.files.FileText(kLog),
              "File Copy: LumApp6.exe\r\nMake Dir: data\r\nMade Dir: C:\\Programs\\Lumetra 6\r\n");

    const std::string fresh = At("new.log");
    // On a file that did not exist, appending an empty text creates it holding just CRLF.
    product::AppendLogLine(system, fresh, "");
    EXPECT_EQ(machine.files.FileText(fresh), "\r\n");

    // A log that cannot be opened loses the entry and nothing else happens.
    product::AppendLogLine(system, "C:\\missing\\folder\\OrvUnInst.log", "Shell Link: x.lnk");
    EXPECT_FALSE(machine.files.FileText("C:\\missing\\folder\\OrvUnInst.log").has_value());
}

// --- Removing logged shortcuts and folders ---------------------------------------------

TEST_F(InstallLogTest, LinksGoFirstThenTheGroupFolderAndItsParentsUpToButNotTheProgramsFolder) {
    const std::string programs = "C:\\users\\user\\Start Menu\\Programs";
    const std::string group = programs + "\\Orvane\\Lumetra 6";
    machine.registry.SetString(platform::kCurrentUser, kShellFolders, "Programs", programs);
    machine.registry.SetString(platform::kCurrentUser, kShellFolders, "Desktop", "C:\\users\\user\\Desktop");
    // The three shortcuts open files inside the installation, which RemoveLoggedLinks requires
    // before it deletes one.
    machine.files.AddFile(group + "\\Lumetra 6.lnk", LinkTo(At("LumApp6.exe")));
    machine.files.AddFile(group + "\\Uninstall Lumetra 6.lnk", LinkTo(At("OrvUnInst.exe")));
    machine.files.AddFile("C:\\users\\user\\Desktop\\Lumetra 6.lnk", LinkTo(At("LumApp6.exe")));
    // desktop.ini keeps Start Menu non-empty, so the upward walk would stop there even if Programs
    // were not a shell folder.
    machine.files.AddFile("C:\\users\\user\\Start Menu\\desktop.ini", "keeps the Start Menu");
    // The folder entry comes first in the file: the shortcuts still go first.
    machine.files.AddFile(kLog, "File Copy: LumApp6.exe\r\n\r\nMade Dir: " + group + "\r\nShell Link: " + group +
                                    "\\Lumetra 6.lnk\r\nShell Link: " + group +
                                    "\\Uninstall Lumetra 6.lnk\r\nShell Link: C:\\users\\user\\Desktop\\Lumetra 6.lnk\r\n");

    // Shortcuts are removed before the Made Dir folder is tried, though the folder entry comes
    // first in the log; otherwise the group would still hold them and stay.
    product::RemoveLoggedLinks(system, kLog);

    EXPECT_FALSE(machine.files.Exists(group)) << machine.Dump();
    // The walk removes the emptied parent "Orvane" too, continuing upward while each folder is
    // empty.
    EXPECT_FALSE(machine.files.Exists(programs + "\\Orvane"));
    // The walk stops below the programs folder, which is empty now but a shell folder.
    EXPECT_TRUE(machine.files.Exists(programs));
    EXPECT_FALSE(machine.files.Exists("C:\\users\\user\\Desktop\\Lumetra 6.lnk"));
    EXPECT_TRUE(machine.files.Exists("C:\\users\\user\\Desktop"));
    // Removing the logged links leaves the log in place.
    EXPECT_TRUE(Has(kLog));
}

TEST_F(InstallLogTest, AGroupFolderThatHoldsAnUnloggedFileStaysWithItsParents) {
    const std::string group = "C:\\Start Menu\\Programs\\Lumetra 6";
    machine.registry.SetString(platform::kLocalMachine, kShellFolders, "Common Programs", "C:\\Start Menu\\Programs");
    machine.files.AddFile(group + "\\Lumetra 6.lnk", LinkTo(At("LumApp6.exe")));
    // This shortcut is not in the log, so the group folder is not empty and it and its parents
    // stay.
    machine.files.AddFile(group + "\\Readme.lnk", "made by the user");
    // LF-only line ends and a trailing separator on the Made Dir path are both accepted.
    machine.files.AddFile(kLog, "Shell Link: " + group + "\\Lumetra 6.lnk\nMade Dir: " + group + "\\\n");

    product::RemoveLoggedLinks(system, kLog);

    EXPECT_FALSE(machine.files.Exists(group + "\\Lumetra 6.lnk"));
    EXPECT_TRUE(Has(group + "\\Readme.lnk"));
    // A missing log is skipped without any effect.
    product::RemoveLoggedLinks(system, At("install.log"));
    EXPECT_TRUE(Has(group + "\\Readme.lnk"));
}

// --- Removing logged files and folders ---------------------------------------------------

TEST_F(InstallLogTest, EveryCopyKindDeletesItsFilesThenListedFoldersGoWhenEmpty) {
    AddFiles({"LumApp6.exe", "x64.dll", "ind.dll", "over.dat", "gone.txt", "data\\a.dat", "data\\sub\\b.dat",
              "bin\\Lum.exe", "LumApp.chm", "keep.txt"});
    // data\\*.dat removes only data\\a.dat because a pattern does not enter sub-folders;
    // data\\sub\\b.dat needs its own entry, and the renamed copy removes bin\\Lum.exe, not a
    // Lum.exe in the root.
    machine.files.AddFile(kLog,
                          "File Copy: LumApp6.exe\n"
                          "File Copy x64: x64.dll\n"
                          "File Copy ind: ind.dll | installed only where missing\n"
                          "File Overwrite: over.dat\n"
                          "File Del: gone.txt\n"
                          "File Copy: data\\*.dat\n"
                          "File Copy: data\\sub\\b.dat\n"
                          "File Copy: Lum.exe > bin\\Lum.exe\n"
                          "  File Copy: LumApp.chm\n"
                          "Make Dir: data\n"
                          "Make Dir: data\\sub\n"
                          "Make Dir: bin\n");

    // Relative operands resolve against kInstallDir; folders from Make Dir lines go only once
    // empty, deepest first.
    product::RemoveLoggedFiles(system, kLog, kInstallDir);

    for (const char* gone : {"LumApp6.exe", "x64.dll", "ind.dll", "over.dat", "gone.txt", "data\\a.dat",
                             "data\\sub\\b.dat", "bin\\Lum.exe"})
        EXPECT_FALSE(machine.files.Exists(At(gone))) << gone;
    EXPECT_TRUE(Has(At("LumApp.chm")));  // the tag did not stand at the first byte
    EXPECT_TRUE(Has(At("keep.txt")));
    // "data" comes before "data\\sub" in the log, yet both go: deepest first.
    EXPECT_FALSE(machine.files.Exists(At("data")));
    // data\\sub had to be removed before data could be empty, though the log lists data first.
    EXPECT_FALSE(machine.files.Exists(At("data\\sub")));
    EXPECT_FALSE(machine.files.Exists(At("bin")));
    // The installation folder itself is named by no entry, and it still holds keep.txt, LumApp.chm
    // and the log.
    EXPECT_TRUE(machine.files.Exists(kInstallDir));
}

TEST_F(InstallLogTest, ARenamedCopyDeletesTheTargetAndLeavesAFileOfTheSourceName) {
    AddFiles({"a.dll", "b.dll"});
    // A copy with a target removes only the target, b.dll, and leaves a file named like the
    // source.
    machine.files.AddFile(kLog, "File Copy: a.dll > b.dll\n");
    product::RemoveLoggedFiles(system, kLog, kInstallDir);
    EXPECT_TRUE(Has(At("a.dll")));
    EXPECT_FALSE(Has(At("b.dll")));
}

TEST_F(InstallLogTest, AWildcardDeletesEveryMatchingFileWhoeverPutItThere) {
    AddFiles({"LumApp6.exe", "user notes.txt", "sub\\deep.txt"});
    // The wildcard matches by name in the installation folder alone, so a user's file there goes
    // too.
    machine.files.AddFile(kLog, "File Copy: *.*\n");
    product::RemoveLoggedFiles(system, kLog, kInstallDir);
    EXPECT_FALSE(Has(At("LumApp6.exe")));
    EXPECT_FALSE(Has(At("user notes.txt")));
    EXPECT_TRUE(Has(At("sub\\deep.txt")));  // folders are not entered
    // The log itself matches too, but it is open for reading and so in use.
    EXPECT_TRUE(Has(kLog));
}

TEST_F(InstallLogTest, WithATagOnlyThoseEntriesDeleteFiles) {
    AddFiles({"LumApp6.exe", "old.dll", "obsolete\\x.dat"});
    // A manifest elsewhere, as an install uses, whose entries still resolve against kInstallDir.
    const std::string manifest = "C:\\Setup\\OrvUnInst.log";
    machine.files.AddFile(manifest,
                          "File Copy: LumApp6.exe\n"
                          "File Del: old.dll\n"
                          "File Del: obsolete\\x.dat\n"
                          "Make Dir: obsolete\n");
    // With the FileDel filter, copy entries delete nothing; the Make Dir line still removes
    // obsolete once x.dat has gone.
    product::RemoveLoggedFiles(system, manifest, kInstallDir, LogEntryKind::FileDel);
    EXPECT_TRUE(Has(At("LumApp6.exe")));
    EXPECT_FALSE(Has(At("old.dll")));
    EXPECT_FALSE(machine.files.Exists(At("obsolete")));
}

// --- Deleting by pattern ---------------------------------------------------------------

TEST_F(InstallLogTest, DeletingClearsReadOnlyAndHiddenAndPassesFilesInUseAndFolders) {
    // ReadOnly, Hidden and System are set to show that deletion clears them first; each of these
    // three files still goes.
    machine.files.AddFile(At("ro.dll"), "x", platform::attr::ReadOnly);
    machine.files.AddFile(At("hidden.dll"), "x", platform::attr::Hidden | platform::attr::System);
    machine.files.AddFile(At("both.dll"), "x", platform::attr::ReadOnly | platform::attr::Hidden);
    machine.files.AddFile(At("running.dll"), "MZ");
    machine.files.AddFolder(At("folder.dll"));
    // The running file refuses deletion; the count below covers only files actually deleted.
    ASSERT_TRUE(machine.files.SetInUse(At("running.dll"), platform::InUse::RefuseDelete));

    // 3 counts ro, hidden and both; running.dll is in use and folder.dll is a folder, so neither
    // counts.
    EXPECT_EQ(product::DeleteMatchingFiles(system, "*.dll", kInstallDir), 3);
    EXPECT_FALSE(Has(At("ro.dll")));
    EXPECT_FALSE(Has(At("hidden.dll")));
    EXPECT_FALSE(Has(At("both.dll")));
    EXPECT_TRUE(Has(At("running.dll")));
    EXPECT_TRUE(machine.files.Exists(At("folder.dll")));
    // A pattern matching nothing deletes nothing and returns 0.
    EXPECT_EQ(product::DeleteMatchingFiles(system, "*.none", kInstallDir), 0);
}

TEST_F(InstallLogTest, TheFolderMayEndInASeparatorAndThePatternNameASubFolder) {
    struct Case {
        std::string folder;
        const char* pattern;
    };
    // Folders with a trailing backslash or slash, and patterns with a sub-folder in either
    // separator, must all name the same a.txt.
    const std::vector<Case> cases = {
        {kInstallDir, "a.txt"},
        {std::string(kInstallDir) + "\\", "a.txt"},
        {std::string(kInstallDir) + "/", "a.txt"},
        {"C:\\Program Files\\Orvane", "Lumetra 6\\a.txt"},
        {"C:\\Program Files\\Orvane", "Lumetra 6\\*.txt"},
        {"C:\\Program Files\\Orvane", "Lumetra 6/a.txt"},
        {"C:\\Program Files\\Orvane", "Lumetra 6/*.txt"},
    };
    // A file of the same name above the pattern's sub-folder is never the one deleted.
    const std::string above = "C:\\Program Files\\Orvane\\a.txt";
    // A file named like the pattern's name but one level up; it must survive every case, showing
    // the pattern's folder part is joined to the folder.
    machine.files.AddFile(above, "another program's");
    for (const auto& c : cases) {
        // The target is put back each round because the case before deleted it.
        machine.files.AddFile(At("a.txt"), "x");
        EXPECT_EQ(product::DeleteMatchingFiles(system, c.pattern, c.folder), 1) << c.folder << " " << c.pattern;
        EXPECT_FALSE(Has(At("a.txt"))) << c.folder << " " << c.pattern;
        EXPECT_TRUE(Has(above)) << c.folder << " " << c.pattern;
    }
    // An empty folder means the current folder, without a separator before the pattern.
    machine.files.AddFile(At("a.txt"), "x");
    // With an empty folder the pattern is taken from the current folder, so "a.txt" is found here.
    ASSERT_TRUE(system.files.SetCurrentDirectory(kInstallDir));
    EXPECT_EQ(product::DeleteMatchingFiles(system, "a.txt", ""), 1);
}

TEST_F(InstallLogTest, PathsThatA260ByteBufferCannotHoldAreNotDeleted) {
    // The folder and "\" take 250 bytes: a name of 9 bytes makes 259, one of 10 makes 260.
    const std::string folder = "C:\\" + std::string(246, 'f');
    // 2 + 246 + 1 = 250 bytes before the name.
    ASSERT_EQ(folder.size() + 1, 250u);
    machine.files.AddFile(folder + "\\123456789", "fits");
    machine.files.AddFile(folder + "\\1234567890", "too long");
    // With a 9-byte name the path is 259 bytes plus its terminating zero, filling 260; the 10-byte
    // name would need 261, so only one file goes.
    EXPECT_EQ(product::DeleteMatchingFiles(system, "1*", folder), 1);
    EXPECT_FALSE(Has(folder + "\\123456789"));
    EXPECT_TRUE(Has(folder + "\\1234567890"));
}

TEST_F(InstallLogTest, ADoubleByteCharacterEndingIn0x5CIsNoSeparatorInAPattern) {
    // The machine's code page and its file system both switch to 932, so names are split into
    // characters by that code page.
    machine.codePage.Use(932);
    machine.files.UseCodePage(machine.codePage);
    // 0x95 0x5C is one character; read byte by byte the pattern would seem to
    // name a sub-folder "\x95" and the match would be looked for there.
    const std::string name = "\x95\x5C.txt";
    machine.files.AddFile(At(name), "x");
    // A count of 1 shows the pattern was matched in kInstallDir as one name, not in a sub-folder.
    EXPECT_EQ(product::DeleteMatchingFiles(system, name, kInstallDir), 1);
    EXPECT_FALSE(Has(At(name)));
}


// --- A log that others changed ---------------------------------------------------------

namespace guarded {

// The user's Programs shell folder in these tests; its StartUp sub-folder is registered as a shell
// folder too.
constexpr const char* kPrograms = "C:\\users\\user\\Start Menu\\Programs";

// A machine with things outside the installation that a changed log names.
class TamperedLogTest : public InstallLogTest {
protected:
    TamperedLogTest() {
        machine.registry.SetString(platform::kCurrentUser, kShellFolders, "Programs", kPrograms);
        machine.registry.SetString(platform::kCurrentUser, kShellFolders, "Startup",
                                   std::string(kPrograms) + "\\StartUp");
        machine.files.AddFolder(std::string(kPrograms) + "\\StartUp");
        // Files and folders outside the installation that a changed log tries to reach; the
        // kernel.dll copy is read-only to show that attribute clearing does not reach it either.
        machine.files.AddFile("C:\\any\\file.txt", "someone's");
        machine.files.AddFile("C:\\any\\link.lnk", LinkTo(At("LumApp6.exe")));
        machine.files.AddFile("C:\\windows\\system32\\kernel.dll", "system", platform::attr::ReadOnly);
        // outside.txt and sibling lie next to the installation folder, reachable only by climbing
        // out with "..".
        machine.files.AddFile("C:\\Program Files\\Orvane\\outside.txt", "someone's");
        machine.files.AddFolder("C:\\some\\folder");
        machine.files.AddFolder("C:\\Program Files\\Orvane\\sibling");
        AddFiles({"LumApp6.exe"});
    }
};

TEST_F(TamperedLogTest, LinesThatReachOutsideTheInstallationChangeNothing) {
    // Each line reaches outside the installation or names a shell folder, by absolute path, a
    // drive-relative path, "..", a rooted path or another spelling.
    const std::string lines[] = {
        "Shell Link: C:\\any\\file.txt",
        "Shell Link: C:\\users\\user\\Start Menu\\Programs\\..\\..\\..\\..\\any\\link.lnk",
        "Shell Link: any\\link.lnk",
        "Shell Link: \\any\\link.lnk",
        "File Copy: ..\\..\\..\\windows\\system32\\*.dll",
        "File Copy: C:\\any\\file.txt",
        "File Copy x64: \\any\\file.txt",
        "File Del: C:file.txt",
        "File Overwrite: LumApp6.exe > ../outside.txt",
        "File Copy ind: sub\\...\\..\\outside.txt",
        "Make Dir: ..\\sibling",
        "Make Dir: C:\\some\\folder",
        "Made Dir: C:\\some\\folder",
        "Made Dir: C:\\users\\user\\Start Menu\\Programs\\..\\..\\..\\..\\some\\folder",
        "Made Dir: C:\\users\\user\\Start Menu\\Programs",
        "Made Dir: C:\\users\\user\\Start Menu\\Programs\\StartUp\\",
        // Other spellings of a shell folder: a doubled separator, a trailing
        // dot, a doubled separator inside.
        "Made Dir: C:\\users\\user\\Start Menu\\Programs\\StartUp\\\\",
        "Made Dir: C:\\users\\user\\Start Menu\\Programs\\StartUp.",
        "Made Dir: C:\\users\\user\\Start Menu\\Programs\\\\StartUp",
        "Made Dir: C:\\users\\user\\Start Menu\\Programs\\StartUp. . ",
        "Made Dir: C:\\users\\user\\Start Menu\\Programs Old",
    };
    for (const auto& line : lines) {
        // Each line is tested alone, as the whole log, so one line's effect cannot hide another's.
        machine.files.AddFile(kLog, line + "\r\n");
        // A snapshot of the whole file system; both removal steps must leave it unchanged.
        const std::string before = machine.files.Dump();
        product::RemoveLoggedLinks(system, kLog);
        product::RemoveLoggedFiles(system, kLog, kInstallDir);
        EXPECT_EQ(machine.files.Dump(), before) << line;
    }
}

TEST_F(TamperedLogTest, TheInstallersOwnEntriesStillWork) {
    const std::string group = std::string(kPrograms) + "\\Orvane\\Lumetra 6";
    // The shortcut's target differs from kInstallDir only in letter case, yet counts as inside the
    // installation.
    machine.files.AddFile(group + "\\Lumetra 6.lnk", LinkTo("c:\\program files\\ORVANE\\Lumetra 6\\LumApp6.exe"));
    // The letter case of the extension and of the folders does not matter.
    machine.files.AddFile(kLog, "File Copy: LumApp6.exe\r\nShell Link: " + group + "\\Lumetra 6.LNK\r\n" +
                                    "Made Dir: c:\\USERS\\user\\Start Menu\\Programs\\Orvane\\Lumetra 6\r\n");
    product::RemoveLoggedLinks(system, kLog);
    product::RemoveLoggedFiles(system, kLog, kInstallDir);
    // The group and its empty parent Orvane go; Programs stays because it is a shell folder.
    EXPECT_FALSE(machine.files.Exists(std::string(kPrograms) + "\\Orvane"));
    EXPECT_TRUE(machine.files.Exists(kPrograms));
    EXPECT_FALSE(Has(At("LumApp6.exe")));
}

// A logged shortcut goes only from a folder of the shell that holds
// shortcuts, and only when it opens something inside the installation.
TEST_F(TamperedLogTest, AShortcutGoesOnlyFromAShellFolderAndOnlyWhenItOpensTheInstallation) {
    const std::string desktop = "C:\\users\\user\\Desktop";
    // The Desktop is registered here so it counts as a shell folder that holds shortcuts.
    machine.registry.SetString(platform::kCurrentUser, kShellFolders, "Desktop", desktop);
    struct Case {
        std::string link;
        std::string content;
        bool goes;
    } cases[] = {
        {std::string(kPrograms) + "\\Lumetra 6\\Lumetra 6.lnk", LinkTo(At("LumApp6.exe")), true},
        {desktop + "\\Lumetra 6.lnk", LinkTo(At("LumApp6.exe")), true},
        {std::string(kPrograms) + "\\StartUp\\Lumetra 6.lnk", LinkTo(At("bin\\LumApp6.exe")), true},
        // Another program's shortcut under a name that an earlier log gave.
        {desktop + "\\Editor.lnk", LinkTo("C:\\Program Files\\Editor\\editor.exe"), false},
        {desktop + "\\Climb.lnk", LinkTo(At("..\\sibling\\x.exe")), false},
        {desktop + "\\Sibling.lnk", LinkTo(std::string(kInstallDir) + " Old\\LumApp6.exe"), false},
        {desktop + "\\Folder.lnk", LinkTo(kInstallDir), false},
        {desktop + "\\NoLink.lnk", "not a shortcut", false},
        // Inside the installation, but in no folder of the shell.
        {"C:\\any\\Lumetra 6.lnk", LinkTo(At("LumApp6.exe")), false},
        {"C:\\users\\user\\Start Menu\\Lumetra 6.lnk", LinkTo(At("LumApp6.exe")), false},
    };
    std::string log;
    for (const auto& c : cases) {
        machine.files.AddFile(c.link, c.content);
        // All cases go into one log, so each shortcut is judged on its own within a single
        // removal.
        log += "Shell Link: " + c.link + "\r\n";
    }
    machine.files.AddFile(kLog, log);
    product::RemoveLoggedLinks(system, kLog);
    // Each link must exist exactly when its case says it stays.
    for (const auto& c : cases) EXPECT_EQ(machine.files.Exists(c.link), !c.goes) << c.link;
}

TEST_F(InstallLogTest, AShortcutPathEndsInLnkAsACharacterOfItsOwn) {
    machine.codePage.Use(932);
    machine.files.UseCodePage(machine.codePage);
    // 0x95 0x5C is one character: its second byte is no separator, so the
    // name is more than ".lnk".
    EXPECT_TRUE(product::path::IsShortcutPath(machine.codePage, "C:\\Start\\\x95\x5C.lnk"));
    // A path ending in a separator, or in "\\..", or a bare drive with ".lnk", is not a shortcut
    // path.
    EXPECT_FALSE(product::path::IsShortcutPath(machine.codePage, "C:\\Start\\.lnk\\"));
    EXPECT_FALSE(product::path::IsShortcutPath(machine.codePage, "C:\\Start\\x.lnk\\.."));
    EXPECT_FALSE(product::path::IsShortcutPath(machine.codePage, "C:.lnk"));
}

TEST_F(InstallLogTest, APatternMatchesLongNamesOnlyNotTheirShortNames) {
    // Short names are matched too, which lets the system search find Backup.lplx for "*.lpl".
    machine.files.SetShortNameMatching(true);
    AddFiles({"Backup.lplx", "a.lpl", "Project Notes.lpl"});
    platform::FindData found;
    const platform::FindHandle search = system.files.FindFirst(At("*.lpl"), found);
    ASSERT_NE(search, 0u);
    system.files.FindClose(search);
    // Backup.lplx's short name also matches, so the search alone cannot decide.
    ASSERT_EQ(found.name, "a.lpl");  // the search itself also finds Backup.lplx by BACKUP~1.LPL

    // 2 counts a.lpl and Project Notes.lpl: the long name must match the pattern, so Backup.lplx
    // is left.
    EXPECT_EQ(product::DeleteMatchingFiles(system, "*.lpl", kInstallDir), 2);
    EXPECT_TRUE(Has(At("Backup.lplx")));
    EXPECT_FALSE(Has(At("Project Notes.lpl")));
}

// A file in use waits for the restart under a new name of its own folder,
// so that a file installed again under its old name before the restart
// survives it; a file that cannot even be renamed stays, unregistered.
TEST_F(InstallLogTest, AFileInUseWaitsForTheRestartUnderANameNoInstallationWrites) {
    const std::uint32_t flags = platform::attr::ReadOnly | platform::attr::Hidden | platform::attr::Archive;
    struct Case {
        platform::InUse how;
        bool movedAside;
    } cases[] = {{platform::InUse::RefuseDelete, true}, {platform::InUse::RefuseDeleteAndRename, false}};
    for (const auto& c : cases) {
        // A fresh machine per case, so pending restart operations from one case cannot carry into
        // the next.
        sim::Machine m;
        platform::System& sys = m.System();
        m.files.AddFile(At("held.dll"), "old", flags);
        ASSERT_TRUE(m.files.SetInUse(At("held.dll"), c.how));

        // Without a record of deferred deletions nothing waits for the restart.
        EXPECT_EQ(product::DeleteMatchingFiles(sys, "held.dll", kInstallDir), 0);
        // The failed deletion leaves the attributes as they were, ReadOnly and Hidden included.
        EXPECT_EQ(sys.files.GetFileAttributes(At("held.dll")), flags);
        EXPECT_TRUE(m.files.PendingRestartOperations().empty());

        product::DeferredDeletions deferred;
        EXPECT_EQ(product::DeleteMatchingFiles(sys, "held.dll", kInstallDir, &deferred), 0);
        // Only a file that could be renamed is recorded, under its new name.
        ASSERT_EQ(deferred.paths.size(), c.movedAside ? 1u : 0u);
        std::vector<std::string> registered;
        for (const auto& op : m.files.PendingRestartOperations()) registered.push_back(op.from);
        // Each recorded path is exactly what was registered for the restart, in the same order.
        EXPECT_EQ(registered, deferred.paths) << m.Dump();
        if (!c.movedAside) {
            EXPECT_EQ(sys.files.GetFileAttributes(At("held.dll")), flags);
            continue;
        }
        const std::string aside = deferred.paths[0];
        // The new name stays in the same folder, so the rename does not move the file to another
        // folder.
        EXPECT_EQ(product::path::ParentFolder(m.codePage, aside), kInstallDir);
        EXPECT_FALSE(Has(At("held.dll")));
        // A new installation before the restart writes the old name again.
        m.files.AddFile(At("held.dll"), "new");
        // The reboot carries out the pending deletion on the moved-aside name, leaving the newly
        // written held.dll intact.
        m.Reboot();
        EXPECT_EQ(m.files.FileText(At("held.dll")), "new");
        EXPECT_FALSE(m.files.Exists(aside));
    }
}

}  // namespace guarded

}  // namespace
