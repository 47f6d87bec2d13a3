# Caps Lock is read from the X server through XKB (ModifierKeys).
find_package(X11 REQUIRED)
target_link_libraries(plat_ui PRIVATE X11::X11)
