# Fails when a file of a library below the shell includes one of the shell's
# headers (app/). Run at build time by every such library
# (_varnel_forbid_shell_includes in Varnel.cmake), before it compiles.
# Arguments: -DLIBRARY=<target> -DLIST=<file listing the library's files, one
# a line> -DSTAMP=<file touched when every file passes>.
file(STRINGS "${LIST}" files)
set(found "")
foreach(file IN LISTS files)
  if(NOT EXISTS "${file}")
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]app/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  file(REMOVE "${STAMP}")
  message(FATAL_ERROR "${LIBRARY} lies below the shell (app/) and may not include its headers:${found}")
endif()
file(TOUCH "${STAMP}")
