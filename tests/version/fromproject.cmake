# SPDX-License-Identifier: MIT
# The version resources take the product's version from zelvversion.h: compiled
# with a header that says another version, both scripts give that one.
#   cmake -DZELVRC=<zelvrc> -DSOURCE=<source root> -DWORK=<folder> -P fromproject.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/zelvversion.h "#define ZELV_VERSION_NUMBERS 9,8,7,6\n#define ZELV_VERSION_TEXT \"9.8.7.6\"\n")
foreach(script library/ZelvDll.rc desktop/Zelvane.rc)
  get_filename_component(name ${script} NAME_WE)
  execute_process(COMMAND ${ZELVRC} ${SOURCE}/${script} -o ${WORK}/${name}.cpp -I ${WORK} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${script}: the resource compiler failed")
  endif()
  # The generated source holds the block as bytes: compare them as one hex text.
  file(READ ${WORK}/${name}.cpp generated)
  string(REGEX MATCHALL "0x[0-9A-Fa-f][0-9A-Fa-f]" bytes "${generated}")
  string(REPLACE "0x" "" bytes "${bytes}")
  string(REPLACE ";" "" bytes "${bytes}")
  string(TOUPPER "${bytes}" bytes)
  # FILEVERSION then PRODUCTVERSION, each as two little-endian 32-bit halves;
  # the strings as their length and bytes.
  foreach(expected "08000900060007000800090006000700" "0700392E382E372E36")
    string(FIND "${bytes}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${script}: its version resource does not give 9.8.7.6 from zelvversion.h")
    endif()
  endforeach()
endforeach()
