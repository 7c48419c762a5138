#pragma once
// The operating system as one process sees it: one aggregate of its
// interfaces. Operations that need the system take it by reference; nothing
// in the logic is global. Each process has its own System: on the
// simulation, the machine shares its registry, files, kernel objects and
// windows between the processes it runs, and gives each its own
// environment, current folder, handles and process id, so a test can run
// two processes of this program on one machine.

#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/KernelObjects.h"
#include "platform/Modules.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/Ui.h"
#include "platform/Windows.h"

namespace platform {

struct System {
    Registry& registry;
    FileSystem& files;
    Environment& env;
    CodePage& codePage;
    Resources& resources;
    Ui& ui;
    Shell& shell;
    Modules& modules;
    Processes& processes;
    KernelObjects& kernel;
    Windows& windows;
};

}  // namespace platform
