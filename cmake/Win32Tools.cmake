# The maker's release tool as a Windows console program, release.exe (the
# win32-tools preset): the logic and the simulated Windows, nothing else.
include(cmake/Simulation.cmake)
add_subdirectory(tools)
