# Checks what DIB.dll imports and exports: -DOBJDUMP=... -DDLL=...
# -DRUNTIME=the MinGW runtime DLLs' names, |-separated
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
# Imports: system DLLs and the MinGW runtime shipped beside it, nothing else.
string(REPLACE "|" ";" runtime "${RUNTIME}")
set(allowed KERNEL32.dll USER32.dll GDI32.dll msvcrt.dll ${runtime})
string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
foreach(line IN LISTS names)
  string(REPLACE "DLL Name: " "" name "${line}")
  list(FIND allowed "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "have import ${name}, want only ${allowed}")
  endif()
endforeach()
# Exports: the class whole and the allocator.
foreach(sym _ZN4CDibC1Ev _ZN4CDibC1ERKS_ _ZN4CDibD1Ev _ZN4CDibaSERKS_ _ZTV4CDib _ZN4CDib12LoadFile2DibEPKc
            _ZN4CDib12SaveDib2FileEPKc _ZN4CDib8PaintDIBEP5HDC__P7tagRECTS3_P8CPalette _Z8DibAllocm _Z7DibFreePv
            _Z7DibSizePKv)
  string(FIND "${dump}" "${sym}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "have no export ${sym}")
  endif()
endforeach()
# Fault injection belongs to the test build (DIB_faults.dll) alone.
string(FIND "${dump}" "DibFault" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "have an export of fault injection, want none")
endif()
message(STATUS "imports: ${names}")
