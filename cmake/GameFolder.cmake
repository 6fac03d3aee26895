# Copies a file from assets/ into the game folder whenever it changes.
#   vexbane_stage_asset(<file under assets/> <path under build/game/>)
function(vexbane_stage_asset source destination)
  set(src ${CMAKE_SOURCE_DIR}/assets/${source})
  set(dst ${VEXBANE_GAME_DIR}/${destination})
  string(MAKE_C_IDENTIFIER "stage_${destination}" target_name)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
    DEPENDS ${src} COMMENT "Staging ${destination}")
  add_custom_target(${target_name} DEPENDS ${dst})
  add_dependencies(game_assets ${target_name})
endfunction()

# Each data file of assets/ and where the game expects it, relative to build/game/.
file(GLOB staged_lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.cmake)
foreach(staged_list IN LISTS staged_lists)
  include(${staged_list})
endforeach()
