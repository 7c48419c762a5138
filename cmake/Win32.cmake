# Windows build: setup.exe (a statically linked PE32 GUI program), the
# contract tests against the real binding, and the test fixtures.
# The binding's system libraries, which other Windows programs of the build
# (the contract tests, the fixtures) link as they are.
set(SETUP_WIN32_LIBS kernel32 user32 advapi32 shell32 ole32 uuid)

# No library may come from the folder that setup.exe is started in, often a
# download folder. setup.exe imports only libraries that Windows keeps among
# its known DLLs, which it loads from the system folder whatever lies beside
# the program; version.dll is loaded by full path when needed
# (platform/win32/SystemLibraries.h). Of the known DLLs only kernel32 and the
# C run-time library are loaded with the program: the others are delay-loaded
# on first use, after WinMain has restricted the search for libraries to the
# system folder, so that their own imports come from there too, whichever
# libraries a system's user32 or shell32 happen to import.
set(SETUP_DELAY_LOADED_DLLS user32 advapi32 shell32 ole32)
set(SETUP_DELAY_LIBRARIES)
foreach(dll ${SETUP_DELAY_LOADED_DLLS})
  find_library(${dll}_IMPORT_LIBRARY NAMES ${dll} REQUIRED)
  set(delay_library ${CMAKE_BINARY_DIR}/delay-import/lib${dll}-delay.a)
  add_custom_command(
    OUTPUT ${delay_library}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPORT_LIBRARY=${${dll}_IMPORT_LIBRARY}
            -DDLL=${dll}.dll -DOUTPUT=${delay_library} -P ${CMAKE_SOURCE_DIR}/cmake/DelayImportLibrary.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/DelayImportLibrary.cmake ${${dll}_IMPORT_LIBRARY}
    COMMENT "Making the delay-import library of ${dll}.dll")
  list(APPEND SETUP_DELAY_LIBRARIES ${delay_library})
endforeach()
add_custom_target(delay_import_libraries DEPENDS ${SETUP_DELAY_LIBRARIES})

file(GLOB SETUP_WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp)
add_library(setup_win32 STATIC ${SETUP_WIN32_SOURCES})
target_link_libraries(setup_win32 PUBLIC setup_logic ${SETUP_WIN32_LIBS})
setup_compile_options(setup_win32)

# setup.exe carries no exception tables, no run-time type information and no
# iostreams: neither the logic nor the binding throws, and the program runs on
# one thread, so its function-local statics need no guard.
# platform/win32/main/NoExceptions.cpp keeps the standard library's throw
# helpers from bringing the exception machinery back.
set(SETUP_NO_EXCEPTIONS -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics)
foreach(folder ${SETUP_LAYER_FOLDERS})
  target_compile_options(setup_${folder} PRIVATE ${SETUP_NO_EXCEPTIONS})
endforeach()
target_compile_options(setup_win32 PRIVATE ${SETUP_NO_EXCEPTIONS})

include(res/Resources.cmake)  # defines setup_resources(target)

add_executable(setup WIN32 platform/win32/main/WinMain.cpp platform/win32/main/NoExceptions.cpp)
target_compile_options(setup PRIVATE ${SETUP_NO_EXCEPTIONS})
# The delay-import libraries come after the binding and before the import
# libraries of its interface, so that they are the ones the binding's calls bind to.
target_link_libraries(setup PRIVATE setup_win32 ${SETUP_DELAY_LIBRARIES})
add_dependencies(setup delay_import_libraries)
setup_compile_options(setup)
setup_resources(setup)
set_target_properties(setup PROPERTIES OUTPUT_NAME setup SUFFIX ".exe")

file(GLOB CONTRACT_TEST_SOURCES CONFIGURE_DEPENDS tests/contract/*Contract.cpp)
add_executable(contract_tests tests/contract/Main.cpp tests/contract/Win32Backend.cpp ${CONTRACT_TEST_SOURCES})
target_link_libraries(contract_tests PRIVATE setup_win32)
setup_resources(contract_tests)  # so that string loading is tested on the real table
setup_compile_options(contract_tests)

# Each fixture (the test product, the GUI driver, the resource check) has a
# folder of its own under tests/fixtures with its own CMakeLists.txt.
file(GLOB FIXTURE_LISTS CONFIGURE_DEPENDS tests/fixtures/*/CMakeLists.txt)
foreach(list ${FIXTURE_LISTS})
  get_filename_component(dir ${list} DIRECTORY)
  add_subdirectory(${dir})
endforeach()
