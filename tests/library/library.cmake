# SPDX-License-Identifier: MIT
# test_library: the library holds the core, so its tests link it alone, never
# zelvcore beside it (one copy of the core per process). The request builders,
# which need no core, are also compiled in for their own tests.
zelv_test_suite(test_library ${CMAKE_CURRENT_SOURCE_DIR}/library ZelvDll zelvsim)
target_sources(test_library PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/library/zelvdllheader.c
  ${PROJECT_SOURCE_DIR}/library/requestbuilders.cpp)
# The library's own headers of the builders and the log stream; the builders
# take their trimming from the shared rule of which texts can be sent.
zelv_publish(test_library PRIVATE library/requestbuilders.h library/debuglogstream.h)
target_link_libraries(test_library PRIVATE zelvtables)
target_compile_definitions(test_library PRIVATE ZELVDLL_FILE="$<TARGET_FILE:ZelvDll>"
  ZELV_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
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
add_executable(forkclient ${CMAKE_CURRENT_SOURCE_DIR}/library/forkclient.c)
zelv_warnings(forkclient)
target_include_directories(forkclient PRIVATE ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(forkclient PRIVATE $<TARGET_LINKER_FILE:ZelvDll> pthread)
set_target_properties(forkclient PROPERTIES BUILD_RPATH "$ORIGIN" LINKER_LANGUAGE CXX)
add_dependencies(forkclient ZelvDll zelvsim)
add_dependencies(test_library forkclient)
target_compile_definitions(test_library PRIVATE FORK_CLIENT="$<TARGET_FILE:forkclient>")
# A plain C program of one registration after another and of starts inside the
# callback: the library's header and the library alone, on the default world.
add_executable(registrationclient ${CMAKE_CURRENT_SOURCE_DIR}/library/registrationclient.c)
zelv_warnings(registrationclient)
target_include_directories(registrationclient PRIVATE ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(registrationclient PRIVATE $<TARGET_LINKER_FILE:ZelvDll> Threads::Threads)
set_target_properties(registrationclient PROPERTIES BUILD_RPATH "$ORIGIN" LINKER_LANGUAGE CXX)
add_dependencies(registrationclient ZelvDll zelvsim)
add_dependencies(test_library registrationclient)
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
add_executable(daemonclient ${CMAKE_CURRENT_SOURCE_DIR}/library/daemonclient.c)
zelv_warnings(daemonclient)
target_include_directories(daemonclient PRIVATE ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(daemonclient PRIVATE $<TARGET_LINKER_FILE:ZelvDll> Threads::Threads)
set_target_properties(daemonclient PROPERTIES BUILD_RPATH "$ORIGIN" LINKER_LANGUAGE CXX)
add_dependencies(daemonclient ZelvDll zelvsim)
add_dependencies(test_library daemonclient)
target_compile_definitions(test_library PRIVATE DAEMON_CLIENT="$<TARGET_FILE:daemonclient>")
# A plain C program linked only with the library, whose device world cannot be
# had at first (noworld_test); it finds the library (and the default world's
# library) beside it, so a copy of it beside a copy of the library without the
# default world runs without one.
add_executable(worldclient ${CMAKE_CURRENT_SOURCE_DIR}/library/worldclient.c)
zelv_warnings(worldclient)
target_include_directories(worldclient PRIVATE ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(worldclient PRIVATE $<TARGET_LINKER_FILE:ZelvDll> Threads::Threads)
set_target_properties(worldclient PROPERTIES BUILD_RPATH "$ORIGIN" LINKER_LANGUAGE CXX)
add_dependencies(worldclient ZelvDll zelvsim)
add_dependencies(test_library worldclient)
target_compile_definitions(test_library PRIVATE WORLD_CLIENT="$<TARGET_FILE:worldclient>"
  ZELVPLATFORM_FILE="$<TARGET_FILE:zelvplatform>" ZELVSIM_FILE="$<TARGET_FILE:zelvsim>"
  ZELV_PRIVATE_FOLDER="${ZELV_PRIVATE_FOLDER}")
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
