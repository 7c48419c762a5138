# Compile options shared by every target of both builds: warnings are errors.
function(setup_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wshadow -Wconversion -Wno-sign-conversion)
endfunction()

# The test preset runs everything under AddressSanitizer and UBSan; the
# preset that builds the maker's release tool for use turns them off.
option(SETUP_SANITIZERS "native build: AddressSanitizer and UBSan" ON)

if(SETUP_TARGET STREQUAL "native")
  if(SETUP_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
  endif()
else()
  # setup.exe stays small and reproducible: no timestamps, no unwind tables
  # that it does not need, everything linked statically.
  # Optimised for size: the program's own code is a small part of an
  # installation's time, which goes to the system's work per file.
  set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
  add_compile_options(-ffunction-sections -fdata-sections -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
  add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp -Wl,--gc-sections -s)
endif()
