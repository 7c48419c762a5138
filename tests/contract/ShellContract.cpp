// What the setup relies on of shell links and the component system: the
// initialisation states of a thread, a link saved and read back, what the
// link's setters answer and keep, and how a save into a missing folder fails.
#include <string>

#include "tests/contract/Contract.h"

namespace {

using platform::HResult;
using LinkOwner = platform::ScopedComObject<platform::ShellLinkObject>;
using FileOwner = platform::ScopedComObject<platform::PersistFileObject>;

// A link object and its persist-file interface on a thread that has
// initialised the component system, released at the end of the test.
struct Link {
    explicit Link(platform::Shell& owner) : shell(owner), link(owner), file(owner) {
        const HResult init = shell.CoInitialize();
        CHECK(init == platform::hr::Ok || init == platform::hr::False);
        CHECK_EQ(shell.CreateShellLink(link.Receive()), platform::hr::Ok);
        if (link.Get() != platform::ShellLinkObject::None)
            CHECK_EQ(shell.QueryPersistFile(link.Get(), file.Receive()), platform::hr::Ok);
    }
    [[nodiscard]] bool Ready() const { return file.Get() != platform::PersistFileObject::None; }
    HResult SetPath(const std::string& path) { return shell.SetLinkPath(link.Get(), path); }
    HResult Save(const std::string& path) { return shell.SaveLink(file.Get(), path); }

    platform::Shell& shell;
    LinkOwner link;
    FileOwner file;
};

bool Write(contract::Backend& backend, const std::string& path, const std::string& bytes) {
    return backend.System().files.WriteFile(path, bytes);
}

}  // namespace

CONTRACT_TEST(Shell, ALinkNeedsTheComponentSystemInitialisedOnItsThread) {
    backend.RunOnFreshThread([&] {
        auto& shell = backend.System().shell;
        LinkOwner link(shell);
        CHECK_EQ(shell.CreateShellLink(link.Receive()), platform::hr::NotInitialized);
        CHECK(link.Get() == platform::ShellLinkObject::None);
        CHECK_EQ(shell.CoInitialize(), platform::hr::Ok);
        CHECK_EQ(shell.CoInitialize(), platform::hr::False);
        CHECK_EQ(shell.CreateShellLink(link.Receive()), platform::hr::Ok);
        CHECK(link.Get() != platform::ShellLinkObject::None);
    });
}

CONTRACT_TEST(Shell, ASavedLinkReadsBackWithItsPathWorkingFolderAndDescription) {
    auto& shell = backend.System().shell;
    const std::string target = backend.Scratch() + "\\LumApp6.exe";
    const std::string linkPath = backend.Scratch() + "\\Lumetra 6.lnk";
    CHECK(Write(backend, target, "MZ"));
    Link link(shell);
    if (!link.Ready()) return;
    CHECK_EQ(link.SetPath(target), platform::hr::Ok);
    CHECK_EQ(shell.SetLinkDescription(link.link.Get(), ""), platform::hr::Ok);
    CHECK_EQ(shell.SetLinkWorkingDirectory(link.link.Get(), "%APPDATA%"), platform::hr::Ok);
    CHECK_EQ(link.Save(linkPath), platform::hr::Ok);

    platform::LinkFields fields;
    CHECK(shell.ReadLink(linkPath, fields));
    CHECK_EQ(fields.path, target);
    CHECK_EQ(fields.workingDirectory, "%APPDATA%");
    CHECK_EQ(fields.description, "");
}

// SetPath keeps a path that does not exist and says so with S_FALSE, which
// is no failure; a path of MAX_PATH characters or more it does not keep.
// The working folder takes any length and reads back as far as a MAX_PATH
// buffer holds it.
CONTRACT_TEST(Shell, SetPathKeepsAMissingTargetButNoPathOfMaxPathCharacters) {
    auto& shell = backend.System().shell;
    const std::string scratch = backend.Scratch();
    const std::string longest = scratch + "\\" + std::string(259 - scratch.size() - 5, 'p') + ".exe";
    const std::string tooLong = longest + "x";
    Link link(shell);
    if (!link.Ready()) return;
    CHECK_EQ(link.SetPath(scratch), platform::hr::Ok);
    CHECK_EQ(link.SetPath(scratch + "\\missing.exe"), platform::hr::False);
    CHECK_EQ(link.SetPath(longest), platform::hr::False);
    CHECK_EQ(link.SetPath(tooLong), platform::hr::False);
    CHECK_EQ(shell.SetLinkWorkingDirectory(link.link.Get(), tooLong + tooLong), platform::hr::Ok);

    CHECK_EQ(link.Save(scratch + "\\missing.lnk"), platform::hr::Ok);
    platform::LinkFields fields;
    CHECK(shell.ReadLink(scratch + "\\missing.lnk", fields));
    CHECK(fields.path != tooLong);
    CHECK_EQ(fields.workingDirectory, (tooLong + tooLong).substr(0, 259));

    CHECK_EQ(link.SetPath(longest), platform::hr::False);
    CHECK_EQ(link.Save(scratch + "\\longest.lnk"), platform::hr::Ok);
    CHECK(shell.ReadLink(scratch + "\\longest.lnk", fields));
    CHECK_EQ(fields.path, longest);
}

CONTRACT_TEST(Shell, ADescriptionOfAnyLengthIsKeptAndReadsBackAsFarAsAnInfoTipBufferHoldsIt) {
    auto& shell = backend.System().shell;
    struct Case {
        std::size_t length;
        std::size_t readBack;
    };
    for (const Case& c : {Case{260, 260}, Case{1023, 1023}, Case{1024, 1023}, Case{2000, 1023}}) {
        const std::string linkPath = backend.Scratch() + "\\d" + std::to_string(c.length) + ".lnk";
        Link link(shell);
        if (!link.Ready()) return;
        CHECK_EQ(link.SetPath(backend.Scratch()), platform::hr::Ok);
        CHECK_EQ(shell.SetLinkDescription(link.link.Get(), std::string(c.length, 'd')), platform::hr::Ok);
        CHECK_EQ(link.Save(linkPath), platform::hr::Ok);
        platform::LinkFields fields;
        CHECK(shell.ReadLink(linkPath, fields));
        CHECK_EQ(fields.description, std::string(c.readBack, 'd'));
    }
}

// The longest link path that the setup passes, 259 characters, saves; a
// missing folder fails with the file system's error and leaves nothing.
CONTRACT_TEST(Shell, ASaveTakesTheLongestPathAndFailsForAMissingFolder) {
    auto& shell = backend.System().shell;
    const std::string scratch = backend.Scratch();
    Link link(shell);
    if (!link.Ready()) return;
    CHECK_EQ(link.SetPath(scratch), platform::hr::Ok);

    const std::string longest = scratch + "\\" + std::string(259 - scratch.size() - 5, 'n') + ".lnk";
    CHECK_EQ(longest.size(), 259u);
    CHECK_EQ(link.Save(longest), platform::hr::Ok);
    CHECK(backend.System().files.Exists(longest));

    const std::string missing = scratch + "\\missing\\Lumetra 6.lnk";
    CHECK_EQ(link.Save(missing), platform::hr::PathNotFound);
    CHECK(!backend.System().files.Exists(scratch + "\\missing"));
}
