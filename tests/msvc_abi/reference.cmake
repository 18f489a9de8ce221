# Included by the MinGW builds: the application of tests/msvc_abi/dib_caller.cpp
# built by MinGW against this build's DIB.dll. Its run over the samples and
# the corpus is the reference that the platform-ABI build's run must match.
add_executable(dib_caller_reference ${CMAKE_CURRENT_LIST_DIR}/dib_caller.cpp)
target_link_libraries(dib_caller_reference PRIVATE DIB)
set(_reference_folders ${PROJECT_SOURCE_DIR}/samples)
if(BMPK_CORPUS_DIR)
  list(APPEND _reference_folders ${BMPK_CORPUS_DIR})
endif()
add_test(NAME dib_caller_reference_run
         COMMAND dib_caller_reference run ${CMAKE_BINARY_DIR}/caller-out ${_reference_folders}
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
