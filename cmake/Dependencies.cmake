# Libraries from Debian's packages, gathered behind one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(Vulkan REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(X11 REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# SPIRV-Cross's C interface, for reading what a compiled shader declares.
find_package(spirv_cross_c_shared CONFIG REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/Shaderc.cmake)

add_library(vexbane_deps INTERFACE)
target_link_libraries(vexbane_deps INTERFACE
  SDL2::SDL2 SDL2_mixer::SDL2_mixer Vulkan::Vulkan nlohmann_json::nlohmann_json
  PkgConfig::HTTPLIB vexbane_shaderc spirv-cross-c-shared ${X11_LIBRARIES} Threads::Threads)
