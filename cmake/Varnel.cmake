# Build helpers shared by every library, test suite and tool of PDF Varnel.
#
# Layering: VARNEL_LAYERS lists every library folder and its target, lowest
# first. A library may link only libraries listed before it; the configure step
# fails otherwise. The platform layers come first and never link the program's.
# A library below the shell (app) fails to build when one of its files
# includes a header of the shell (_varnel_forbid_shell_includes).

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
  foundation/widgets    varnel_foundation_widgets
  services              varnel_services
  model                 varnel_model
  shapes                varnel_shapes
  shapes/editors        varnel_shapes_editors
  document              varnel_document
  canvas                varnel_canvas
  commands              varnel_commands
  pagetools             varnel_pagetools
  inspectors            varnel_inspectors
  outlines              varnel_outlines
  imposition            varnel_imposition
  imposition/editors    varnel_imposition_editors
  ocr                   varnel_ocr
  app                   varnel_app
  scripting             varnel_scripting
)

# The libraries that know no widgets: they link neither Qt Widgets nor the
# widget kit (platform/ui, platform/pdfview) nor any library that does. The
# configure step fails otherwise (varnel_check_widgetless_links), and the
# layering test checks their includes.
set(VARNEL_WIDGETLESS_LIBRARIES varnel_foundation varnel_services varnel_model varnel_shapes
  varnel_imposition)
set(VARNEL_WIDGET_LINKS Qt6::Widgets Qt::Widgets plat_ui plat_pdfview)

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

# A lean build (the default: neither sanitizers nor benchmarks) keeps line
# tables only as debug information: failures and backtraces still show files
# and lines, and compiling and linking take far less time and room. The test
# suites' own code is optimised lightly (the libraries they test are not):
# it runs little, and -O2 spends much of a suite's compile time on it. The
# sanitizer and benchmark builds keep full debug information and -O2
# everywhere.
if(VARNEL_SANITIZE OR VARNEL_TSAN OR VARNEL_FUZZ OR VARNEL_BUILD_BENCH)
  set(VARNEL_LEAN_BUILD OFF)
else()
  set(VARNEL_LEAN_BUILD ON)
endif()
set(VARNEL_LEAN_FLAGS "$<$<CONFIG:RelWithDebInfo>:-g1>")
set(VARNEL_LEAN_TEST_FLAGS "$<$<CONFIG:RelWithDebInfo>:-O1>")

