# Installs the build BUILD into the empty prefix PREFIX and checks the layout:
# both programs, the help files, the examples, the desktop entry and its icon;
# then runs PROBE from the installed bin folder to show that the installed
# program finds its help files there.
foreach(var BUILD PREFIX PROBE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_install.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected
  bin/orvanta
  bin/orvanta-run
  share/orvanta/help/HelpUK.hlp
  share/orvanta/help/HlpArtRu.hlp
  share/orvanta/help/HlpArtPl.hlp
  share/orvanta/examples/cloud.ato
  share/orvanta/examples/cloud.txt
  share/orvanta/examples/square.ato
  share/applications/orvanta.desktop
  share/icons/hicolor/scalable/apps/orvanta.svg)
foreach(file ${expected})
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(program bin/orvanta bin/orvanta-run)
  file(READ "${PREFIX}/${program}" head LIMIT 4 HEX)
  if(NOT head STREQUAL "7f454c46")
    message(FATAL_ERROR "${program} is not a program")
  endif()
endforeach()

# The entry starts the installed program by name and passes no file: the
# window reads no command line.
file(STRINGS "${PREFIX}/share/applications/orvanta.desktop" entry)
foreach(line "Type=Application" "Exec=orvanta" "Icon=orvanta" "Name=Orvanta")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "orvanta.desktop lacks the line ${line}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/orvanta.desktop"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate:\n${output}")
  endif()
endif()

# The help lookup run from the installed bin folder finds the installed files,
# not those of the build tree.
get_filename_component(probe_name "${PROBE}" NAME)
file(COPY "${PROBE}" DESTINATION "${PREFIX}/bin")
execute_process(COMMAND "${PREFIX}/bin/${probe_name}" RESULT_VARIABLE result
                OUTPUT_VARIABLE found ERROR_VARIABLE errors)
file(REMOVE "${PREFIX}/bin/${probe_name}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed program does not find its help files:\n${found}${errors}")
endif()
string(STRIP "${found}" found)
string(REPLACE "\n" ";" found "${found}")
foreach(path ${found})
  file(REAL_PATH "${path}" real)
  file(REAL_PATH "${PREFIX}/share/orvanta/help" help_folder)
  string(FIND "${real}" "${help_folder}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "help file found outside the installed folder: ${path}")
  endif()
endforeach()
message(STATUS "installed layout and help lookup are as expected")
