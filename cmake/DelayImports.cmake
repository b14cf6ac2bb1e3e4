# Delay-import libraries: with one of them in place of the toolchain's import library, a
# program's import table no longer names the DLL; the DLL is loaded by the first call of one of
# its functions (through the C runtime's __delayLoadHelper2, with the hooks of
# launcher/base/Libraries.cpp). GNU ld has no /DELAYLOAD: dlltool writes such a library from a
# list of the DLL's functions, here every function the toolchain's import library names.
#
#   kickoff_delay_imports(user32 gdiplus ...)
# makes an imported library kickoff_delayed::<name> for each, built at configure time into
# ${CMAKE_BINARY_DIR}/delay-imports; kickoff_delay_library makes one from a def file of its own.

# kickoff_delay_library(<target> <dll> <def file>): the delay-import library of the functions
# the def file lists, as an imported library <target>.
function(kickoff_delay_library target dll def)
  get_filename_component(name ${def} NAME_WE)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delay-imports)
  set(library ${CMAKE_BINARY_DIR}/delay-imports/lib${name}_delayed.a)
  if(NOT EXISTS ${library} OR ${def} IS_NEWER_THAN ${library})
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${dll} --output-delaylib ${library}
                    RESULT_VARIABLE failed ERROR_VARIABLE errors)
    if(failed)
      file(REMOVE ${library})
      message(FATAL_ERROR "${CMAKE_DLLTOOL} made no delay-import library for ${dll}: ${errors}")
    endif()
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${library})
endfunction()

function(kickoff_delay_imports)
  set(folder ${CMAKE_BINARY_DIR}/delay-imports)
  file(MAKE_DIRECTORY ${folder})
  foreach(name ${ARGN})
    if(TARGET kickoff_delayed::${name})
      continue()
    endif()
    find_library(KICKOFF_IMPORT_LIBRARY_${name} ${name} REQUIRED NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
    set(import ${KICKOFF_IMPORT_LIBRARY_${name}})
    set(def ${folder}/${name}.def)
    if(NOT EXISTS ${def} OR ${import} IS_NEWER_THAN ${def})
      execute_process(COMMAND ${CMAKE_NM} --defined-only ${import} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${CMAKE_NM} cannot list ${import}")
      endif()
      # Each function of an import library has its import slot "__imp_<name>".
      string(REGEX MATCHALL "[ \t]I __imp_[A-Za-z0-9_@?$]+" slots "${symbols}")
      set(exports "")
      foreach(slot ${slots})
        string(REGEX REPLACE "^[ \t]I __imp_" "" function "${slot}")
        list(APPEND exports ${function})
      endforeach()
      list(REMOVE_DUPLICATES exports)
      list(LENGTH exports count)
      if(count EQUAL 0)
        message(FATAL_ERROR "${import} names no function; ${CMAKE_NM}'s output has changed")
      endif()
      list(JOIN exports "\n" lines)
      file(WRITE ${def} "LIBRARY ${name}.dll\nEXPORTS\n${lines}\n")
    endif()
    kickoff_delay_library(kickoff_delayed::${name} ${name}.dll ${def})
  endforeach()
endfunction()
