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
  ZELV_RC_TOOL="$<TARGET_FILE:zelvrc>")

# The smoke test starts an X server: it holds the xserver lock (the suite's
# tests are listed when ctest runs, so the property is set from a file ctest
# reads after that listing).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test_ui_xserver.cmake
  "set_tests_properties(FltkSmoke.OpensDialogsFromTheResourceScriptAndTakesScreenshots PROPERTIES RESOURCE_LOCK xserver)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/test_ui_xserver.cmake)
