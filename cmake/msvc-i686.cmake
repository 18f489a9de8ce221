# The platform compiler's C++ ABI for 32-bit Windows: clang i686-pc-windows-msvc.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(BMPK_MSVC_TRIPLE i686-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
