# Build helpers shared by every library, test suite and tool of PDF Varnel.
#
# Layering: VARNEL_LAYERS lists every library folder and its target, lowest
# first. A library may link only libraries listed before it; the configure step
# fails otherwise. The platform layers come first and never link the program's.

set(VARNEL_LAYERS
  # folder              target
  platform/base         plat_base
  platform/notify       plat_notify
  platform/undo         plat_undo
  platform/kv           plat_kv
  platform/store        plat_store
  platform/l10n         plat_l10n
  platform/net          plat_net
  platform/stubs        plat_stubs
  platform/text         plat_text
  platform/pdf          plat_pdf
  platform/ui           plat_ui
  platform/pdfview      plat_pdfview
  platform/testing      plat_testing
  foundation            varnel_foundation
  app                   varnel_app
  model                 varnel_model
  shapes                varnel_shapes
  document              varnel_document
  canvas                varnel_canvas
  commands              varnel_commands
  pagetools             varnel_pagetools
  inspectors            varnel_inspectors
  outlines              varnel_outlines
  imposition            varnel_imposition
  ocr                   varnel_ocr
  scripting             varnel_scripting
)

set(VARNEL_LIBRARY_DIRS "")
set(VARNEL_LIBRARY_TARGETS "")
list(LENGTH VARNEL_LAYERS _n)
math(EXPR _last "${_n} - 1")
foreach(i RANGE 0 ${_last} 2)
  math(EXPR j "${i} + 1")
  list(GET VARNEL_LAYERS ${i} _dir)
  list(GET VARNEL_LAYERS ${j} _target)
  list(APPEND VARNEL_LIBRARY_DIRS ${_dir})
  list(APPEND VARNEL_LIBRARY_TARGETS ${_target})
endforeach()

set(VARNEL_WARNINGS -Wall -Wextra)

# Compiler flags, warnings, sanitizers and precompiled headers for one of our
# targets. PCH is one of: core (Qt Core + std), gui (adds Qt Gui), widgets.
function(varnel_target_setup target)
  cmake_parse_arguments(A "" "PCH" "" ${ARGN})
  if(NOT A_PCH)
    set(A_PCH core)
  endif()
  target_compile_options(${target} PRIVATE ${VARNEL_WARNINGS})
  if(VARNEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/${A_PCH}.h")
endfunction()

# varnel_add_library(<target> SOURCES ... [DEPS ...] [QT Core Gui ...] [PCH core|gui|widgets])
# DEPS are our own libraries (checked against the layering) and any other
# link items (imported targets, system libraries).
function(varnel_add_library target)
  cmake_parse_arguments(A "" "PCH" "SOURCES;DEPS;QT" ${ARGN})
  list(FIND VARNEL_LIBRARY_TARGETS ${target} rank)
  if(rank EQUAL -1)
    message(FATAL_ERROR "${target}: not listed in VARNEL_LAYERS (cmake/Varnel.cmake)")
  endif()
  foreach(dep IN LISTS A_DEPS)
    list(FIND VARNEL_LIBRARY_TARGETS ${dep} dep_rank)
    if(dep_rank GREATER_EQUAL rank)
      message(FATAL_ERROR "${target} may not link ${dep}: it is not in a lower layer")
    endif()
  endforeach()
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  set(qt_libs "")
  foreach(m IN LISTS A_QT)
    list(APPEND qt_libs Qt6::${m})
  endforeach()
  target_link_libraries(${target} PUBLIC ${A_DEPS} ${qt_libs})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  varnel_target_setup(${target} PCH ${A_PCH})
endfunction()

# varnel_add_test_suite(<library> SOURCES ... [DEPS ...] [GUI])
# One test executable per library, run by ctest headless. GUI suites get a
# QApplication (offscreen), others a QCoreApplication.
function(varnel_add_test_suite library)
  cmake_parse_arguments(A "GUI" "" "SOURCES;DEPS" ${ARGN})
  set(exe test_${library})
  add_executable(${exe} ${A_SOURCES})
  if(A_GUI)
    set(support varnel_test_main_gui)
    set(pch widgets)
  else()
    set(support varnel_test_main_core)
    set(pch core)
  endif()
  target_link_libraries(${exe} PRIVATE ${library} ${A_DEPS} ${support} GTest::gtest GTest::gmock)
  set_target_properties(${exe} PROPERTIES AUTOMOC ON)
  varnel_target_setup(${exe} PCH ${pch})
  add_test(NAME ${library} COMMAND ${exe} --gtest_brief=1)
  set_tests_properties(${library} PROPERTIES
    TIMEOUT 900
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARNEL_CORPUS_DIR=${VARNEL_CORPUS_DIR};VARNEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
