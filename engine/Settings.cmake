# The values a build carries: defaults are the project's own test values, not
# any real maker's. A build for the maker passes its own with -D.
set(RUVADUR_OUI "a1b2c3" CACHE STRING "The maker's IEEE OUI: six lowercase hexadecimal digits")

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/Settings.h.in
               ${CMAKE_BINARY_DIR}/generated/engine/Settings.h @ONLY)
add_library(ruvadur_settings INTERFACE)
target_include_directories(ruvadur_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
