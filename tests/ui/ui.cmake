# test_ui: the window layer driven through the headless backend, with the
# program's resource script compiled in; the resource compiler; and an FLTK
# smoke test that runs a small program under Xvfb.
zelv_test_suite(test_ui ${CMAKE_CURRENT_LIST_DIR} zelvui zelvrccore)
zelv_add_resources(test_ui ${PROJECT_SOURCE_DIR}/desktop/Zelvane.rc)

add_executable(zelvui_smoke ${CMAKE_CURRENT_LIST_DIR}/smoke/smokemain.cpp)
zelv_warnings(zelvui_smoke)
target_link_libraries(zelvui_smoke PRIVATE zelvui ${ZELV_FLTK_LIBRARY})
target_include_directories(zelvui_smoke SYSTEM PRIVATE ${ZELV_FLTK_INCLUDE})
zelv_add_resources(zelvui_smoke ${PROJECT_SOURCE_DIR}/desktop/Zelvane.rc)

add_dependencies(test_ui zelvui_smoke)
target_compile_definitions(test_ui PRIVATE
  ZELV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ZELV_UI_SMOKE="$<TARGET_FILE:zelvui_smoke>"
  ZELV_RC_TOOL="$<TARGET_FILE:zelvrc>")
