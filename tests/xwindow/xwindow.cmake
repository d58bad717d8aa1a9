# SPDX-License-Identifier: MIT
# test_xwindow: the built desktop program in a real window on a virtual X
# server, driven from outside. Tests that start an X server hold the xserver
# lock, so that two never start at once.
add_executable(test_xwindow ${CMAKE_CURRENT_LIST_DIR}/realwindow_test.cpp ${CMAKE_CURRENT_LIST_DIR}/closing_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/keyboard_test.cpp ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/sessionend_test.cpp)
# The program writing into a reader that ends early.
target_sources(test_xwindow PRIVATE ${CMAKE_CURRENT_LIST_DIR}/brokenpipe_test.cpp)
# The test's own connection to the display, which survives a window that goes.
target_sources(test_xwindow PRIVATE ${CMAKE_CURRENT_LIST_DIR}/xconnection_test.cpp)
zelv_test_flags(test_xwindow)
find_package(X11 REQUIRED)
target_include_directories(test_xwindow SYSTEM PRIVATE ${X11_INCLUDE_DIR})
target_include_directories(test_xwindow PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(test_xwindow PRIVATE ${X11_LIBRARIES} GTest::gtest GTest::gtest_main)
target_compile_definitions(test_xwindow PRIVATE ZELVANE_PROGRAM="$<TARGET_FILE:Zelvane>")
add_dependencies(test_xwindow Zelvane)
gtest_discover_tests(test_xwindow DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS test_xwindow TIMEOUT 300 RESOURCE_LOCK xserver)

# test_xsimpage: the program's main window in the suite's own process on the
# FLTK backend (a virtual X server of its own), against the library and the
# simulated modem: what its pages draw.
add_executable(test_xsimpage ${CMAKE_CURRENT_LIST_DIR}/simpagewindow_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/zelvane/zelvanefixture.cpp)
zelv_test_flags(test_xsimpage)
target_include_directories(test_xsimpage SYSTEM PRIVATE ${ZELV_FLTK_INCLUDE})
target_link_libraries(test_xsimpage PRIVATE zelvaneparts zelvsim ${ZELV_FLTK_LIBRARY} zelvtestsupport GTest::gtest
  GTest::gtest_main)
zelv_add_resources(test_xsimpage ${PROJECT_SOURCE_DIR}/desktop/Zelvane.rc)
gtest_discover_tests(test_xsimpage DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS test_xwindow TIMEOUT 300 RESOURCE_LOCK xserver)

# test_xboxes: the main window in the suite's own process on the FLTK backend,
# with no window manager and under openbox: boxes over boxes, texts with '@' and
# the box of a start the library does not send.
add_executable(test_xboxes ${CMAKE_CURRENT_LIST_DIR}/boxeswindow_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/zelvane/zelvanefixture.cpp)
zelv_test_flags(test_xboxes)
target_include_directories(test_xboxes SYSTEM PRIVATE ${ZELV_FLTK_INCLUDE} ${X11_INCLUDE_DIR})
target_link_libraries(test_xboxes PRIVATE zelvaneparts zelvsim ${ZELV_FLTK_LIBRARY} ${X11_LIBRARIES} zelvtestsupport
  GTest::gtest GTest::gtest_main)
zelv_add_resources(test_xboxes ${PROJECT_SOURCE_DIR}/desktop/Zelvane.rc)
gtest_discover_tests(test_xboxes DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS test_xwindow TIMEOUT 300 RESOURCE_LOCK xserver)
