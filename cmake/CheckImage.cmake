# Checks a built program image without running it (the x86 one cannot run on the build
# machines): the PE kind and machine, the subsystem, and that its import table names only the
# system DLLs allowed. A mingw runtime DLL among them would keep a program from starting on a
# seat; a library the launcher defers (launcher/base/Libraries.h) would be loaded at every start.
#   cmake -DOBJDUMP=... -DIMAGE=... -DFORMAT=pei-i386|pei-x86-64 [-DSUBSYSTEM=2|3]
#         [-DALLOWED=kernel32.dll,msvcrt.dll,...] -P CheckImage.cmake
# SUBSYSTEM defaults to 2 (GUI), ALLOWED to kernel32.dll and msvcrt.dll.
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED SUBSYSTEM)
  set(SUBSYSTEM 2)
endif()
if(NOT DEFINED ALLOWED)
  set(ALLOWED kernel32.dll msvcrt.dll)
endif()
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${IMAGE}: objdump cannot read it")
endif()
if(NOT headers MATCHES "file format ${FORMAT}")
  message(FATAL_ERROR "${IMAGE}: not a ${FORMAT} image")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+0000000${SUBSYSTEM}")
  message(FATAL_ERROR "${IMAGE}: not a program of subsystem ${SUBSYSTEM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
foreach(line ${imports})
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST ALLOWED)
    message(FATAL_ERROR "${IMAGE}: imports ${dll}; only ${ALLOWED} may be imported")
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR "${IMAGE}: no imports found; objdump's output has changed")
endif()
