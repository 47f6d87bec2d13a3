# Printing: laid-out pages through the PDF layer, sent to CUPS through libcups.
find_library(CUPS_LIBRARY cups REQUIRED)
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
target_include_directories(plat_ui PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(plat_ui PUBLIC plat_pdf Qt6::PrintSupport ${CUPS_LIBRARY})
