# The browser build: emscripten's compiler and its libc++, no system libraries. What the desktop build
# finds with find_package is made here from what the toolchain has, or left out (see src/CMakeLists.txt):
# OpenSSL, libcurl, SQLite and SDL2 are not there for WebAssembly, and the web layer (src/web) uses the
# browser instead.

# nlohmann-json is header-only: an include folder of the build tree that holds only a link to its
# headers, so that nothing else of the host's /usr/include reaches the compiler.
find_path(KESTREL_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(KESTREL_WEB_INCLUDE ${PROJECT_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${KESTREL_WEB_INCLUDE})
file(CREATE_LINK ${KESTREL_NLOHMANN_INCLUDE}/nlohmann ${KESTREL_WEB_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${KESTREL_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# No threads in the page: the standard library's thread types exist but a thread cannot be started.
add_library(kestrel_no_threads INTERFACE)
add_library(Threads::Threads ALIAS kestrel_no_threads)

# Symmetric transfer between routines (an await_suspend that returns a coroutine handle) needs wasm tail
# calls; exceptions are the engine's way to report bad data, so they are caught for real.
add_compile_options(-mtail-call -fwasm-exceptions)
# libc++ 14: its std::vector has no constexpr constructor yet (the engine's constant-initialised type
# matches are then initialised at start-up instead, before main), and its coroutines are still the
# experimental ones, which clang 14 warns about.
add_compile_options(-Wno-invalid-constexpr -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call -fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)

# The game's components register themselves, so programs link the game library whole (src/CMakeLists.txt);
# CMake knows no whole-archive link for emscripten, whose linker takes the usual flags.
if(NOT CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED AND NOT CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED)
  set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
  set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
endif()

# Compiling is what the browser build's time goes to, and much of each file's time is emscripten's front
# end reading the same heavy headers again (nlohmann/json.hpp above all, in half of the game's files):
# each library reads them once, from a precompiled header. The code made is the same.
function(kestrel_web_precompile)
  foreach(target IN ITEMS kestrel_engine kestrel_platform kestrel_game_library kestrel_web)
    if(TARGET ${target})
      target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <functional> <memory> <optional> <string>
                                                  <string_view> <vector>)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kestrel_web_precompile)
