# Refuses, when the build is configured, a release key in VT_UPDATE_PUBKEYS
# that is not 64 hex digits or is a small-order point: under such a key (the
# identity among them) one signature verifies every release. The application
# skips such keys too (ReleaseSignature::isUsableKey).

# Encodings of the small-order points, lower case, sign bit cleared.
set(_vt_small_order_points
  "0000000000000000000000000000000000000000000000000000000000000000"
  "0100000000000000000000000000000000000000000000000000000000000000"
  "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"
  "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"
  "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"
  "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"
  "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")

# The key with the top bit of its last byte (the x sign) cleared.
function(_vt_without_sign_bit key out)
  string(SUBSTRING "${key}" 0 62 head)
  string(SUBSTRING "${key}" 62 1 high)
  string(SUBSTRING "${key}" 63 1 low)
  set(cleared_8 0) # map 8..f to 0..7
  set(cleared_9 1)
  set(cleared_a 2)
  set(cleared_b 3)
  set(cleared_c 4)
  set(cleared_d 5)
  set(cleared_e 6)
  set(cleared_f 7)
  if(DEFINED cleared_${high})
    set(high "${cleared_${high}}")
  endif()
  set(${out} "${head}${high}${low}" PARENT_SCOPE)
endfunction()

function(vt_check_release_keys keys)
  string(REPLACE "," ";" entries "${keys}")
  foreach(entry IN LISTS entries)
    string(STRIP "${entry}" key)
    if(key STREQUAL "")
      continue()
    endif()
    string(LENGTH "${key}" length)
    if(NOT length EQUAL 64 OR NOT key MATCHES "^[0-9a-fA-F]+$")
      message(FATAL_ERROR "VT_UPDATE_PUBKEYS: \"${key}\" is not an Ed25519 public key (64 hex digits)")
    endif()
    string(TOLOWER "${key}" key)
    _vt_without_sign_bit("${key}" unsigned)
    if(unsigned IN_LIST _vt_small_order_points)
      message(FATAL_ERROR "VT_UPDATE_PUBKEYS: \"${key}\" is a small-order point, under which any signature verifies")
    endif()
  endforeach()
endfunction()

vt_check_release_keys("${VT_UPDATE_PUBKEYS}")
