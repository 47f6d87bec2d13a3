# Writes what a program must export for a module that calls into it: the
# module's undefined symbols that no versioned system library defines (our own
# libraries' symbols carry no version; Qt's, the C and C++ libraries' do).
#   cmake -DNM=nm -DMODULE=mod.so -DSCRIPT=out.ld -DLIST=out.list -P ModuleExports.cmake
# SCRIPT is a linker script naming each symbol undefined (EXTERN), so that the
# program's link takes the objects that define it from its static libraries
# even where the program itself does not call it; LIST is the dynamic list that
# puts exactly those symbols into the program's dynamic symbol table.
execute_process(COMMAND "${NM}" -D --undefined-only "${MODULE}"
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(symbols "")
foreach(line IN LISTS lines)
  # "                 U name" (weak references, "w", are left to the loader)
  if(line MATCHES "^ *U ([^ @]+)$")
    list(APPEND symbols "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES symbols)
list(SORT symbols)
set(script "/* The symbols the scripting module takes from the program. */\n")
set(list "{\n")
foreach(s IN LISTS symbols)
  string(APPEND script "EXTERN(\"${s}\")\n")
  string(APPEND list "  \"${s}\";\n")
endforeach()
string(APPEND list "};\n")
# Written only when changed, so that the program relinks only then.
foreach(pair "SCRIPT;script" "LIST;list")
  list(GET pair 0 var)
  list(GET pair 1 text)
  set(old "")
  if(EXISTS "${${var}}")
    file(READ "${${var}}" old)
  endif()
  if(NOT old STREQUAL "${${text}}")
    file(WRITE "${${var}}" "${${text}}")
  endif()
endforeach()
