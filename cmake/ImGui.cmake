# Dear ImGui 1.92 comes from scripts/setup into third_party/imgui (never committed).
set(IMGUI_DIR ${CMAKE_SOURCE_DIR}/third_party/imgui)
if(NOT EXISTS ${IMGUI_DIR}/imgui.h)
  message(FATAL_ERROR "Dear ImGui is missing from third_party/imgui: run scripts/setup first")
endif()
add_library(vexbane_imgui STATIC
  ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp ${IMGUI_DIR}/backends/imgui_impl_vulkan.cpp)
target_include_directories(vexbane_imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends)
# The test-engine hooks let screen tests find items by label; the hook functions are ours
# (platform/imgui_item_hooks.cpp) and cost nothing while no test switches them on.
target_compile_definitions(vexbane_imgui PUBLIC IMGUI_ENABLE_TEST_ENGINE)
target_link_libraries(vexbane_imgui PUBLIC Vulkan::Vulkan)
set_target_properties(vexbane_imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)
