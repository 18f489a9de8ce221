# The platform compiler's C++ ABI for 64-bit Windows: clang x86_64-pc-windows-msvc.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(BMPK_MSVC_TRIPLE x86_64-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine64-run.sh)
