# Only src/platform may talk to the operating system or SDL. Engine libraries
# never see SDL's include path and never link it; in addition every engine
# source is scanned for OS headers at build time, so a violation fails the build.
set(MIRETA_LAYERING_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layering.cmake)

# mireta_engine_library(name SOURCES...) - a static library of engine code.
function(mireta_engine_library name)
  add_library(${name} STATIC ${ARGN})
  mireta_warnings(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.layering.stamp)
  set(abs_sources)
  foreach(src ${ARGN})
    get_filename_component(abs ${src} ABSOLUTE)
    list(APPEND abs_sources ${abs})
  endforeach()
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*/*.h)
  list(APPEND abs_sources ${headers})
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCES="${abs_sources}" -DSTAMP=${stamp}
            -P ${MIRETA_LAYERING_SCRIPT}
    DEPENDS ${abs_sources} ${MIRETA_LAYERING_SCRIPT}
    COMMENT "Checking that ${name} uses no OS or SDL headers" VERBATIM)
  add_custom_target(${name}_layering DEPENDS ${stamp})
  add_dependencies(${name} ${name}_layering)
endfunction()
