# Dear ImGui 1.92 comes from scripts/setup into third_party/imgui (never committed).
set(IMGUI_DIR ${CMAKE_SOURCE_DIR}/third_party/imgui)
if(NOT EXISTS ${IMGUI_DIR}/imgui.h)
  message(FATAL_ERROR "Dear ImGui is missing from third_party/imgui: run scripts/setup first")
endif()
# Fonts are read by the library's FreeType loader (misc/freetype), which is made for font files
# of unknown origin; the stb_truetype reader it replaces trusts what the tables say.
find_package(Freetype REQUIRED)
set(imgui_sources
  ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp ${IMGUI_DIR}/backends/imgui_impl_vulkan.cpp
  ${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp)

# The headers alone: the game library compiles against them, and each program that links the
# game library links one of the two builds below.
add_library(vexbane_imgui_headers INTERFACE)
target_include_directories(vexbane_imgui_headers SYSTEM INTERFACE ${IMGUI_DIR} ${IMGUI_DIR}/backends
  ${IMGUI_DIR}/misc/freetype)
target_link_libraries(vexbane_imgui_headers INTERFACE Vulkan::Vulkan)
# A configuration switch of the library's headers: every unit that includes imgui.h must see
# it, the library's own and ours alike, so it travels with the headers to both builds.
target_compile_definitions(vexbane_imgui_headers INTERFACE IMGUI_ENABLE_FREETYPE)

# The game's build.
add_library(vexbane_imgui STATIC ${imgui_sources})
target_link_libraries(vexbane_imgui PUBLIC vexbane_imgui_headers Freetype::Freetype)
set_target_properties(vexbane_imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The test binary's build: the same sources with the test-engine hooks compiled in, and our
# hook functions (platform/imgui_item_hooks.cpp), with which screen tests find items by label.
add_library(vexbane_imgui_item_hooks STATIC ${imgui_sources} ${CMAKE_SOURCE_DIR}/platform/imgui_item_hooks.cpp)
target_compile_definitions(vexbane_imgui_item_hooks PUBLIC IMGUI_ENABLE_TEST_ENGINE)
target_include_directories(vexbane_imgui_item_hooks PUBLIC ${CMAKE_SOURCE_DIR}/platform)
target_link_libraries(vexbane_imgui_item_hooks PUBLIC vexbane_imgui_headers Freetype::Freetype)
set_target_properties(vexbane_imgui_item_hooks PROPERTIES POSITION_INDEPENDENT_CODE ON)
