# The programs a seat gets are stripped: their symbols go into a file beside them for crash
# analysis (NAME.debug, found through the exe's .gnu_debuglink, e.g.
# `x86_64-w64-mingw32-addr2line -f -e Kickoff64.debug 0x140001710`, or gdb with the exe), and the
# exe in the build's bin folder, the one the tests run and the release takes, has none.
#
#   kickoff_release_image(<target>)

function(kickoff_release_image target)
  set(image $<TARGET_FILE:${target}>)
  set(symbols $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${image} ${symbols}
    COMMAND ${CMAKE_STRIP} --strip-all ${image}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${symbols} ${image}
    COMMENT "Stripping ${target}, its symbols into $<TARGET_FILE_BASE_NAME:${target}>.debug"
    VERBATIM)
endfunction()
