# The Windows build: libraries that Debian has no MinGW package of come from
# third_party/, the engine SDK from NuGet, and every program is a Unicode
# GUI-subsystem executable with its resources linked in.
set(VANU_JSON nlohmann_json::nlohmann_json)
set(VANU_BROTLI_DECODER vanu_brotlidec)
set(VANU_BROTLI_ENCODER vanu_brotlienc)
set(VANU_SPNG vanu_spng)

include(${CMAKE_CURRENT_LIST_DIR}/WebView2Sdk.cmake)
add_library(vanu_webview2_sdk INTERFACE)
target_include_directories(vanu_webview2_sdk SYSTEM INTERFACE ${VANU_WEBVIEW2_INCLUDE_DIR})
# The runtime the program asks for at least: the one the SDK was made for.
target_compile_definitions(vanu_webview2_sdk INTERFACE
  VANU_WEBVIEW2_TARGET_VERSION=L"${VANU_WEBVIEW2_TARGET_VERSION}")
target_link_libraries(vanu_webview2_sdk INTERFACE ole32 shlwapi shell32 uuid user32 gdi32)

# Windows 10 APIs (per-monitor DPI) and the wide ones only.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN
  NOMINMAX)

# A program of the product: the Unicode entry point, no console, the version
# record, icon group and manifest, and the engine's loader beside it (not
# with NO_LOADER: the stand-in engine's tests build their own there).
function(vanu_windows_program target)
  cmake_parse_arguments(ARG "NO_LOADER" "" "" ${ARGN})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows/vanu.rc)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/packaging/windows/vanu.rc PROPERTIES
    OBJECT_DEPENDS "${PROJECT_BINARY_DIR}/packaging/icon.ico;${PROJECT_SOURCE_DIR}/packaging/windows/vanu.manifest")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows
    ${PROJECT_BINARY_DIR}/packaging)
  add_dependencies(${target} vanu-windows-icon)
  target_link_options(${target} PRIVATE -municode -mwindows)
  if(NOT ARG_NO_LOADER)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VANU_WEBVIEW2_LOADER_DLL}
        $<TARGET_FILE_DIR:${target}>
      VERBATIM)
  endif()
endfunction()

# Test programs are listed when CTest runs them under Wine, so that building
# needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
