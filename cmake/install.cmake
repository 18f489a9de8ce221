# What `cmake --install` puts where, the CMake package and the pkg-config
# file that describe it, and the packages CPack makes of it.
#
#   include/bmpkit/        Dibdll.h and the headers it includes; the plug-in's host contract
#   lib/<multiarch>/       libDIB.so, libdibtrace.so (Linux); DIB.lib (Windows)
#   lib/<multiarch>/bmpkit bmpdecoder.so and dibtool beside it (Linux)
#   bin/                   dibtool (Linux: a link); DIB.dll, bmpdecoder.dll and the MinGW runtime DLLs (Windows)
#   lib/.../cmake/bmpkit   find_package(bmpkit CONFIG)
#   lib/.../pkgconfig      bmpkit-dib.pc (Linux)
#   share/doc/bmpkit       README.md and the documents for callers and hosts (and dibtool.md)
#   share/man/man1         dibtool.1 (Linux)
#   share/bash-completion  completions/dibtool (Linux)
include(CMakePackageConfigHelpers)

set(BMPK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/bmpkit)
set(BMPK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/bmpkit)
if(WIN32)
  # Windows finds a program's DLLs beside it, and a host loads the plug-in by path.
  set(BMPK_INSTALL_PLUGINDIR ${CMAKE_INSTALL_BINDIR})
else()
  set(BMPK_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/bmpkit)
  # An installed tree works wherever it lies: the tool finds the library, the
  # library its trace library, by their place relative to each other.
  file(RELATIVE_PATH _lib_from_plugindir /${BMPK_INSTALL_PLUGINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(DIB PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(TARGET dibtool)
    set_target_properties(dibtool PROPERTIES INSTALL_RPATH "$ORIGIN/${_lib_from_plugindir}")
  endif()
endif()

# Public headers: what the shipped library exports, for this platform. The
# fault-injection switches (DibFaults.h) belong to a test build only.
set(_dib_headers Dibdll.h DibTypes.h DibCxxAbi.h gnu_DibCxx.h DibGdiCalls.h DibRowKernels.h)
if(WIN32)
  # The same headers serve callers of the platform compiler's ABI.
  list(APPEND _dib_headers win32_DibTypes.h msvc_DibCxx.h DibPalette.h)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_abi_platform win64_abi_platform.h)
  else()
    set(_abi_platform win32_abi_platform.h)
  endif()
else()
  list(APPEND _dib_headers posix_DibTypes.h posix_DibGdi.h posix_DibTrace.h)
  set(_abi_platform posix_abi_platform.h)
endif()
list(TRANSFORM _dib_headers PREPEND ${PROJECT_SOURCE_DIR}/DIB/include/)
install(FILES ${_dib_headers}
              ${PROJECT_SOURCE_DIR}/bmpdecoder/host_abi.h
              ${PROJECT_SOURCE_DIR}/bmpdecoder/abi_platform.h
              ${PROJECT_SOURCE_DIR}/bmpdecoder/${_abi_platform}
        DESTINATION ${BMPK_INSTALL_INCLUDEDIR})

set_target_properties(bmpdecoder_abi PROPERTIES EXPORT_NAME decoder_abi)
set(_exported DIB bmpdecoder_abi)
if(NOT WIN32)
  list(APPEND _exported dibtrace)
endif()
install(TARGETS ${_exported} EXPORT bmpkitTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${BMPK_INSTALL_INCLUDEDIR})
# The plug-in is a module: its own rule puts it in the plug-in folder.
install(TARGETS bmpdecoder EXPORT bmpkitTargets LIBRARY DESTINATION ${BMPK_INSTALL_PLUGINDIR})
install(EXPORT bmpkitTargets NAMESPACE bmpkit:: DESTINATION ${BMPK_INSTALL_CMAKEDIR})

# The command-line tool loads the plug-in from its own folder (the link
# resolved). On Linux it lives beside the plug-in, as a program of the
# package's own, with a link in bin/; on Windows both sit in bin/.
if(TARGET dibtool AND WIN32)
  install(TARGETS dibtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
elseif(TARGET dibtool)
  install(TARGETS dibtool RUNTIME DESTINATION ${BMPK_INSTALL_PLUGINDIR})
  file(RELATIVE_PATH _tool_from_bin /${CMAKE_INSTALL_BINDIR} /${BMPK_INSTALL_PLUGINDIR}/dibtool)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/install-links)
  file(CREATE_LINK ${_tool_from_bin} ${CMAKE_CURRENT_BINARY_DIR}/install-links/dibtool SYMBOLIC)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install-links/dibtool DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# dibtool's man page and bash completion, made from its command table
# (tools/dibtool/CMakeLists.txt), where a man page and bash are at home.
if(TARGET dibtool_docs)
  install(FILES ${BMPK_DIBTOOL_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${BMPK_DIBTOOL_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME dibtool)
endif()

# DIB.dll needs the shared MinGW runtime beside it (see the top CMakeLists.txt).
if(WIN32)
  install(FILES ${_rt_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripping install (the packages) strips these too: the toolchain's
  # copies carry their debugging information (libstdc++ alone 20 MB).
  foreach(_name ${BMPK_RUNTIME_DLL_NAMES})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_name}\")
    endif()")
  endforeach()
endif()

set(BMPK_PLUGIN_FILE_NAME bmpdecoder${CMAKE_SHARED_MODULE_SUFFIX})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/bmpkitConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/bmpkitConfig.cmake
  INSTALL_DESTINATION ${BMPK_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_BINDIR BMPK_INSTALL_PLUGINDIR)
# A 32-bit tree serves 32-bit callers only, and so on: the version file
# checks the pointer size too.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/bmpkitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bmpkitConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/bmpkitConfigVersion.cmake
        DESTINATION ${BMPK_INSTALL_CMAKEDIR})

if(NOT WIN32)
  # Relative to its own folder, so that the same file serves /usr, /usr/local
  # and any staging folder.
  file(RELATIVE_PATH BMPK_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" BMPK_PC_PREFIX "${BMPK_PC_PREFIX}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/bmpkit-dib.pc.in ${CMAKE_CURRENT_BINARY_DIR}/bmpkit-dib.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bmpkit-dib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/docs/host.md
              ${PROJECT_SOURCE_DIR}/docs/decoder.md ${PROJECT_SOURCE_DIR}/docs/dibtool.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(WIN32)
  # In the archive's top folder, where whoever unpacks it sees it first.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/LOADING-THE-PLUGIN.txt DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/LOADING-THE-PLUGIN.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# ---- Packages ------------------------------------------------------------------
set(CPACK_PACKAGE_NAME bmpkit)
set(CPACK_PACKAGE_VENDOR "bmpkit")
set(CPACK_PACKAGE_CONTACT "bmpkit maintainers <bmpkit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Device-independent bitmaps and .bmp files: the CDib library, a BMP decoder plug-in, dibtool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The zip's top folder holds the build in the platform compiler's ABI, the
  # one applications link; this MinGW build, with dibtool, goes to mingw/.
  set(BMPK_MSVC_BUILD ${PROJECT_SOURCE_DIR}/build/${CPACK_SYSTEM_NAME}-msvc CACHE PATH
      "The build in the platform compiler's ABI that the zip carries at its top")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${BMPK_MSVC_BUILD};bmpkit;ALL;/" "${CMAKE_BINARY_DIR};bmpkit;ALL;/mingw")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # Dependencies from the libraries' own needs; libdibtrace.so is ours, in the package.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
  # shlibs and the ldconfig trigger for the two libraries.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()
include(CPack)
