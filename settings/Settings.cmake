# The values a build carries: defaults are the project's own test values, not
# any real maker's. A build for the maker passes its own with -D.
set(RUVADUR_OUI "a1b2c3" CACHE STRING "The maker's IEEE OUI: six lowercase hexadecimal digits")

# The firmware server: host, port and the access token of its paths.
include(${CMAKE_CURRENT_LIST_DIR}/FirmwareServer.cmake)

# AES-128 keys and IVs of package files and the diagnostic unlock. The defaults
# are the project's own invented test values (ASCII phrases naming the
# project); the maker's drives accept only the maker's unlock key and IV.
# The package key is also the key table's entry 1, the unlock key: one setting,
# as they are the same 16 bytes.
set(RUVADUR_PACKAGE_KEY "5275766164757220746573746b657921" CACHE STRING
  "AES-128 package key, also the unlock key (key table entry 1): 32 hexadecimal digits")
set(RUVADUR_PACKAGE_IV "RuvadurPackageIV" CACHE STRING
  "Package IV: 16 printable ASCII characters, used as they stand")
set(RUVADUR_UNLOCK_IV "0f1e2d3c4b5a69788796a5b4c3d2e1f0" CACHE STRING
  "Diagnostic unlock IV: 32 hexadecimal digits")
set(RUVADUR_KEY_TABLE_0 "5275766164757220756e757365642030" CACHE STRING
  "Key table entry 0 (not used by the program): 32 hexadecimal digits")
set(RUVADUR_KEY_TABLE_2 "5275766164757220756e757365642032" CACHE STRING
  "Key table entry 2 (not used by the program): 32 hexadecimal digits")
set(RUVADUR_KEY_TABLE_3 "5275766164757220756e757365642033" CACHE STRING
  "Key table entry 3 (not used by the program): 32 hexadecimal digits")

# The vendor-data signature: the 16 bytes a Sorvik-platform drive returns in
# bytes 240-255 of its diagnostic sector. The default is the project's own
# invented value (the ASCII text "RuvadurVendorSig").
set(RUVADUR_VENDOR_SIGNATURE "5275766164757256656e646f72536967" CACHE STRING
  "Vendor-data signature of Sorvik-platform drives: 32 hexadecimal digits")

include(${CMAKE_CURRENT_LIST_DIR}/Aes128.cmake)

# _ruvadur_c_bytes(<hex> <out_var>): "0x52, 0x75, ..." for a C initialiser.
function(_ruvadur_c_bytes hex out_var)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  string(REGEX REPLACE ", $" "" bytes "${bytes}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
endfunction()

# _ruvadur_key_setting(<variable>): checks that the setting is 16 bytes of hex
# and sets <variable>_BYTES to its C initialiser.
function(_ruvadur_key_setting variable)
  string(TOLOWER "${${variable}}" hex)
  if(NOT hex MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "${variable} must be 32 hexadecimal digits (16 bytes)")
  endif()
  string(LENGTH "${hex}" length)
  if(NOT length EQUAL 32)
    message(FATAL_ERROR "${variable} must be 32 hexadecimal digits (16 bytes)")
  endif()
  _ruvadur_c_bytes("${hex}" bytes)
  set(${variable}_BYTES "${bytes}" PARENT_SCOPE)
endfunction()

foreach(setting RUVADUR_PACKAGE_KEY RUVADUR_UNLOCK_IV
                RUVADUR_KEY_TABLE_0 RUVADUR_KEY_TABLE_2 RUVADUR_KEY_TABLE_3
                RUVADUR_VENDOR_SIGNATURE)
  _ruvadur_key_setting(${setting})
endforeach()

string(LENGTH "${RUVADUR_PACKAGE_IV}" _package_iv_length)
if(NOT _package_iv_length EQUAL 16 OR NOT "${RUVADUR_PACKAGE_IV}" MATCHES "^[ -~]+$")
  message(FATAL_ERROR "RUVADUR_PACKAGE_IV must be 16 printable ASCII characters")
endif()
string(HEX "${RUVADUR_PACKAGE_IV}" _package_iv_hex)
_ruvadur_c_bytes("${_package_iv_hex}" RUVADUR_PACKAGE_IV_BYTES)

string(TOLOWER "${RUVADUR_PACKAGE_KEY}" _package_key_hex)
aes128_expand_key("${_package_key_hex}" _package_key_schedule)
_ruvadur_c_bytes("${_package_key_schedule}" RUVADUR_PACKAGE_KEY_SCHEDULE_BYTES)
unset(_package_iv_length)
unset(_package_iv_hex)
unset(_package_key_hex)
unset(_package_key_schedule)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/Settings.h.in
               ${CMAKE_BINARY_DIR}/generated/settings/Settings.h @ONLY)
add_library(ruvadur_settings INTERFACE)
target_include_directories(ruvadur_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)

