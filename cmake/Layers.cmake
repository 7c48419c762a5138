# The system's logic is built as one static library per folder, each with the
# folders it may use declared. A library compiles with a private include root
# of its own in the build folder that holds links to its own folder and to
# the folders it may use, and nothing else: an include of a folder above it
# is not found, so a file that reaches up the layers fails to build.
#
# Top to bottom (a folder uses only folders below it):
#   app                          start-up, the run-mode dispatch, the hand-overs
#   wizard                       the wizard pages
#   install  uninstall  instances side by side, none uses another
#   product  framework  res      the product's shared facts and operations; the dialog framework; resources
#   platform                     the interfaces to Windows

set(SETUP_LAYER_ROOTS "${CMAKE_BINARY_DIR}/layers")

# The folders each folder may use, its own included (a table: folder, then
# the folders below it that it may include).
set(SETUP_LAYER_platform  platform)
set(SETUP_LAYER_res       res)
set(SETUP_LAYER_framework framework platform res)
set(SETUP_LAYER_product   product platform res)
set(SETUP_LAYER_install   install product platform res)
set(SETUP_LAYER_uninstall uninstall product platform res)
set(SETUP_LAYER_instances instances product platform res)
set(SETUP_LAYER_wizard    wizard install framework product platform res)
set(SETUP_LAYER_app       app wizard install uninstall instances framework product platform res)

# Makes the include root of a folder: one link per folder that it may use.
function(setup_layer_root folder out_root)
  set(root "${SETUP_LAYER_ROOTS}/${folder}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  foreach(used ${SETUP_LAYER_${folder}})
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${used}" "${root}/${used}" SYMBOLIC)
  endforeach()
  set(${out_root} "${root}" PARENT_SCOPE)
endfunction()

# One folder's static library: every .cpp of the folder (so adding a file
# needs no edit here), compiled against its include root and linked with the
# libraries of the folders it uses.
function(setup_layer_library folder)
  setup_layer_root(${folder} root)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  add_library(setup_${folder} STATIC ${sources})
  target_include_directories(setup_${folder} PRIVATE "${root}")
  # Paths of headers read through the links are written as if read from the
  # source folder, so that the build stays reproducible whatever its folder.
  target_compile_options(setup_${folder} PRIVATE "-ffile-prefix-map=${root}=.")
  foreach(used ${SETUP_LAYER_${folder}})
    if(NOT used STREQUAL folder)
      target_link_libraries(setup_${folder} PUBLIC setup_${used})
    endif()
  endforeach()
  setup_compile_options(setup_${folder})
endfunction()

set(SETUP_LAYER_FOLDERS platform res framework product install uninstall instances wizard app)
foreach(folder ${SETUP_LAYER_FOLDERS})
  setup_layer_library(${folder})
endforeach()

# Everything of the logic, for the programs on top of it (setup.exe, the
# test programs), which see the whole source tree.
add_library(setup_logic INTERFACE)
target_link_libraries(setup_logic INTERFACE setup_app)
target_include_directories(setup_logic INTERFACE "${CMAKE_SOURCE_DIR}")

# Checks of the layering, run by ctest: each probe includes one header in
# the include root of a folder, and compiles only when the folder may use
# it. A probe marked "refused" passes only when its compile fails because the
# header is not found.
#   name                       folder     header                          expected
set(SETUP_LAYER_PROBES
  "product_uses_install       product    install/InstallDriver.h         refused"
  "product_uses_uninstall     product    uninstall/UninstallProcedure.h  refused"
  "install_uses_uninstall     install    uninstall/SelfRemoval.h         refused"
  "uninstall_uses_install     uninstall  install/FileDeployment.h        refused"
  "instances_uses_install     instances  install/InstallDriver.h         refused"
  "framework_uses_wizard      framework  wizard/SetupDlg.h               refused"
  "platform_uses_product      platform   product/Paths.h                 refused"
  "wizard_uses_app            wizard     app/SetupApp.h                  refused"
  "product_uses_platform      product    platform/System.h               allowed"
  "install_uses_product       install    product/InstallLog.h            allowed"
  "uninstall_uses_product     uninstall  product/Paths.h                 allowed"
  "app_uses_wizard            app        wizard/SetupDlg.h               allowed")

function(setup_layer_probes)
  set(probe_dir "${CMAKE_BINARY_DIR}/layer-probes")
  file(MAKE_DIRECTORY "${probe_dir}")
  foreach(probe ${SETUP_LAYER_PROBES})
    string(REGEX REPLACE " +" ";" fields "${probe}")
    list(GET fields 0 name)
    list(GET fields 1 folder)
    list(GET fields 2 header)
    list(GET fields 3 expected)
    set(source "${probe_dir}/${name}.cpp")
    file(WRITE "${source}" "#include \"${header}\"\n")
    add_test(NAME layers.${name}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I "${SETUP_LAYER_ROOTS}/${folder}" "${source}")
    set_tests_properties(layers.${name} PROPERTIES LABELS layers)
    if(expected STREQUAL "refused")
      # Failing for another reason (a broken header, a missing compiler) does not count.
      set_tests_properties(layers.${name} PROPERTIES
        PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
    endif()
  endforeach()
endfunction()
