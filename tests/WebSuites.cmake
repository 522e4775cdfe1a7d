# The engine, platform and game suites built for WebAssembly and run under node, to show that the same
# code behaves the same in the browser build. GoogleTest is built from Debian's sources.
#
# Left out, because the browser build has no such thing: tests that start threads (the suites named
# *Threaded*, and the few others listed below), that talk to a local HTTP server (cpp-httplib needs
# sockets and threads), or that test the desktop's OpenSSL, libcurl or SQLite services.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(kestrel_web_left_out
    # threads or a local HTTP server
    platform/http/CurlHttpClientThreadedTest.cpp platform/http/HttpClientTest.cpp
    platform/analytics/CollectorAnalyticsThreadedTest.cpp platform/analytics/AnalyticsQueueTest.cpp
    platform/analytics/DesktopAnalyticsTest.cpp platform/ads/HouseAdNetworkThreadedTest.cpp
    game/analytics/ClientApiThreadedTest.cpp game/ads/AdsThreadedTest.cpp
    # processes (posix_spawn)
    platform/launcher/DesktopAppLauncherTest.cpp)

# Single tests that start a thread or a process of their own (the scripted identifier answering from
# another thread; the save killed mid-write by a forked child).
set(KESTREL_WEB_TEST_FILTER_game_tests "AdManagerFixture.CheckAdidAsksOnlyWhileTheIdentifierIsUnknown:SaveStateKillTest.*")

function(kestrel_web_suite name folder)
  # The browser build's own layer is tested beside the code it stands in for (tests/web mirrors src/web).
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp web/${folder}/*.cpp)
  foreach(file IN LISTS kestrel_web_left_out)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  add_executable(${name} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} gtest gmock kestrel_warnings)
  target_compile_definitions(${name} PRIVATE
    KESTREL_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources"
    KESTREL_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # What costs the stage its time is emscripten's compiler front end over the same heavy headers in each
  # file: they are parsed once per program, into a precompiled header. The suites are compiled with the
  # page's flags (the same code, the same template instantiations) and linked without the optimiser's
  # passes over the whole program (wasm-opt), which only the page needs.
  target_link_options(${name} PRIVATE -O0)
  kestrel_precompile(${name} <gtest/gtest.h> <gmock/gmock.h> <filesystem> <fstream> <set>)
  # node 20 runs wasm tail calls as they are; Debian's node 18 needs them switched on.
  # Under node the program sees the real file system (the resources, the fixtures, temporary folders).
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1)
  add_test(NAME ${name} COMMAND /usr/bin/node --no-experimental-fetch --experimental-wasm-return-call $<TARGET_FILE:${name}>
           --gtest_filter=-*Threaded*:${KESTREL_WEB_TEST_FILTER_${name}})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

kestrel_web_suite(engine_tests engine kestrel_engine)
kestrel_web_suite(platform_tests platform kestrel_platform)
kestrel_web_suite(game_tests game kestrel_game)

# The browser front end's own logic (the audio back end's channels, what the page's hiding and leaving
# tell the game); what needs the page itself is checked in the browser test (tests/browser).
file(GLOB web_front_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.cpp)
add_executable(web_tests ${web_front_tests} ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp)
target_include_directories(web_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(web_tests PRIVATE kestrel_web gtest gmock kestrel_warnings)
target_compile_definitions(web_tests PRIVATE KESTREL_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources"
  KESTREL_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
target_link_options(web_tests PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1)
add_test(NAME web_tests COMMAND /usr/bin/node --no-experimental-fetch --experimental-wasm-return-call $<TARGET_FILE:web_tests>)
set_tests_properties(web_tests PROPERTIES TIMEOUT 900)
