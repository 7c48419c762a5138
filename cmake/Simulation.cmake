# The simulated Windows (platform/sim) on the logic: the native tests run on
# it, and the maker's release tool installs on it in both builds of the tool.
file(GLOB SETUP_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/sim/*.cpp)
add_library(setup_sim STATIC ${SETUP_SIM_SOURCES})
target_link_libraries(setup_sim PUBLIC setup_logic)
setup_compile_options(setup_sim)
