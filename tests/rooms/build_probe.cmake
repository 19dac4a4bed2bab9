# Builds one probe target of the build folder BUILD_DIR. With MISSING (a header), the
# build must fail because that header cannot be found from the probe's room; without
# it, the build must succeed.
cmake_minimum_required(VERSION 3.25)
# The compiler's messages in English, which the check below reads.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANGUAGE= ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT DEFINED MISSING OR MISSING STREQUAL "")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build, but failed:\n${out}")
  endif()
  return()
endif()
if(rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} built, but its include of ${MISSING} should have failed")
endif()
# GCC and Clang word a missing header differently.
string(FIND "${out}" "${MISSING}: No such file or directory" gcc_says)
string(FIND "${out}" "'${MISSING}' file not found" clang_says)
if(gcc_says EQUAL -1 AND clang_says EQUAL -1)
  message(FATAL_ERROR "${TARGET} failed, but not for want of ${MISSING}:\n${out}")
endif()
