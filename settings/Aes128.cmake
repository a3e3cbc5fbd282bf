# FIPS-197 AES-128 key expansion at configure time: the build stores the
# package key as its 176-byte schedule, computed here from the key setting.

set(_AES128_SBOX
  "637c777bf26b6fc53001672bfed7ab76ca82c97dfa5947f0add4a2af9ca472c0"
  "b7fd9326363ff7cc34a5e5f171d8311504c723c31896059a071280e2eb27b275"
  "09832c1a1b6e5aa0523bd6b329e32f8453d100ed20fcb15b6acbbe394a4c58cf"
  "d0efaafb434d338545f9027f503c9fa851a3408f929d38f5bcb6da2110fff3d2"
  "cd0c13ec5f974417c4a77e3d645d197360814fdc222a908846eeb814de5e0bdb"
  "e0323a0a4906245cc2d3ac629195e479e7c8376d8dd54ea96c56f4ea657aae08"
  "ba78252e1ca6b4c6e8dd741f4bbd8b8a703eb5664803f60e613557b986c11d9e"
  "e1f8981169d98e949b1e87e9ce5528df8ca1890dbfe6426841992d0fb054bb16")
string(JOIN "" _AES128_SBOX ${_AES128_SBOX})
set(_AES128_RCON 1 2 4 8 16 32 64 128 27 54)
set(_AES128_HEX_DIGITS "0123456789abcdef")

# The S-box entry of byte value `value`, as a number.
function(_aes128_sub value out_var)
  math(EXPR pos "${value} * 2")
  string(SUBSTRING "${_AES128_SBOX}" ${pos} 2 hex)
  math(EXPR result "0x${hex}")
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# aes128_expand_key(<key: 32 hex digits> <out_var>): sets <out_var> to the
# schedule as 352 lowercase hex digits, round key 0 first.
function(aes128_expand_key key_hex out_var)
  string(TOLOWER "${key_hex}" key_hex)
  if(NOT key_hex MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "aes128_expand_key: the key must be 32 hexadecimal digits")
  endif()
  string(LENGTH "${key_hex}" key_length)
  if(NOT key_length EQUAL 32)
    message(FATAL_ERROR "aes128_expand_key: the key must be 32 hexadecimal digits")
  endif()

  set(w "") # the schedule's bytes as numbers; word i is bytes 4i .. 4i+3
  foreach(i RANGE 0 15)
    math(EXPR pos "${i} * 2")
    string(SUBSTRING "${key_hex}" ${pos} 2 hex)
    math(EXPR byte "0x${hex}")
    list(APPEND w ${byte})
  endforeach()

  foreach(i RANGE 4 43)
    math(EXPR previous "(${i} - 1) * 4")
    list(SUBLIST w ${previous} 4 temp)
    math(EXPR phase "${i} % 4")
    if(phase EQUAL 0)
      # temp = SubWord(RotWord(temp)) xor Rcon[i / 4]
      list(GET temp 0 t0)
      list(GET temp 1 t1)
      list(GET temp 2 t2)
      list(GET temp 3 t3)
      _aes128_sub(${t1} s0)
      _aes128_sub(${t2} s1)
      _aes128_sub(${t3} s2)
      _aes128_sub(${t0} s3)
      math(EXPR rcon_index "${i} / 4 - 1")
      list(GET _AES128_RCON ${rcon_index} rcon)
      math(EXPR s0 "${s0} ^ ${rcon}")
      set(temp ${s0} ${s1} ${s2} ${s3})
    endif()
    math(EXPR back "(${i} - 4) * 4")
    foreach(j RANGE 0 3)
      math(EXPR at "${back} + ${j}")
      list(GET w ${at} a)
      list(GET temp ${j} b)
      math(EXPR byte "${a} ^ ${b}")
      list(APPEND w ${byte})
    endforeach()
  endforeach()

  set(schedule "")
  foreach(byte IN LISTS w)
    math(EXPR high "${byte} / 16")
    math(EXPR low "${byte} % 16")
    string(SUBSTRING "${_AES128_HEX_DIGITS}" ${high} 1 h)
    string(SUBSTRING "${_AES128_HEX_DIGITS}" ${low} 1 l)
    string(APPEND schedule "${h}${l}")
  endforeach()

  # Round key 0 is the key itself.
  string(SUBSTRING "${schedule}" 0 32 round_key_0)
  if(NOT round_key_0 STREQUAL key_hex)
    message(FATAL_ERROR "aes128_expand_key: round key 0 differs from the key")
  endif()
  set(${out_var} "${schedule}" PARENT_SCOPE)
endfunction()

# Self-check against FIPS-197 Appendix A.1, so a broken expansion stops the
# configure step instead of producing a build that cannot read any package.
aes128_expand_key("2b7e151628aed2a6abf7158809cf4f3c" _aes128_check)
string(SUBSTRING "${_aes128_check}" 320 32 _aes128_check_last)
if(NOT _aes128_check_last STREQUAL "d014f9a8c9ee2589e13f0cc8b6630ca6")
  message(FATAL_ERROR "aes128_expand_key fails the FIPS-197 Appendix A.1 example")
endif()
unset(_aes128_check)
unset(_aes128_check_last)
