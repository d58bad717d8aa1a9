# SPDX-License-Identifier: MIT
# Include folders per target. Include lines name headers from the source root
# ("platform/sync/sync.h"), but no target gets the whole root: each publishes
# only its own folders, staged as symbolic links below
# <build>/include/<target>/ (the same root-relative paths), so a target sees
# its own headers and those of what it links, and an include across a layer's
# wall does not compile. scripts/checkincludes.sh checks the walls themselves.
#
# zelv_publish(<target> PUBLIC|PRIVATE|INTERFACE <path>...): stages the folders
# or files (relative to the source root) and adds the stage to the target's
# include folders with that scope (PRIVATE ones get a stage of their own).
function(zelv_publish target scope)
  set(stage ${CMAKE_BINARY_DIR}/include/${target})
  if(scope STREQUAL "PRIVATE")
    set(stage ${stage}.private)
  endif()
  foreach(path ${ARGN})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "zelv_publish(${target}): no ${path} in the source tree")
    endif()
    get_filename_component(parent ${stage}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${stage}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${stage})
endfunction()
