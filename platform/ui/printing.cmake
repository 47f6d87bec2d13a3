# Printing: laid-out pages through the PDF layer, sent to CUPS. libcups is
# opened when a job is first sent (PrintSubmitter), not at start-up: it brings
# the TLS, Kerberos and service-discovery libraries along.
find_library(CUPS_LIBRARY cups REQUIRED)
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
varnel_load_at_run_time(plat_ui VARNEL_CUPS_LIBRARY LIBRARY "${CUPS_LIBRARY}"
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PrintSubmitter.cpp INCLUDE_DIRS "${CUPS_INCLUDE_DIR}")
target_link_libraries(plat_ui PUBLIC plat_pdf Qt6::PrintSupport)
