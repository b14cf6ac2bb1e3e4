# Writes the version of the programs, taken from the repository, into a header for their
# version resources and KickoffCheck --version, and into a text file for the release package.
# Run at every build (cmake -P), it rewrites the files only when the version changed, so that
# nothing is rebuilt for nothing.
#   cmake -DSOURCE=<repository> -DOUT=<folder> -P Version.cmake
#
# The version is 1.0.<commits>-g<commit> (git describe's abbreviation), with "-dirty" when the
# working tree has changes; 0.0.0-unknown outside a git checkout.
set(major 1)
set(minor 0)
set(count 0)
set(text "0.0.0-unknown")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-list --count HEAD
                  OUTPUT_VARIABLE commits RESULT_VARIABLE counted OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT} -C ${SOURCE} describe --always --dirty --abbrev=7
                  OUTPUT_VARIABLE described RESULT_VARIABLE describedOk OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(counted EQUAL 0 AND describedOk EQUAL 0 AND commits MATCHES "^[0-9]+$")
    set(count ${commits})
    # A version resource holds 16 bits a number.
    if(count GREATER 65535)
      set(count 65535)
    endif()
    set(text "${major}.${minor}.${commits}-g${described}")
  endif()
endif()
if(text STREQUAL "0.0.0-unknown")
  set(major 0)
endif()

set(header "// Written by cmake/Version.cmake at build time: do not edit.
#pragma once
#define KICKOFF_VERSION_TEXT \"${text}\"
#define KICKOFF_VERSION_WIDE L\"${text}\"
#define KICKOFF_VERSION_NUMBERS ${major},${minor},${count},0
")
file(MAKE_DIRECTORY ${OUT})
set(old "")
if(EXISTS ${OUT}/KickoffVersion.h)
  file(READ ${OUT}/KickoffVersion.h old)
endif()
if(NOT old STREQUAL header)
  file(WRITE ${OUT}/KickoffVersion.h "${header}")
  file(WRITE ${OUT}/version.txt "${text}\n")
endif()
