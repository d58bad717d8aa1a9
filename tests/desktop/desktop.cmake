# SPDX-License-Identifier: MIT
# test_desktop: the files the program keeps (the profile file, data protection,
# the INI file) and product information, read from the suite's own version
# resource.
zelv_test_suite(test_desktop ${CMAKE_CURRENT_LIST_DIR} zelvdesktopsupport)
zelv_add_resources(test_desktop ${CMAKE_CURRENT_LIST_DIR}/testversion.rc)
