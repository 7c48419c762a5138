/*
 * Supplies the base application object: a title loaded on first use, command dispatch through the
 * derived class's message map, a message box that adds a default icon, and RunApplication, which
 * calls InitInstance once. Unless the constructor was given a name, Title() reads string
 * AFX_IDS_APP_TITLE the first time it is asked for, and MessageBox uses that title as its caption.
 */
#include "framework/Application.h"

namespace framework {

namespace {

constexpr std::size_t kTitleBufferSize = 256;

// The icon the framework's message box adds when the flags name none: a
// warning for plain notices, a question mark for Yes/No questions.
struct DefaultIcon {
    std::uint32_t buttons;
    std::uint32_t icon;
};
constexpr DefaultIcon kDefaultIcons[] = {
    {platform::mb::Ok, platform::mb::IconExclamation},
    {platform::mb::OkCancel, platform::mb::IconExclamation},
    {platform::mb::YesNo, platform::mb::IconQuestion},
    {0x3 /* Yes, No, Cancel */, platform::mb::IconQuestion},
};

}  // namespace

std::uint32_t WithDefaultIcon(std::uint32_t flags) {
    // An icon bit that is already set wins, so the caller's own icon is never replaced.
    if ((flags & platform::mb::IconMask) != 0) return flags;
    for (const auto& rule : kDefaultIcons) {
        // Only the low four bits take part in the match; a button set that is not in the table
        // passes through unchanged.
        if ((flags & 0xF) == rule.buttons) return flags | rule.icon;
    }
    return flags;
}

Application::Application(platform::System& system, const char* appName) : system_(system) {
    if (appName != nullptr) {
        title_ = appName;
        titleLoaded_ = true;
    }
}

Application::~Application() = default;

std::span<const MessageMapEntry> Application::GetMessageMap() const { return {}; }

bool Application::OnCommand(std::uint32_t command) {
    // The first entry with a matching command wins; a later duplicate is never reached.
    for (const auto& entry : GetMessageMap()) {
        if (entry.command == command) {
            (this->*entry.handler)();
            return true;
        }
    }
    return false;
}

const std::string& Application::Title() {
    if (!titleLoaded_) {
        title_ = system_.resources.LoadString(AFX_IDS_APP_TITLE, kTitleBufferSize);
        titleLoaded_ = true;
    }
    return title_;
}

int Application::MessageBox(const std::string& text, std::uint32_t flags) {
    return system_.ui.MessageBox(text, Title(), WithDefaultIcon(flags));
}

int RunApplication(Application& app) {
    // The result is dropped and the code is always 0, so how start-up ended must be kept
    // elsewhere, as CSetupApp does with RequestedEnd.
    [[maybe_unused]] bool started = app.InitInstance();
    return 0;
}

}  // namespace framework
