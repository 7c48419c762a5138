#pragma once
// The simulated shell: documents opened are recorded;
// shell links are real objects that save a small text file holding their
// path, working folder and description into the simulated file system.
//
// As measured under Wine (tests/contract/ShellContract.cpp): CoInitialize
// gives S_OK once and S_FALSE after; a link cannot be created before it
// (CO_E_NOTINITIALIZED); SetPath gives S_FALSE for a path that does not
// exist and keeps it, but does not keep a path of MAX_PATH characters or
// more (S_FALSE too); the working folder and the description take any
// length and read back as far as a buffer of MAX_PATH or INFOTIPSIZE (1024)
// bytes holds them; a save into a missing folder fails with 0x80070003. Two answers
// are Windows' own and not held to Wine, which differs there: a read-only
// file is not replaced (0x80070005; Wine running as root replaces it), and a
// link path of MAX_PATH characters or more is refused (Wine saves it).

#include <map>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/sim/Faults.h"

namespace sim {

class SimShell final : public platform::Shell {
public:
    SimShell(Faults& faults, platform::FileSystem& files) : faults_(faults), files_(files) {}

    [[nodiscard]] const std::vector<std::string>& OpenedDocuments() const { return opened_; }
    [[nodiscard]] int CoInitializeCalls() const { return coInitializeCalls_; }
    // Whether the component system is initialised on the thread.
    [[nodiscard]] bool ComInitialised() const { return initialised_; }
    [[nodiscard]] int AssociationNotifications() const { return notifications_; }
    // The current folder of the process at each notification: the folder
    // that a helper process, which the shell may start then, inherits and
    // holds open.
    [[nodiscard]] const std::vector<std::string>& NotifiedFromFolders() const { return notifiedFrom_; }
    [[nodiscard]] std::size_t LiveObjects() const { return objects_.size(); }
    // The text a saved link file holds for these fields.
    [[nodiscard]] static std::string LinkFileText(const platform::LinkFields& fields);

    std::intptr_t OpenDocument(const std::string& address) override;
    platform::HResult CoInitialize() override;
    platform::HResult CreateShellLink(platform::ShellLinkObject& link) override;
    platform::HResult QueryPersistFile(platform::ShellLinkObject link, platform::PersistFileObject& file) override;
    platform::HResult SetLinkPath(platform::ShellLinkObject link, const std::string& path) override;
    platform::HResult SetLinkDescription(platform::ShellLinkObject link, const std::string& description) override;
    platform::HResult SetLinkWorkingDirectory(platform::ShellLinkObject link, const std::string& folder) override;
    platform::HResult SaveLink(platform::PersistFileObject file, const std::string& path) override;
    void Release(platform::ShellLinkObject link) override;
    void Release(platform::PersistFileObject file) override;
    void NotifyAssociationsChanged() override;
    bool ReadLink(const std::string& path, platform::LinkFields& fields) override;

private:
    // One link object; its IShellLinkA and IPersistFile pointers share it.
    struct LinkObject {
        platform::LinkFields fields;
        int references = 1;
    };
    [[nodiscard]] LinkObject* Find(platform::ShellLinkObject link);
    [[nodiscard]] LinkObject* Find(platform::PersistFileObject file);
    void ReleaseReference(std::uintptr_t link);

    Faults& faults_;
    platform::FileSystem& files_;
    std::vector<std::string> opened_;
    int coInitializeCalls_ = 0;
    int notifications_ = 0;
    std::vector<std::string> notifiedFrom_;
    bool initialised_ = false;
    // Link objects by their IShellLinkA pointer; a persist-file pointer is
    // the link's pointer + 1 while it has not been released.
    std::map<std::uintptr_t, LinkObject> objects_;
    std::map<std::uintptr_t, std::uintptr_t> persistOf_;
    std::uintptr_t nextObject_ = 0x1000;
};

}  // namespace sim
