# Debug information. Each of the many test programs links most of the
# libraries, and with full debug information the tree came to six gigabytes,
# more than a build machine's disk had free. So the default build keeps what
# a backtrace needs (functions and line tables), and every build compresses
# its debug sections. The Debug builds (the sanitizer trees) keep full
# information for the debugger.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

check_cxx_compiler_flag(-gz VT_COMPILER_COMPRESSES_DEBUG)
check_linker_flag(CXX -gz VT_LINKER_COMPRESSES_DEBUG)
if(VT_COMPILER_COMPRESSES_DEBUG AND VT_LINKER_COMPRESSES_DEBUG)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
