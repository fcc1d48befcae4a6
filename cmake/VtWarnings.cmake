# Project-wide compiler flags: warnings (errors in CI) and the sanitizer builds.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(VT_WERROR)
  add_compile_options(-Werror)
endif()
if(VT_FUZZ)
  # Everything is instrumented for coverage; the fuzz targets add the driver.
  # Undefined behaviour aborts, as in the sanitizer build: a report that lets
  # the run go on is lost among the fuzzer's output (and in fork mode).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VT_SANITIZE)
  # GCC 12's flow analysis gives false maybe-uninitialized reports under the
  # sanitizers (std::regex, std::optional); they are not real there.
  add_compile_options(-Wno-maybe-uninitialized)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VT_SANITIZE_THREAD)
  # The same false maybe-uninitialized reports as above. The code asks the
  # compiler whether it is built for ThreadSanitizer (__SANITIZE_THREAD__)
  # where it must avoid what the runtime does not see (mremap).
  add_compile_options(-Wno-maybe-uninitialized)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
