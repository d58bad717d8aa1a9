# SPDX-License-Identifier: MIT
# test_ui: the window layer driven through the headless backend, with the
# program's resource script compiled in; the resource compiler; and an FLTK
# smoke test that runs a small program under Xvfb.
zelv_test_suite(test_ui ${CMAKE_CURRENT_LIST_DIR} zelvui zelvrccore)
# The program's resource ids, for the script compiled in.
zelv_publish(test_ui PRIVATE desktop/resource.h)
zelv_add_resources(test_ui ${PROJECT_SOURCE_DIR}/desktop/Zelvane.rc)

add_executable(zelvui_smoke ${CMAKE_CURRENT_LIST_DIR}/smoke/smokemain.cpp)
zelv_warnings(zelvui_smoke)
target_link_libraries(zelvui_smoke PRIVATE zelvui ${ZELV_FLTK_LIBRARY})
target_include_directories(zelvui_smoke SYSTEM PRIVATE ${ZELV_FLTK_INCLUDE})
zelv_add_resources(zelvui_smoke ${PROJECT_SOURCE_DIR}/desktop/Zelvane.rc)
zelv_publish(zelvui_smoke PRIVATE desktop/resource.h)

add_dependencies(test_ui zelvui_smoke)
target_compile_definitions(test_ui PRIVATE
  ZELV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ZELV_UI_SMOKE="$<TARGET_FILE:zelvui_smoke>"
  ZELV_RC_TOOL="$<TARGET_FILE:zelvrc>"
  ZELV_CXX="${CMAKE_CXX_COMPILER}")

# The smoke tests start an X server: they hold the xserver lock (the suite's
# tests are listed when ctest runs, so the property is set from a file ctest
# reads after that listing).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test_ui_xserver.cmake
  "set_tests_properties(FltkSmoke.OpensDialogsFromTheResourceScriptAndTakesScreenshots\n"
  "  FltkSmoke.StartsOnAServerThatEndsWithItsLastClient PROPERTIES RESOURCE_LOCK xserver)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/test_ui_xserver.cmake)

# test_uicontract: the window layer's contract, the same cases against the
# headless backend and the FLTK one on a virtual X server of its own (so every
# case holds the xserver lock).
add_executable(test_uicontract ${CMAKE_CURRENT_LIST_DIR}/contract/contract_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contract/person.cpp)
zelv_test_flags(test_uicontract)
find_package(X11 REQUIRED)
if(NOT X11_XTest_FOUND)
  message(FATAL_ERROR "XTEST not found: install libxtst-dev (scripts/setup.sh)")
endif()
target_include_directories(test_uicontract SYSTEM PRIVATE ${ZELV_FLTK_INCLUDE} ${X11_INCLUDE_DIR})
target_link_libraries(test_uicontract PRIVATE zelvui ${ZELV_FLTK_LIBRARY} ${X11_LIBRARIES} ${X11_XTest_LIB}
  GTest::gtest GTest::gtest_main)
target_include_directories(test_uicontract PRIVATE ${PROJECT_SOURCE_DIR})
zelv_add_resources(test_uicontract ${PROJECT_SOURCE_DIR}/desktop/Zelvane.rc)
gtest_discover_tests(test_uicontract DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS test_uicontract TIMEOUT 120 RESOURCE_LOCK xserver)
