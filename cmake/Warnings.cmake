# One warning set for every target of ours; third-party headers come in as system includes. CI builds
# with FB_WERROR so a new warning fails the build instead of scrolling past.
option(FB_WERROR "Treat compiler warnings as errors" OFF)
function(fb_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(FB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
    # GCC 12 flags coroutine frames and nlohmann::json internals spuriously.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# A GoogleTest executable registered with CTest, one per library.
function(fb_add_test_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} fb_test_support GTest::gmock GTest::gtest_main)
  fb_target_warnings(${name})
  target_compile_definitions(${name} PRIVATE FB_ASSET_DIR="${FB_ASSET_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
