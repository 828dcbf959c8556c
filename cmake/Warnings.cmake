# The warnings every target of this project is built with. They are errors
# when MIRETA_WERROR is on, as in CI and scripts/setup.sh's test, sanitize
# and fuzz builds; a player's or a packager's build only shows them, so a
# newer compiler's new warning cannot break it.
option(MIRETA_WERROR "Treat compiler warnings as errors" OFF)

function(mireta_warnings target)
  set(werror "")
  if(MIRETA_WERROR)
    set(werror -Werror)
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic ${werror} -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wunused -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    -Wno-missing-field-initializers)
endfunction()
