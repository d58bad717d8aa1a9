# SPDX-License-Identifier: MIT
# Every binary of the tree is built hardened, as a distribution builds its
# packages:
#   - position-independent executables (and libraries), checked to link;
#   - the stack protector for functions with arrays or addresses of locals,
#     stack clash protection and control-flow protection where the compiler
#     has them;
#   - the checked forms of the C library's string and memory functions
#     (_FORTIFY_SOURCE=2) where the code is optimised;
#   - relocations read-only after the load, every symbol bound at the start.
# Our flags come first on each command line and a packager's own after them
# (CFLAGS, CXXFLAGS and LDFLAGS, or CMAKE_<LANG>_FLAGS and the linker flags), so
# that theirs decide where the two differ. A packager who sets _FORTIFY_SOURCE
# in the flags (defined or undefined, any level) gets theirs alone.
include(CheckPIESupported)
include(CheckCompilerFlag)
check_pie_supported(OUTPUT_VARIABLE zelv_pie_output LANGUAGES C CXX)
if(NOT CMAKE_C_LINK_PIE_SUPPORTED OR NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(FATAL_ERROR "The compiler cannot link position-independent executables:\n${zelv_pie_output}")
endif()

set(zelv_hardening -fstack-protector-strong)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "ZELV_HAS${flag}" has)
  check_compiler_flag(CXX ${flag} ${has})
  if(${has})
    list(APPEND zelv_hardening ${flag})
  endif()
endforeach()
list(JOIN zelv_hardening " " zelv_hardening)
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS "${zelv_hardening} ${CMAKE_${lang}_FLAGS}")
endforeach()
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS "-Wl,-z,relro,-z,now ${CMAKE_${kind}_LINKER_FLAGS}")
endforeach()

# _FORTIFY_SOURCE needs the optimiser (the C library warns without it): not in
# a Debug build (whose test suites compile at -O0) nor where the flags of the
# build type end at -O0 or name no level, and not in a sanitizer build, whose
# checks see every access that the checked forms would and which intercepts the
# plain forms.
string(TOUPPER "${CMAKE_BUILD_TYPE}" zelv_config)
foreach(lang C CXX)
  set(flags "${CMAKE_${lang}_FLAGS} ${CMAKE_${lang}_FLAGS_${zelv_config}}")
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels "${flags}")
  list(POP_BACK levels level)
  if(flags MATCHES "_FORTIFY_SOURCE" OR ZELV_SANITIZE OR zelv_config STREQUAL "DEBUG" OR NOT level
     OR level MATCHES "-O0$")
    continue()
  endif()
  add_compile_definitions($<$<COMPILE_LANGUAGE:${lang}>:_FORTIFY_SOURCE=2>)
endforeach()
