# The window program PROGRAM on the command line: --help and --version answer
# on standard output with no display to be had; a command line it refuses
# ends with status 2 and a message on standard error before any window, so
# nothing is written into the configuration folder CONFIG.
foreach(var PROGRAM CONFIG VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_command_line.cmake needs -D${var}=...")
  endif()
endforeach()

# Runs PROGRAM with the arguments after `platform` (the Qt platform, "none"
# for no display at all, "empty" for empty DISPLAY and WAYLAND_DISPLAY) and
# checks status, output and errors.
function(expect platform status out err)
  if(platform STREQUAL "none")
    set(display --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
  elseif(platform STREQUAL "empty")
    set(display DISPLAY= WAYLAND_DISPLAY= --unset=QT_QPA_PLATFORM)
  else()
    set(display QT_QPA_PLATFORM=${platform})
  endif()
  file(REMOVE_RECURSE "${CONFIG}")
  file(MAKE_DIRECTORY "${CONFIG}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${display} XDG_CONFIG_HOME=${CONFIG} "${PROGRAM}" ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
  # The toolkit's own remarks (a missing runtime folder) are no message of the program.
  string(REGEX REPLACE "QStandardPaths: [^\n]*\n" "" errors "${errors}")
  # Qt 6.8 and later remark on a locale that is not UTF-8 (a clean
  # environment has none) and carry on in C.UTF-8.
  string(REGEX REPLACE "Detected locale [^\n]*\n(.*for more information[.]\n)?" "" errors "${errors}")
  if(NOT result STREQUAL "${status}" OR NOT output MATCHES "${out}" OR NOT errors MATCHES "${err}")
    message(FATAL_ERROR "orvanta ${ARGN}: status ${result} (expected ${status})\n"
                        "output:\n${output}\nerrors:\n${errors}")
  endif()
  file(GLOB written "${CONFIG}/*")
  if(written)
    message(FATAL_ERROR "orvanta ${ARGN} wrote into the configuration: ${written}")
  endif()
endfunction()

expect(none 0 "^Usage: orvanta \\[options\\] \\[FILE\\.ato\\]\n.*--version" "^$" --help)
expect(none 0 "^orvanta ${VERSION}\n$" "^$" --version)
expect(none 0 "^Usage: orvanta " "^$" --version x.ato --help)
expect(offscreen 2 "^$" "^orvanta: unknown option '--bogus'\n$" --bogus)
expect(offscreen 2 "^$" "^orvanta: one ensemble file only; 'b.ato' is extra\n$" a.ato b.ato)
# Refused before the toolkit is set up: no display is needed for that either.
expect(none 2 "^$" "^orvanta: unknown option '--bogus'\n$" --bogus)
expect(none 2 "^$" "^orvanta: one ensemble file only; 'b.ato' is extra\n$" -style Fusion a.ato b.ato)
expect(offscreen 2 "^$" "^orvanta: unknown option '--bogus'\n$" -platform offscreen --bogus)
# A toolkit option without its value is refused, not left to the toolkit's abort.
expect(none 2 "^$" "^orvanta: option '-platform' needs a value\n$" -platform)
# Without a display or a platform: one line that says what to do, status 3.
set(no_display "^orvanta: no display to show the window on: set DISPLAY [(]X11[)] or WAYLAND_DISPLAY, or start it with -platform offscreen\n$")
expect(none 3 "^$" "${no_display}")
expect(empty 3 "^$" "${no_display}" a.ato)

# An answer that cannot be written is no success.
foreach(option --help --version)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY XDG_CONFIG_HOME=${CONFIG} "${PROGRAM}" ${option}
    OUTPUT_FILE /dev/full RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 60)
  if(NOT result STREQUAL "1" OR NOT errors MATCHES "^orvanta: standard output: ")
    message(FATAL_ERROR "orvanta ${option} > /dev/full: status ${result}, errors:\n${errors}")
  endif()
endforeach()
message(STATUS "the command line of orvanta is answered as expected")