# Unity builds: the sources of a library or test suite are compiled a few at
# a time as one file each, so that the headers they share are read and their
# templates instantiated once per group. Names at file scope (anonymous
# namespaces, statics, usings, macros) must then differ between the files of
# one library or suite.
option(VARNEL_UNITY_BUILD "Compile the sources of each library and test suite in groups" ON)
# Sixteen sources a group: a clean build took about 15% less processor time
# than with eight (the test suites' groups share the framework's and Qt's
# templates).
set(VARNEL_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per group of a unity build")
# Sources compiled on their own even in a unity build: each defines at file
# scope a name (or macro) that another source of its library or suite defines
# too, or includes system headers whose macros would break the sources after
# it (X11). A new clash shows as a redefinition error: rename the helper, or
# list the file here.
set(VARNEL_UNITY_SEPARATE
  platform/ui/ModifierKeys.cpp
  pagetools/MeasurementsWindow.cpp
  outlines/OutlineListModel.cpp
  tests/document/PDFVarnelDocumentFilesTest.cpp
  tests/app/PdfServiceTest.cpp
  app/BookmarksWindow.cpp
  app/PreferencesWindow.cpp
  app/StartUpDialog.cpp
  canvas/PageOverlays.cpp
  canvas/TileSettingsPopover.cpp
  canvas/VRL_PDFViewAnnotationMode.cpp
  canvas/VRL_PDFViewArrange.cpp
  canvas/VRL_PDFViewClipboard.cpp
  canvas/VRL_PDFViewContextMenu.cpp
  canvas/VRL_PDFViewCropAndShift.cpp
  canvas/VRL_PDFViewOverlays.cpp
  canvas/VRL_PDFViewPanels.cpp
  canvas/VRL_PDFViewRecognizedText.cpp
  canvas/VRL_PDFViewRecognizedTextCommands.cpp
  canvas/VRL_PDFViewSplitPages.cpp
  commands/CreationTools.cpp
  commands/DocumentExports.cpp
  commands/DocumentImportCommands.cpp
  commands/DocumentImports.cpp
  commands/ExportNames.cpp
  commands/FindCommands.cpp
  commands/MenuValidation.cpp
  commands/PageSurgery.cpp
  commands/PageSurgeryCommands.cpp
  commands/PermissionGate.cpp
  commands/SpokenAudioExport.cpp
  commands/TextImport.cpp
  commands/TextMarkup.cpp
  commands/ViewCommands.cpp
  document/PDFVarnelDocumentResize.cpp
  imposition/editors/BookletImpositionController.cpp
  imposition/editors/ImposedPagesList.cpp
  imposition/editors/TemplatePanels.cpp
  model/Watermark.cpp
  ocr/ScannerWindowController.cpp
  ocr/SetupOCRWindowController.cpp
  outlines/ContentsOutlines.cpp
  outlines/IndexLines.cpp
  outlines/IndexLinks.cpp
  outlines/OutlineFindReplace.cpp
  outlines/OutlineGenerationSheet.cpp
  outlines/OutlineView.cpp
  platform/store/ColorCodec.cpp
  platform/store/KeyedArchiver.cpp
  platform/ui/DocumentController.cpp
  platform/ui/ResponderChain.cpp
  platform/ui/SegmentedControl.cpp
  platform/ui/Sheet.cpp
  scripting/ScriptMaking.cpp
  scripting/ScriptObjects.cpp
  tests/app/BookmarksWindowTest.cpp
  tests/app/StartUpDialogTest.cpp
  tests/canvas/ObjectClipboardTest.cpp
  tests/canvas/RecognizedTextTest.cpp
  tests/canvas/TextModeTest.cpp
  tests/canvas/VRL_PDFViewAnnotationModeTest.cpp
  tests/canvas/VRL_PDFViewTest.cpp
  tests/commands/DocumentExportsTest.cpp
  tests/commands/OverlayAndMergeTest.cpp
  tests/commands/PageSurgeryTest.cpp
  tests/commands/TextMarkupTest.cpp
  tests/document/DocumentGeometryTest.cpp
  tests/document/DocumentPrintingTest.cpp
  tests/document/DocumentWindowOpeningTest.cpp
  tests/document/DocumentWindowTest.cpp
  tests/document/PDFVarnelDocumentFilesTest.cpp
  tests/document/PDFVarnelDocumentLostPagesTest.cpp
  tests/document/SaveAsTest.cpp
  tests/document/SearchResultsTest.cpp
  tests/document/WindowStateCacheTest.cpp
  tests/model/AnnotationStampButtonTest.cpp
  tests/outlines/OutlineFileTest.cpp
  tests/outlines/OutlineTreeTest.cpp
  tests/outlines/TextAutomationTest.cpp
  tests/platform/pdf/PDFPageTest.cpp
  tests/platform/pdf/VarnelPdfToolTest.cpp
  tests/platform/pdfview/PDFViewTest.cpp
  tests/platform/ui/ResponderChainTest.cpp
  tests/platform/ui/SplitViewTest.cpp
  tests/shapes/editors/TextBoxTest.cpp
)

# Libraries compiled file by file even in a unity build: the program takes
# single objects from their archives (the scripting launch, not the engine
# that the rest of the library brings with Qt Qml).
set(VARNEL_UNITY_OFF varnel_scripting)

# Keeps the listed sources of a target out of its unity groups.
function(_varnel_unity_setup target)
  if(NOT VARNEL_UNITY_BUILD OR target IN_LIST VARNEL_UNITY_OFF)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VARNEL_UNITY_BATCH_SIZE})
  # A class with a member or base from an anonymous namespace is fine in the
  # file that declares it; GCC warns only where that file is included, as a
  # unity group includes every one of its sources.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(src IN LISTS sources)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
    if(rel IN_LIST VARNEL_UNITY_SEPARATE)
      set_source_files_properties("${src}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# LLVM's linker, when installed, links the large test programs several times
# faster than the default one. The program and its tools keep the default
# linker: it takes from the libraries' archives only what the program calls
# at the point each archive is read, which keeps the scripting layer's engine
# out of the program (see scripting/CMakeLists.txt).
find_program(VARNEL_LLD ld.lld)
mark_as_advanced(VARNEL_LLD)

# The program and the modules it loads keep their relative relocations (their
# tables of pointers, tens of thousands of them) packed: unpacked they are
# over half a megabyte that every start reads and keeps mapped. (Test
# programs link with LLVM's linker, whose version here does not pack them.)
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" VARNEL_LINKER_PACKS_RELOCS)
function(varnel_pack_relocations target)
  if(VARNEL_LINKER_PACKS_RELOCS)
    target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
  endif()
endfunction()

# Warnings and sanitizer flags of every target of ours (the PCH holders too, so
# that the precompiled headers stay valid for the targets that reuse them).
function(_varnel_compile_flags target)
  cmake_parse_arguments(A "TEST" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${VARNEL_WARNINGS})
  if(VARNEL_LEAN_BUILD)
    target_compile_options(${target} PRIVATE ${VARNEL_LEAN_FLAGS})
    if(A_TEST)
      target_compile_options(${target} PRIVATE ${VARNEL_LEAN_TEST_FLAGS})
    endif()
  endif()
  if(VARNEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(VARNEL_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
  if(VARNEL_FUZZ)
    # Coverage for libFuzzer in every library; the fuzz programs add the
    # fuzzer's own main. The PCH holds no time stamp, so that the compiler
    # cache can serve it.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
      -fno-omit-frame-pointer -fno-sanitize-recover=undefined -Xclang -fno-pch-timestamp)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# One precompiled header per kind (core, gui, widgets) and per target type
# (static libraries are built with -fPIC, executables with -fPIE, and a header
# precompiled with one cannot serve the other), built once by a small holder
# target and reused by every target of that kind: this keeps a build folder
# small and saves compiling the same header for every library.
function(_varnel_pch_holder kind type out)
  set(holder varnel_pch_${kind}_${type})
  if(NOT TARGET ${holder})
    set(src "${PROJECT_BINARY_DIR}/pch/${holder}.cpp")
    if(type STREQUAL "exe")
      file(CONFIGURE OUTPUT "${src}" CONTENT "int main() { return 0; }\n")
      add_executable(${holder} EXCLUDE_FROM_ALL "${src}")
    else()
      file(CONFIGURE OUTPUT "${src}" CONTENT "void ${holder}_anchor() {}\n")
      add_library(${holder} STATIC EXCLUDE_FROM_ALL "${src}")
    endif()
    if(kind STREQUAL "widgets")
      target_link_libraries(${holder} PRIVATE Qt6::Widgets)
    elseif(kind STREQUAL "testwidgets")
      target_link_libraries(${holder} PRIVATE Qt6::Widgets GTest::gtest)
    elseif(kind STREQUAL "testcore")
      target_link_libraries(${holder} PRIVATE Qt6::Core GTest::gtest)
    elseif(kind STREQUAL "gui")
      target_link_libraries(${holder} PRIVATE Qt6::Gui)
    else()
      target_link_libraries(${holder} PRIVATE Qt6::Core)
    endif()
    if(kind MATCHES "^test")
      _varnel_compile_flags(${holder} TEST)
    else()
      _varnel_compile_flags(${holder})
    endif()
    target_precompile_headers(${holder} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h")
  endif()
  set(${out} ${holder} PARENT_SCOPE)
endfunction()

# Compiler flags, warnings, sanitizers and precompiled headers for one of our
# targets. PCH is one of: core (Qt Core + std), gui (adds Qt Gui), widgets.
function(varnel_target_setup target)
  cmake_parse_arguments(A "" "PCH" "" ${ARGN})
  if(NOT A_PCH)
    set(A_PCH core)
  endif()
  if(A_PCH MATCHES "^test")
    _varnel_compile_flags(${target} TEST)
  else()
    _varnel_compile_flags(${target})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    _varnel_pch_holder(${A_PCH} exe holder)
  else()
    _varnel_pch_holder(${A_PCH} lib holder)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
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
  _varnel_unity_setup(${target})
  varnel_target_setup(${target} PCH ${A_PCH})
  list(FIND VARNEL_LIBRARY_TARGETS varnel_app shell_rank)
  if(rank LESS shell_rank)
    _varnel_forbid_shell_includes(${target} ${rank})
  endif()
endfunction()

# The libraries below the shell (app/) never include its headers: the build
# of such a library fails first when one of its files does
# (cmake/ShellIncludes.cmake, run again whenever one of them changes). Its
# files are those of its folder and sub-folders, less the folders of other
# libraries (foundation/widgets is not foundation's).
function(_varnel_forbid_shell_includes target rank)
  list(GET VARNEL_LIBRARY_DIRS ${rank} dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.h" "${PROJECT_SOURCE_DIR}/${dir}/*.hpp")
  set(nested "")
  foreach(other IN LISTS VARNEL_LIBRARY_DIRS)
    string(FIND "${other}" "${dir}/" at)
    if(at EQUAL 0)
      list(APPEND nested "${PROJECT_SOURCE_DIR}/${other}/")
    endif()
  endforeach()
  foreach(folder IN LISTS nested)
    set(kept "")
    foreach(file IN LISTS files)
      string(FIND "${file}" "${folder}" at)
      if(NOT at EQUAL 0)
        list(APPEND kept "${file}")
      endif()
    endforeach()
    set(files ${kept})
  endforeach()
  set(list "${CMAKE_CURRENT_BINARY_DIR}/${target}-files.txt")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}-no-shell-includes.stamp")
  string(REPLACE ";" "\n" content "${files}")
  file(GENERATE OUTPUT "${list}" CONTENT "${content}\n")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${target} -DLIST=${list} -DSTAMP=${stamp}
            -P "${PROJECT_SOURCE_DIR}/cmake/ShellIncludes.cmake"
    DEPENDS ${files} "${list}" "${PROJECT_SOURCE_DIR}/cmake/ShellIncludes.cmake"
    COMMENT "Checking that ${target} includes nothing of the shell"
    VERBATIM)
  add_custom_target(${target}_shell_includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_shell_includes)
endfunction()

# Fails the configure step when a library without widgets links Qt Widgets,
# the widget kit or a library that links them, directly or through any of
# its link items. Run once every library is defined (the top CMakeLists).
function(_varnel_widget_link_path item out)
  set(path "")
  if(item IN_LIST VARNEL_WIDGET_LINKS)
    set(path "${item}")
  elseif(TARGET ${item})
    get_property(visited GLOBAL PROPERTY _VARNEL_VISITED)
    if(NOT item IN_LIST visited)
      set_property(GLOBAL APPEND PROPERTY _VARNEL_VISITED ${item})
      get_target_property(type ${item} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(l ${item} LINK_LIBRARIES)
        if(l)
          list(APPEND links ${l})
        endif()
      endif()
      get_target_property(il ${item} INTERFACE_LINK_LIBRARIES)
      if(il)
        list(APPEND links ${il})
      endif()
      foreach(dep IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
        _varnel_widget_link_path(${dep} sub)
        if(sub)
          set(path "${item} -> ${sub}")
          break()
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

function(varnel_check_widgetless_links)
  foreach(lib IN LISTS VARNEL_WIDGETLESS_LIBRARIES)
    if(TARGET ${lib})
      set_property(GLOBAL PROPERTY _VARNEL_VISITED "")
      _varnel_widget_link_path(${lib} path)
      if(path)
        message(FATAL_ERROR "${lib} knows no widgets but links them: ${path}")
      endif()
    endif()
  endforeach()
endfunction()

# varnel_add_test_suite(<library> SOURCES ... [DEPS ...] [GUI])
# One test executable per library, run by ctest headless. GUI suites get a
# QApplication (offscreen), others a QCoreApplication.
function(varnel_add_test_suite library)
  cmake_parse_arguments(A "GUI" "" "SOURCES;DEPS" ${ARGN})
  set(exe test_${library})
  add_executable(${exe} ${A_SOURCES})
  # Test suites precompile the test framework with the Qt headers.
  if(A_GUI)
    set(support varnel_test_main_gui)
    set(pch testwidgets)
  else()
    set(support varnel_test_main_core)
    set(pch testcore)
  endif()
  target_link_libraries(${exe} PRIVATE ${library} ${A_DEPS} ${support} GTest::gtest GTest::gmock)
  if(VARNEL_LLD)
    target_link_options(${exe} PRIVATE -fuse-ld=lld)
  endif()
  set_target_properties(${exe} PROPERTIES AUTOMOC ON)
  _varnel_unity_setup(${exe})
  varnel_target_setup(${exe} PCH ${pch})
  add_test(NAME ${library} COMMAND ${exe} --gtest_brief=1)
  set_tests_properties(${library} PROPERTIES
    TIMEOUT 900
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARNEL_CORPUS_DEFAULT=${VARNEL_CORPUS_DIR};VARNEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# varnel_load_at_run_time(<target> <define> LIBRARY <file> SOURCES <file>...
#                         [INCLUDE_DIRS ...] [CFLAGS ...])
# A system library that <target> opens only when first needed
# (plat::SharedLibrary, platform/base) instead of linking it: the target gets
# its headers and flags, and in the SOURCES that open it <define> is the
# library's so-name (the name the dynamic loader looks for), read from the
# library file found at configure time. The -dev package is still required:
# without it the configure step (or the compile, for a header) fails as before.
function(varnel_load_at_run_time target define)
  cmake_parse_arguments(A "" "LIBRARY" "SOURCES;INCLUDE_DIRS;CFLAGS" ${ARGN})
  if(NOT A_LIBRARY OR NOT EXISTS "${A_LIBRARY}")
    message(FATAL_ERROR "${target}: the library for ${define} was not found (${A_LIBRARY}); run scripts/install-deps.sh")
  endif()
  if(NOT A_SOURCES)
    message(FATAL_ERROR "${target}: name the SOURCES that open the library of ${define}")
  endif()
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "${target}: objdump is needed to read the so-name of ${A_LIBRARY}")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${A_LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_QUIET)
  string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" _ "${dump}")
  set(soname "${CMAKE_MATCH_1}")
  if(NOT rc EQUAL 0 OR soname STREQUAL "")
    message(FATAL_ERROR "${target}: no so-name in ${A_LIBRARY}")
  endif()
  # The headers come through a link item of their own, as the linked
  # library's did (same compile lines, so the compiler cache still serves).
  string(TOLOWER "varnel_headers_${define}" headers)
  if(NOT TARGET ${headers})
    add_library(${headers} INTERFACE)
    if(A_INCLUDE_DIRS)
      target_include_directories(${headers} SYSTEM INTERFACE ${A_INCLUDE_DIRS})
    endif()
    if(A_CFLAGS)
      target_compile_options(${headers} INTERFACE ${A_CFLAGS})
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${headers})
  set_property(SOURCE ${A_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS ${define}="${soname}")
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()

# varnel_load_package_at_run_time(<target> <define> <pkg-config prefix> SOURCES <file>...)
# The same for a library found by pkg_check_modules(<prefix> REQUIRED ...):
# its first library file, headers and flags.
function(varnel_load_package_at_run_time target define prefix)
  set(libs ${${prefix}_LINK_LIBRARIES})
  set(lib "")
  if(libs)
    list(GET libs 0 lib)
  endif()
  varnel_load_at_run_time(${target} ${define} LIBRARY "${lib}" ${ARGN}
    INCLUDE_DIRS ${${prefix}_INCLUDE_DIRS} CFLAGS ${${prefix}_CFLAGS_OTHER})
endfunction()
