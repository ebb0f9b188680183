# The browser build's outside libraries: only header-only ones, from Debian's headers. Each folder is
# linked into one include root of its own, so emcc never sees the rest of /usr/include (the host's libc
# and C++ headers would shadow Emscripten's).
set(FB_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${FB_WEB_INCLUDE})
foreach(folder nlohmann fmt toml++ stb)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "the browser build needs /usr/include/${folder} (scripts/deps installs it)")
  endif()
  if(NOT EXISTS ${FB_WEB_INCLUDE}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${FB_WEB_INCLUDE}/${folder} SYMBOLIC)
  endif()
endforeach()

function(fb_web_header_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${FB_WEB_INCLUDE}
                                           INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${FB_WEB_INCLUDE})
endfunction()
fb_web_header_library(nlohmann_json::nlohmann_json)
fb_web_header_library(tomlplusplus::tomlplusplus)
fb_web_header_library(fmt::fmt)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
# stb_truetype and stb_image, included as "stb_truetype.h".
add_library(fb_stb INTERFACE IMPORTED GLOBAL)
set_target_properties(fb_stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${FB_WEB_INCLUDE}/stb
                                        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${FB_WEB_INCLUDE}/stb)
# No threads in the browser build (a page served over plain HTTP has no SharedArrayBuffer).
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# libc++ 13 has its coroutines under std::experimental (core/Coroutine.h); exceptions are on.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine -msimd128 -msse2)
add_link_options(-fexceptions)
