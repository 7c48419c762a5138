// The maker's release tool: scripts/release generate|check|preview FOLDER.
#include <iostream>
#include <string>
#include <vector>

#include "tools/ReleaseTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tools::RunReleaseTool(arguments, std::cout, std::cerr);
}
