# The build-time tools (vanu-embed, vanu-ico) always run on the build machine.
# A native build makes them as ordinary targets; a cross build makes them in a
# native project of their own. Either way VANU_EMBED and VANU_ICO name the
# command, and VANU_HOST_TOOLS what a step that runs them depends on.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(host_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(vanu_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools
    BINARY_DIR ${host_tools_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_tools_dir}/vanu-embed ${host_tools_dir}/vanu-ico)
  set(VANU_EMBED ${host_tools_dir}/vanu-embed)
  set(VANU_ICO ${host_tools_dir}/vanu-ico)
  set(VANU_HOST_TOOLS vanu_host_tools)
else()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tools)
  set(VANU_EMBED vanu-embed)
  set(VANU_ICO vanu-ico)
  set(VANU_HOST_TOOLS vanu-embed vanu-ico)
endif()
