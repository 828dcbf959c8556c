# The folders of src/ are floors: each may include its own headers and those
# of the floors below it, never those above. Only platform/ may include OS or
# SDL headers. Both rules are checked on every build of a library, so an
# upward include fails the build.
#
#   app       the program's entry
#   engine    Engine: start-up, main loop, windows, input wiring, command line
#   commands  script-command families that reach several subsystems
#   ui        the engine's own dialogs, menus and their widget kit
#   vm text sound persist system display   subsystems
#   image input                            subsystems used by those above
#   resource                               finding and reading named files
#   base      byte reader, Shift-JIS, messages and their catalogue, formats
#   platform  the operating system behind small interfaces
set(MIRETA_LAYERING_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layering.cmake)

set(MIRETA_FLOOR_platform "")
set(MIRETA_FLOOR_base platform)
set(MIRETA_FLOOR_resource base platform)
set(MIRETA_FLOOR_input base platform)
set(MIRETA_FLOOR_image resource base platform)
set(MIRETA_FLOOR_display image resource base platform)
set(MIRETA_FLOOR_persist resource base platform)
set(MIRETA_FLOOR_vm image input resource base platform)
set(MIRETA_FLOOR_text image resource base platform)
set(MIRETA_FLOOR_sound resource base platform)
set(MIRETA_FLOOR_system resource base platform)
set(MIRETA_FLOOR_ui text image input resource base platform)
set(MIRETA_FLOOR_commands ui vm text sound persist system display image input resource base
    platform)
set(MIRETA_FLOOR_engine commands ui vm text sound persist system display image input resource base
    platform)
set(MIRETA_FLOOR_app engine commands ui vm text sound persist system display image input resource
    base platform)
set(MIRETA_FLOORS platform base resource input image display persist vm text sound system ui
    commands engine app)

# mireta_check_floor(target) - checks the target's sources and the headers of
# its folder against the folder's floor.
function(mireta_check_floor target)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT DEFINED MIRETA_FLOOR_${folder})
    message(FATAL_ERROR "src/${folder} has no floor in cmake/Layering.cmake")
  endif()
  get_target_property(sources ${target} SOURCES)
  set(abs_sources)
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE)
    list(APPEND abs_sources ${abs})
  endforeach()
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(APPEND abs_sources ${headers})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layering.stamp)
  string(JOIN "," source_list ${abs_sources})
  string(JOIN "," allowed ${MIRETA_FLOOR_${folder}})
  string(JOIN "," floors ${MIRETA_FLOORS})
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCES=${source_list} -DFOLDER=${folder}
            -DALLOWED=${allowed} -DFLOORS=${floors} -DSTAMP=${stamp}
            -P ${MIRETA_LAYERING_SCRIPT}
    DEPENDS ${abs_sources} ${MIRETA_LAYERING_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Checking the includes of ${target} (src/${folder})" VERBATIM)
  add_custom_target(${target}_layering DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layering)
endfunction()

# mireta_library(name SOURCES...) - a static library of one floor of src/
function(mireta_library name)
  add_library(${name} STATIC ${ARGN})
  mireta_warnings(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  mireta_check_floor(${name})
endfunction()
