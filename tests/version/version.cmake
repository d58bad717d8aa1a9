# SPDX-License-Identifier: MIT
# test_version: the version reader, on blocks embedded by zelv_add_resources in
# the test program itself and in two small libraries: one linked (found among
# the loaded libraries) and one only built beside the program.
zelv_test_suite(test_version ${CMAKE_CURRENT_LIST_DIR} zelvplatform)
zelv_add_resources(test_version ${CMAKE_CURRENT_LIST_DIR}/fixture/program.rc)

add_library(ZelvVerLinked SHARED ${CMAKE_CURRENT_LIST_DIR}/fixture/linked.cpp)
# Versioned as the product's library is: loaded from libZelvVerLinked.so.<version>.
set_target_properties(ZelvVerLinked PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
zelv_add_resources(ZelvVerLinked ${PROJECT_SOURCE_DIR}/library/ZelvDll.rc)
add_library(ZelvVerBeside SHARED ${CMAKE_CURRENT_LIST_DIR}/fixture/linked.cpp)
zelv_add_resources(ZelvVerBeside ${CMAKE_CURRENT_LIST_DIR}/fixture/beside.rc)
target_link_libraries(test_version PRIVATE ZelvVerLinked)
add_dependencies(test_version ZelvVerBeside)
# The product's scripts take their version from the configure step's header.
add_test(NAME Version.ScriptsTakeTheProjectsVersion
  COMMAND ${CMAKE_COMMAND} -DZELVRC=$<TARGET_FILE:zelvrc> -DSOURCE=${PROJECT_SOURCE_DIR}
  -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fromproject -P ${CMAKE_CURRENT_LIST_DIR}/fromproject.cmake)
set_tests_properties(Version.ScriptsTakeTheProjectsVersion PROPERTIES LABELS test_version)
