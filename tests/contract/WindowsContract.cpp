// What the setup relies on of other programs' top-level windows: they are
// enumerated in z-order, and each tells its process and thread, its owner,
// its extended style and its title (cut to the buffer); a posted message
// reaches the window's process, and a window is gone with its process.
#include <algorithm>

#include "tests/contract/Contract.h"

namespace {

constexpr std::uint32_t kInstanceAdded = 1946;

// Makes four windows and waits for ever: a plain one, a tool window, one
// owned by the first, and another plain one, in that order.
CONTRACT_CHILD(windows) {
    const platform::WindowHandle first = tools.CreateWindow("Lumetra 6 - " + argument, 0, {});
    (void)tools.CreateWindow("Tool " + argument, platform::kWsExToolWindow, {});
    (void)tools.CreateWindow("Owned " + argument, 0, first);
    (void)tools.CreateWindow("Last " + argument, 0, {});
    tools.WaitForEver();
}

// The child's windows in enumeration order: those it made, whose titles end
// with the tag (the system may give a process windows of its own, such as
// an input method's).
std::vector<platform::WindowHandle> WindowsOf(platform::Windows& windows, platform::ProcessId process,
                                              const std::string& tag) {
    std::vector<platform::WindowHandle> found;
    windows.EnumWindows([&](platform::WindowHandle window) {
        const std::string title = windows.GetWindowText(window, 512);
        if (windows.GetWindowThreadProcessId(window).process == process && title.ends_with(tag))
            found.push_back(window);
        return true;
    });
    return found;
}

}  // namespace

CONTRACT_TEST(Windows, AnotherProcessesWindowsComeInZOrderWithTheirOwnerStyleAndTitle) {
    auto& system = backend.System();
    auto child = contract::StartChild(backend, "windows", "w1.txt");
    if (!child) return;
    auto& windows = system.windows;
    const std::vector<platform::WindowHandle> found = WindowsOf(windows, child->id, "w1.txt");
    CHECK_EQ(found.size(), std::size_t{4});
    if (found.size() != 4) return;

    // The newest is on top; an owned window stands above its owner.
    std::vector<std::string> titles;
    for (auto window : found) titles.push_back(windows.GetWindowText(window, 512));
    CHECK(titles == (std::vector<std::string>{"Last w1.txt", "Owned w1.txt", "Tool w1.txt", "Lumetra 6 - w1.txt"}));

    const platform::WindowOwnerIds ids = windows.GetWindowThreadProcessId(found[3]);
    CHECK(ids.thread != 0);
    CHECK(ids.thread != child->id);
    CHECK_EQ(windows.GetWindowThreadProcessId(found[0]).thread, ids.thread);
    CHECK(windows.GetOwner(found[1]) == found[3]);
    CHECK(!windows.GetOwner(found[3]));
    CHECK_EQ(windows.GetExStyle(found[2]) & platform::kWsExToolWindow, platform::kWsExToolWindow);
    CHECK_EQ(windows.GetExStyle(found[3]) & platform::kWsExToolWindow, 0u);
    CHECK_EQ(windows.GetWindowText(found[3], 8), std::string("Lumetra"));

    // Enumeration stops when told to.
    int visited = 0;
    windows.EnumWindows([&](platform::WindowHandle) { return ++visited < 2; });
    CHECK_EQ(visited, 2);

    CHECK(child->Kill());
    CHECK(WindowsOf(windows, child->id, "w1.txt").empty());
    CHECK_EQ(windows.GetWindowText(found[3], 512), std::string());
    CHECK(!windows.PostMessage(found[3], kInstanceAdded, 0, 1));
}

CONTRACT_TEST(Windows, APostedMessageReachesAnotherProcessesWindow) {
    auto& system = backend.System();
    auto child = contract::StartChild(backend, "windows", "w2.txt");
    if (!child) return;
    const std::vector<platform::WindowHandle> found = WindowsOf(system.windows, child->id, "w2.txt");
    CHECK_EQ(found.size(), std::size_t{4});
    if (found.size() != 4) return;

    CHECK(system.windows.PostMessage(found[3], kInstanceAdded, 0, 4242));
    CHECK(system.windows.PostMessage(found[3], platform::kWmClose, 1001, 0));
    const std::vector<contract::ReceivedMessage> received = backend.ChildMessages(child->id, 2);
    CHECK(received == (std::vector<contract::ReceivedMessage>{{kInstanceAdded, 0, 4242}, {platform::kWmClose, 1001, 0}}));
    CHECK(child->Kill());
}
