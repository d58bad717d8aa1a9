# SPDX-License-Identifier: MIT
# The outside client in the build tree: the library's header and the library
# alone, no device world chosen (the install stage of scripts/test.sh builds the
# same program against an installed tree).
add_executable(outsideclient ${CMAKE_CURRENT_SOURCE_DIR}/install/outsideclient.c)
zelv_warnings(outsideclient)
target_include_directories(outsideclient PRIVATE ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(outsideclient PRIVATE $<TARGET_LINKER_FILE:ZelvDll> Threads::Threads)
# Found at run time beside it; the default world's library must be there too.
set_target_properties(outsideclient PROPERTIES BUILD_RPATH "$ORIGIN" LINKER_LANGUAGE CXX)
add_dependencies(outsideclient ZelvDll zelvsim)
add_dependencies(test_library outsideclient)
add_test(NAME OutsideClient.HearsTheDefaultDeviceWorld COMMAND outsideclient)
set_tests_properties(OutsideClient.HearsTheDefaultDeviceWorld PROPERTIES LABELS test_library TIMEOUT 120)

# The set-up script as a user who is not root, with and without sudo.
add_test(NAME Setup.WithoutRootSaysWhatToRun COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/setup_test.sh
  ${PROJECT_SOURCE_DIR}/scripts/setup.sh)
set_tests_properties(Setup.WithoutRootSaysWhatToRun PROPERTIES LABELS test_install TIMEOUT 60)
