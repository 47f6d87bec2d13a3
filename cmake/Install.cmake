# Installing and packaging: `cmake --install build --prefix PREFIX` puts the
# program and its command-line tool in bin/, the resources where the program
# looks beside its executable (share/pdf-varnel), and the desktop entry, icon
# and AppStream metadata where desktops find them. `cpack -G DEB` (run in the
# build folder) makes a Debian package from the same rules.
include(GNUInstallDirs)

set(VARNEL_APP_ID com.ostrelle.PDFVarnel)
set(_desktop "${PROJECT_SOURCE_DIR}/resources/desktop")

install(TARGETS pdf-varnel varnel-pdf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The network module, opened at the first download, where the program looks
# for it: lib/pdf-varnel beside bin/.
install(TARGETS plat_net_http LIBRARY DESTINATION lib/pdf-varnel)
# The scripting module, opened at the first script, beside it.
if(TARGET varnel_scripting_module)
  install(TARGETS varnel_scripting_module LIBRARY DESTINATION lib/pdf-varnel)
endif()
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/pdf-varnel
  PATTERN desktop EXCLUDE)
install(FILES "${_desktop}/${VARNEL_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${_desktop}/${VARNEL_APP_ID}.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file("${_desktop}/${VARNEL_APP_ID}.metainfo.xml" "${PROJECT_BINARY_DIR}/${VARNEL_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/${VARNEL_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME pdf-varnel)
set(CPACK_PACKAGE_VENDOR "PDF Varnel developers")
set(CPACK_PACKAGE_CONTACT "PDF Varnel developers <pdf-varnel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop PDF editor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The linked libraries' packages come from dpkg-shlibdeps; the libraries the
# program opens on first use (speech and its audio output, spelling,
# archives, Leptonica, printing, desktop sounds), the converter it runs for
# Word 97-2003 documents (wv) and the toolkit's display plug-ins are named
# here, with a dictionary for the spell checker.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libqt6svg6, libespeak-ng1, libpcaudio0, libhunspell-1.7-0, libarchive13, liblept5, libcups2, libcanberra0, sound-theme-freedesktop, wv")
# A dictionary for the spell checker; fonts that cover the major scripts,
# for the text of form fields and annotations (MuPDF's own CJK font is the
# last resort without them).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "qt6-wayland, hunspell-en-us | hunspell-dictionary, fonts-dejavu-core, fonts-wqy-microhei, fonts-lohit-deva, fonts-tlwg-garuda-ttf")
include(CPack)
