# SPDX-License-Identifier: MIT
# test_library: the library holds the core, so its tests link it alone, never
# zelvcore beside it (one copy of the core per process). The request builders,
# which need no core, are also compiled in for their own tests.
zelv_test_suite(test_library ${CMAKE_CURRENT_SOURCE_DIR}/library ZelvDll zelvsim)
target_sources(test_library PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/library/zelvdllheader.c
  ${PROJECT_SOURCE_DIR}/library/requestbuilders.cpp)
# The header compiled as C, on its own: the test programs' precompiled header is
# C++ alone.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/library/zelvdllheader.c PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
# The library's own headers of the builders and the log stream; the builders
# take their trimming from the shared rule of which texts can be sent.
zelv_publish(test_library PRIVATE library/requestbuilders.h library/debuglogstream.h)
target_link_libraries(test_library PRIVATE zelvtables)
target_compile_definitions(test_library PRIVATE ZELVDLL_FILE="$<TARGET_FILE:ZelvDll>"
  ZELV_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
# A plain C (or C++) program, library/<name>.c (or .cpp), that includes the
# library's header and links the library alone, as an outside program does; it
# finds the library (and the default world's library) beside it. The suite gets
# its path as the given definition.
function(zelv_library_client name definition)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/library/${name}.c)
  if(NOT EXISTS ${source})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/library/${name}.cpp)
  endif()
  add_executable(${name} ${source})
  zelv_warnings(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/library)
  target_link_libraries(${name} PRIVATE $<TARGET_LINKER_FILE:ZelvDll> Threads::Threads)
  # Linked as C++: the sanitizer builds' C++ runtime parts come with it.
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN" LINKER_LANGUAGE CXX)
  add_dependencies(${name} ZelvDll zelvsim)
  add_dependencies(test_library ${name})
  target_compile_definitions(test_library PRIVATE ${definition}="$<TARGET_FILE:${name}>")
endfunction()
# A plain C program that loads the library with dlopen(), run by the lifecycle tests.
add_executable(lifecycleclient ${CMAKE_CURRENT_SOURCE_DIR}/library/lifecycleclient.c)
zelv_warnings(lifecycleclient)
# The library's header only: the client loads the library itself.
target_include_directories(lifecycleclient PRIVATE $<TARGET_PROPERTY:ZelvDll,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(lifecycleclient PRIVATE zelvsim ${CMAKE_DL_LIBS} pthread)
# Linked as C++: the sanitizer builds' C++ runtime parts (clang's UBSan) come with
# the libraries it links.
set_target_properties(lifecycleclient PROPERTIES LINKER_LANGUAGE CXX)
add_dependencies(test_library lifecycleclient ZelvDll)
target_compile_definitions(test_library PRIVATE LIFECYCLE_CLIENT="$<TARGET_FILE:lifecycleclient>")
# A plain C program that links the library alone and forks, run by the lifecycle
# tests; it finds the library (and the default world's library) beside it.
zelv_library_client(forkclient FORK_CLIENT)
# A plain C program of one registration after another and of starts inside the
# callback: the library's header and the library alone, on the default world.
zelv_library_client(registrationclient REGISTRATION_CLIENT)
foreach(run
    "ANewRegistrationHearsNothingOfTheOldOne;rounds;100"
    "ARegistrationMadeInsideTheCallbackHearsNothingQueuedBefore;inside;10"
    "AStartInsideTheCallbackReturnsWhileAnotherThreadsStartWaits;startinside;20")
  list(GET run 0 name)
  list(GET run 1 mode)
  list(GET run 2 rounds)
  add_test(NAME RegistrationClient.${name} COMMAND registrationclient ${mode} ${rounds})
  set_tests_properties(RegistrationClient.${name} PROPERTIES LABELS test_library TIMEOUT 300
    ENVIRONMENT "ZELV_DEBUG_OUTPUT=${CMAKE_CURRENT_BINARY_DIR}/registrationclient-${mode}.log")
endforeach()
# A plain C program linked only with the library, whose readers of the debugger
# output and of standard output go away (brokenpipe_test).
add_executable(brokenpipeclient ${CMAKE_CURRENT_SOURCE_DIR}/library/brokenpipeclient.c)
zelv_warnings(brokenpipeclient)
target_link_libraries(brokenpipeclient PRIVATE ZelvDll pthread)
set_target_properties(brokenpipeclient PROPERTIES LINKER_LANGUAGE CXX)
add_dependencies(test_library brokenpipeclient zelvsim)
target_compile_definitions(test_library PRIVATE BROKENPIPE_CLIENT="$<TARGET_FILE:brokenpipeclient>")
# A plain C program written as a daemon is, linking the library alone: it takes
# the signals it blocks from a signalfd, and it exits while its callback waits
# for the exiting thread (daemon_test).
zelv_library_client(daemonclient DAEMON_CLIENT)
# A plain C++ program linking the library alone whose callback leaves
# per-thread data on the dispatcher that the exiting thread holds up (daemon_test).
zelv_library_client(exitclient EXIT_CLIENT)
# A plain C program linking the library alone whose callback starts helpers and
# writes into a pipe without a reader (callbackmask_test).
zelv_library_client(signalmaskclient SIGNALMASK_CLIENT)
# A plain C program linked only with the library, whose device world cannot be
# had at first (noworld_test); it finds the library (and the default world's
# library) beside it, so a copy of it beside a copy of the library without the
# default world runs without one.
zelv_library_client(worldclient WORLD_CLIENT)
target_compile_definitions(test_library PRIVATE
  ZELVPLATFORM_FILE="$<TARGET_FILE:zelvplatform>" ZELVSIM_FILE="$<TARGET_FILE:zelvsim>"
  ZELVDLL_SONAME="$<TARGET_SONAME_FILE_NAME:ZelvDll>" ZELVPLATFORM_SONAME="$<TARGET_SONAME_FILE_NAME:zelvplatform>"
  ZELVSIM_SONAME="$<TARGET_SONAME_FILE_NAME:zelvsim>" ZELV_PRIVATE_FOLDER="${ZELV_PRIVATE_FOLDER}")
# The public header in every language mode a program may be built in, the
# pedantic warnings as errors: zelvdllheader.c compiled as C89 to C17 and as
# C++98 to C++20, by the build's compilers and by clang beside GCC.
set(header_compilers "C:${CMAKE_C_COMPILER}" "CXX:${CMAKE_CXX_COMPILER}")
if(NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
  find_program(ZELV_CLANG_C clang)
  find_program(ZELV_CLANG_CXX clang++)
  foreach(lang C CXX)
    if(ZELV_CLANG_${lang})
      list(APPEND header_compilers "${lang}:${ZELV_CLANG_${lang}}")
    endif()
  endforeach()
endif()
foreach(entry ${header_compilers})
  string(REGEX REPLACE "^([A-Z]+):(.*)$" "\\1;\\2" entry "${entry}")
  list(GET entry 0 lang)
  list(GET entry 1 compiler)
  get_filename_component(name ${compiler} NAME)
  if(lang STREQUAL "C")
    set(modes c89 c99 c11 c17)
    set(as "")
  else()
    set(modes c++98 c++11 c++17 c++20)
    set(as -x c++)
  endif()
  foreach(mode ${modes})
    add_test(NAME ZelvDllHeader.${name}.${mode}
      COMMAND ${compiler} ${as} -std=${mode} -pedantic-errors -Wall -Wextra -Werror -fsyntax-only
        -I${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/library/zelvdllheader.c)
    set_tests_properties(ZelvDllHeader.${name}.${mode} PROPERTIES LABELS test_library)
  endforeach()
endforeach()
