# The menu font comes from Debian's fonts-dejavu-core at build time; no copy is kept here.
find_file(VEXBANE_DEJAVU_SANS DejaVuSans.ttf
  PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu /usr/share/fonts/TTF
  NO_DEFAULT_PATH)
if(NOT VEXBANE_DEJAVU_SANS)
  message(FATAL_ERROR "DejaVuSans.ttf not found: install fonts-dejavu-core (scripts/setup)")
endif()
set(dejavu_staged ${VEXBANE_GAME_DIR}/Fonts/DejaVuSans.ttf)
add_custom_command(OUTPUT ${dejavu_staged}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VEXBANE_DEJAVU_SANS} ${dejavu_staged}
  DEPENDS ${VEXBANE_DEJAVU_SANS} COMMENT "Staging Fonts/DejaVuSans.ttf")
add_custom_target(stage_menu_font DEPENDS ${dejavu_staged})
add_dependencies(game_assets stage_menu_font)
