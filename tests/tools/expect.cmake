# Runs one dibtool command and checks its exit status and what it printed:
#   cmake -DTOOL=dibtool [-DEMULATOR=...] -DARGS=a|b|c -DCODE=n [-DOUT=regex] [-DERR=regex]
#         [-DALONE=dir] [-DSTDIN=file] [-DSTDOUT=file] -P expect.cmake
# ARGS are separated by '|'. OUT and ERR must match standard output and
# standard error. With ALONE the program runs from a copy in that folder,
# beside the libraries it links but without the decoder plug-in. STDIN feeds
# standard input from a file; STDOUT keeps standard output in a file, and
# then standard error must hold no picture (no "BM" or PNG signature).
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" args "${ARGS}")
set(tool "${TOOL}")
if(ALONE)
  file(REMOVE_RECURSE "${ALONE}")
  file(MAKE_DIRECTORY "${ALONE}")
  get_filename_component(bin "${TOOL}" DIRECTORY)
  file(GLOB dlls "${bin}/*.dll")
  list(FILTER dlls EXCLUDE REGEX "bmpdecoder")
  file(COPY "${TOOL}" ${dlls} DESTINATION "${ALONE}")
  get_filename_component(name "${TOOL}" NAME)
  set(tool "${ALONE}/${name}")
endif()
set(redirect)
if(STDIN)
  list(APPEND redirect INPUT_FILE "${STDIN}")
  set(ENV{WINE_RUN_STDIN} 1)
endif()
if(STDOUT)
  list(APPEND redirect OUTPUT_FILE "${STDOUT}")
  execute_process(COMMAND ${EMULATOR} "${tool}" ${args} ${redirect} RESULT_VARIABLE rc ERROR_VARIABLE err)
  set(out "")
  if(err MATCHES "IHDR|IDAT|(^|\n)BM")
    message(FATAL_ERROR "picture bytes on standard error")
  endif()
else()
  execute_process(COMMAND ${EMULATOR} "${tool}" ${args} ${redirect}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
message(STATUS "exit ${rc}\n-- stdout:\n${out}-- stderr:\n${err}")
if(NOT rc STREQUAL "${CODE}")
  message(FATAL_ERROR "exit status ${rc}, want ${CODE}")
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
  message(FATAL_ERROR "standard output does not match: ${OUT}")
endif()
if(DEFINED ERR AND NOT err MATCHES "${ERR}")
  message(FATAL_ERROR "standard error does not match: ${ERR}")
endif()
