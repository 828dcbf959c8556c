# Fails when an engine source includes an OS or SDL header.
set(forbidden
  "SDL" "SDL2/" "unistd\\.h" "fcntl\\.h" "sys/" "dirent\\.h" "dlfcn\\.h" "pthread\\.h"
  "windows\\.h" "iconv\\.h" "pwd\\.h" "elf\\.h" "spawn\\.h" "signal\\.h" "poll\\.h"
  "linux/" "netinet/" "arpa/" "termios\\.h" "semaphore\\.h" "EGL/" "GLES")
string(JOIN "|" alternatives ${forbidden})
set(pattern "#[ \t]*include[ \t]*[<\"](${alternatives})")
separate_arguments(files UNIX_COMMAND "${SOURCES}")
set(bad "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "${pattern}")
  if(lines)
    string(APPEND bad "\n  ${f}: ${lines}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "OS or SDL headers outside src/platform:${bad}")
endif()
file(TOUCH ${STAMP})
