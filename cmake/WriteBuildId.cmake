# Writes the source file that gives the program's build identifier: the
# VARNEL_BUILD_ID given to the build, else the commit the sources came from
# (with "+" when they hold uncommitted changes), else none. The file is
# rewritten only when the identifier changes, so builds of one commit keep it.
# Usage: cmake -DSOURCE_DIR=... -DOUT=... [-DBUILD_ID=...] -P WriteBuildId.cmake
set(id "${BUILD_ID}")
if(id STREQUAL "" AND DEFINED ENV{VARNEL_BUILD_ID})
  set(id "$ENV{VARNEL_BUILD_ID}")
endif()
if(id STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
      OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      set(id "")
    elseif(NOT id STREQUAL "")
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
        OUTPUT_VARIABLE changes ERROR_QUIET)
      if(NOT changes STREQUAL "")
        set(id "${id}+")
      endif()
    endif()
  endif()
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "" id "${id}")
set(text "// Written by the build (cmake/WriteBuildId.cmake).\n#include \"app/BuildId.h\"\n\nQString VRL_buildIdentifier()\n{\n    return QStringLiteral(\"${id}\");\n}\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
