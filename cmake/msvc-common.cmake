# What both toolchains of the platform compiler's C++ ABI share: clang with a
# *-pc-windows-msvc target, lld-link, and no SDK. The project supplies the few
# runtime pieces such a module needs (runtime/msvc/): import libraries made
# from its own .def files, the module entries and the C++ runtime support.
# The including file sets CMAKE_SYSTEM_PROCESSOR and BMPK_MSVC_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
set(BMPK_CXX_ABI msvc CACHE INTERNAL "The C++ ABI of the modules: gnu or msvc")
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${BMPK_MSVC_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${BMPK_MSVC_TRIPLE})
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_MT "")
# Nothing to link a test program against before the project has built its runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Headers: the C and Windows headers of the MinGW-w64 packages compile in this
# mode when they believe the compiler is GCC 12; the header-only parts of
# libstdc++ (cstdint, cstring, new, limits, vector, string, atomic) serve the
# sources. The system's own include search is off: there is no SDK to find.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
  set(_mingw i686-w64-mingw32)
  set(_arch_define -D_X86_=1)
else()
  set(_mingw x86_64-w64-mingw32)
  # GCC names its 128-bit integer to libstdc++; clang does not in this mode.
  set(_arch_define "-D_AMD64_=1 -D__GLIBCXX_TYPE_INT_N_0=__int128 -D__GLIBCXX_BITSIZE_INT_N_0=128")
endif()
file(GLOB _gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${_mingw}/*-posix)
list(GET _gcc_dirs 0 _gcc_dir)
set(_cxx ${_gcc_dir}/include/c++)
set(_flags "-fms-extensions -fgnuc-version=12 ${_arch_define} -nostdlibinc")
string(APPEND _flags " -isystem ${_cxx} -isystem ${_cxx}/${_mingw} -isystem /usr/${_mingw}/include")
# libstdc++'s atomics ask the compiler for lock-free sizes that this mode does not predefine.
foreach(_n CHAR CHAR16_T CHAR32_T WCHAR_T SHORT INT LONG LLONG POINTER BOOL)
  string(APPEND _flags " -D__GCC_ATOMIC_${_n}_LOCK_FREE=2")
endforeach()
# No thread-safe local statics: their guards need the runtime's TLS scheme,
# and none of the modules' local statics is reached before attach is done.
string(APPEND _flags " -fno-threadsafe-statics")
# basic_string is instantiated here, not taken from a libstdc++ binary.
string(APPEND _flags " -D_GLIBCXX_ASSERTIONS")
set(CMAKE_C_FLAGS_INIT "${_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_flags}")
# No default libraries: each module names its runtime (runtime/msvc).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/errorlimit:0 -Wno-unused-command-line-argument")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/errorlimit:0 -Wno-unused-command-line-argument")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/errorlimit:0 -Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Nor the SDK's usual list of system libraries: the import libraries are ours.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "Libraries every C program links" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "Libraries every C++ program links" FORCE)
