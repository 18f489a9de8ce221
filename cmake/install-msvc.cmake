# What `cmake --install` of a build in the platform compiler's ABI puts where:
# what an application built with that compiler links and ships.
#
#   bin/                DIB.dll, bmpdecoder.dll
#   lib/                DIB.lib, the import library applications link
#   include/bmpkit/     Dibdll.h and the headers it includes; DibPalette.h; the host contract
#   share/doc/bmpkit    the documents for callers and hosts
install(TARGETS DIB RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(TARGETS bmpdecoder LIBRARY DESTINATION bin RUNTIME DESTINATION bin)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_abi_platform win64_abi_platform.h)
else()
  set(_abi_platform win32_abi_platform.h)
endif()
set(_headers Dibdll.h DibTypes.h DibCxxAbi.h msvc_DibCxx.h gnu_DibCxx.h DibPalette.h win32_DibTypes.h
             DibGdiCalls.h DibRowKernels.h)
list(TRANSFORM _headers PREPEND ${PROJECT_SOURCE_DIR}/DIB/include/)
install(FILES ${_headers} ${PROJECT_SOURCE_DIR}/bmpdecoder/host_abi.h ${PROJECT_SOURCE_DIR}/bmpdecoder/abi_platform.h
              ${PROJECT_SOURCE_DIR}/bmpdecoder/${_abi_platform}
        DESTINATION include/bmpkit)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/docs/host.md
              ${PROJECT_SOURCE_DIR}/docs/decoder.md ${PROJECT_SOURCE_DIR}/docs/platform-abi.md
        DESTINATION share/doc/bmpkit)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/WHICH-DIB.txt ${PROJECT_SOURCE_DIR}/packaging/LOADING-THE-PLUGIN.txt
        DESTINATION .)
