# The firmware server's settings. The defaults are the project's own: the
# local demo server of scripts/firmware-server on this machine, with an
# invented token. A build for the maker passes its host, port and token with -D.
set(RUVADUR_FIRMWARE_HOST "127.0.0.1" CACHE STRING
  "Firmware server host name or IPv4 address")
set(RUVADUR_FIRMWARE_PORT "8470" CACHE STRING "Firmware server TCP port (80 for the maker's server)")
set(RUVADUR_FIRMWARE_TOKEN "RVD0DEMO7TOKEN16" CACHE STRING
  "Access token of the firmware server's paths: 16 capital letters and digits")

if(NOT RUVADUR_FIRMWARE_HOST MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
  message(FATAL_ERROR "RUVADUR_FIRMWARE_HOST must be a host name or IPv4 address")
endif()
if(NOT RUVADUR_FIRMWARE_PORT MATCHES "^[1-9][0-9]*$" OR RUVADUR_FIRMWARE_PORT GREATER 65535)
  message(FATAL_ERROR "RUVADUR_FIRMWARE_PORT must be a TCP port from 1 to 65535")
endif()
if(NOT RUVADUR_FIRMWARE_TOKEN MATCHES "^[A-Z0-9]+$")
  message(FATAL_ERROR "RUVADUR_FIRMWARE_TOKEN must be 16 capital letters and digits")
endif()
string(LENGTH "${RUVADUR_FIRMWARE_TOKEN}" _firmware_token_length)
if(NOT _firmware_token_length EQUAL 16)
  message(FATAL_ERROR "RUVADUR_FIRMWARE_TOKEN must be 16 capital letters and digits")
endif()
unset(_firmware_token_length)
