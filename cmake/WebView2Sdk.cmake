# The WebView2 SDK for the Windows build: NuGet package Microsoft.Web.WebView2
# at a pinned version, restored with the machine's dotnet client into the
# build tree and checked against a pinned SHA-256. Nothing of it is committed;
# a build tree restores it once and reuses it after.
#
# Sets
#   VANU_WEBVIEW2_INCLUDE_DIR     the SDK's build/native/include and a shim
#                                 directory: for WebView2.h (include them as
#                                 SYSTEM: the MIDL output has MSVC pragmas)
#   VANU_WEBVIEW2_LOADER_DLL      the x64 WebView2Loader.dll (also cached, for
#                                 scripts that read CMakeCache.txt)
#   VANU_WEBVIEW2_TARGET_VERSION  the engine version the SDK was made for,
#                                 CORE_WEBVIEW_TARGET_PRODUCT_VERSION of
#                                 WebView2EnvironmentOptions.h
#
# With MinGW: WebView2.h compiles on its own; programs link ole32 and uuid.
# Its MIDL_INTERFACE carries no uuid, so __uuidof and IID_PPV_ARGS on its
# interfaces compile but fail to link (__mingw_uuidof<T>) unless declared
# with __CRT_UUID_DECL: name the IID_ICoreWebView2... constants instead, which
# the header defines (selectany). WebView2EnvironmentOptions.h needs
# Microsoft's WRL, which MinGW lacks. The loader links through
# WebView2Loader.dll.lib or loads by LoadLibraryW; WebView2LoaderStatic.lib
# is MSVC-only (it needs the MSVC runtime's security cookie and thread-safe
# statics).
include_guard(GLOBAL)

set(VANU_WEBVIEW2_SDK_VERSION 1.0.4314.35)
set(VANU_WEBVIEW2_SDK_SHA256 90778deb1b77e36292828b4b5833c9255c27533f40e0ddd55891ae718944edc4)

set(_webview2_root ${CMAKE_BINARY_DIR}/webview2-sdk)
set(_webview2_package ${_webview2_root}/packages/microsoft.web.webview2/${VANU_WEBVIEW2_SDK_VERSION})
set(_webview2_nupkg ${_webview2_package}/microsoft.web.webview2.${VANU_WEBVIEW2_SDK_VERSION}.nupkg)
# Written only after the hash matched: its presence means "restored and checked".
set(_webview2_checked ${_webview2_package}/.sha256-checked)

function(_webview2_restore)
  find_program(VANU_DOTNET dotnet REQUIRED)
  execute_process(COMMAND ${VANU_DOTNET} --version
    OUTPUT_VARIABLE sdk_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # Any framework the installed .NET SDK carries will do: nothing is built,
  # and its own one needs no further download.
  string(REGEX MATCH "^[0-9]+" sdk_major "${sdk_version}")
  set(project_file ${_webview2_root}/restore/webview2-sdk.csproj)
  file(WRITE ${project_file} "<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup>
    <TargetFramework>net${sdk_major}.0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageDownload Include=\"Microsoft.Web.WebView2\" Version=\"[${VANU_WEBVIEW2_SDK_VERSION}]\" />
  </ItemGroup>
</Project>
")
  message(STATUS "Restoring Microsoft.Web.WebView2 ${VANU_WEBVIEW2_SDK_VERSION} with dotnet")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
      DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
      ${VANU_DOTNET} restore ${project_file} --packages ${_webview2_root}/packages
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT EXISTS ${_webview2_nupkg})
    message(FATAL_ERROR "dotnet restore of Microsoft.Web.WebView2 ${VANU_WEBVIEW2_SDK_VERSION} failed:\n${output}")
  endif()
  file(SHA256 ${_webview2_nupkg} actual)
  if(NOT actual STREQUAL VANU_WEBVIEW2_SDK_SHA256)
    # Leave nothing behind that a later configure could take for checked.
    file(REMOVE_RECURSE ${_webview2_package})
    message(FATAL_ERROR "Microsoft.Web.WebView2 ${VANU_WEBVIEW2_SDK_VERSION}: SHA-256 mismatch\n"
      "  expected ${VANU_WEBVIEW2_SDK_SHA256}\n  got      ${actual}")
  endif()
  file(WRITE ${_webview2_checked} "${actual}\n")
endfunction()

if(NOT EXISTS ${_webview2_checked})
  _webview2_restore()
endif()

set(_webview2_native ${_webview2_package}/build/native)
set(_webview2_options_header ${_webview2_native}/include/WebView2EnvironmentOptions.h)
set(VANU_WEBVIEW2_LOADER_DLL ${_webview2_native}/x64/WebView2Loader.dll
  CACHE INTERNAL "The x64 WebView2Loader.dll of the pinned WebView2 SDK")
foreach(file ${_webview2_native}/include/WebView2.h ${_webview2_options_header}
    ${VANU_WEBVIEW2_LOADER_DLL})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The WebView2 SDK in ${_webview2_package} lacks ${file}")
  endif()
endforeach()

# The header that names it needs Microsoft's WRL, which MinGW lacks.
file(STRINGS ${_webview2_options_header} _webview2_target_line
  REGEX "^#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+" VANU_WEBVIEW2_TARGET_VERSION
  "${_webview2_target_line}")
if(NOT VANU_WEBVIEW2_TARGET_VERSION)
  message(FATAL_ERROR "No CORE_WEBVIEW_TARGET_PRODUCT_VERSION in ${_webview2_options_header}")
endif()

# WebView2.h includes "EventToken.h"; MinGW ships it as eventtoken.h, which
# differs on a case-sensitive file system. Written only when changed, so a
# new configure rebuilds nothing.
set(_webview2_shim ${_webview2_root}/shim)
file(CONFIGURE OUTPUT ${_webview2_shim}/EventToken.h CONTENT "#include <eventtoken.h>\n")
set(VANU_WEBVIEW2_INCLUDE_DIR ${_webview2_native}/include ${_webview2_shim})
