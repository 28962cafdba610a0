# Installs the build BUILD into the empty prefix PREFIX and checks the layout:
# both programs, the help files, the examples, the desktop entry and its icon,
# the type of the ensemble files, the AppStream metainfo and, when the build
# makes them (MAN_PAGES), the manual pages; validates the entry and the metainfo,
# builds the prefix's MIME database and asks MIME_PROBE what it makes of a
# file x.ato there; then runs PROBE from the installed bin folder to show
# that the installed program finds its help files there.
foreach(var BUILD PREFIX PROBE MIME_PROBE)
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
  share/orvanta/examples/sweep_energy.py
  share/applications/orvanta.desktop
  share/icons/hicolor/scalable/apps/orvanta.svg
  share/mime/packages/orvanta.xml
  share/metainfo/org.orvanta.Orvanta.metainfo.xml)
if(MAN_PAGES)
  list(APPEND expected share/man/man1/orvanta.1 share/man/man1/orvanta-run.1)
endif()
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

# The entry starts the installed program by name with the one file that the
# file manager hands over, and offers it for the ensemble files.
file(READ "${PREFIX}/share/applications/orvanta.desktop" entry)
foreach(line "Type=Application" "Exec=orvanta %f" "Icon=orvanta" "Name=Orvanta"
             "MimeType=application/x-orvanta-ensemble;")
  string(FIND "\n${entry}" "\n${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "orvanta.desktop lacks the line ${line}")
  endif()
endforeach()

# Runs a checking tool, which must be there, succeed and say nothing on
# standard error.
function(check tool package)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} is missing: install the Debian package ${package}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_DIRS=${PREFIX}/share"
                          "${found_${tool}}" ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    string(JOIN " " command ${tool} ${ARGN})
    message(FATAL_ERROR "${command}:\n${output}${errors}")
  endif()
endfunction()
check(desktop-file-validate desktop-file-utils "${PREFIX}/share/applications/orvanta.desktop")
check(xmllint libxml2-utils --noout "${PREFIX}/share/mime/packages/orvanta.xml")
check(update-mime-database shared-mime-info "${PREFIX}/share/mime")
# Software centres read the AppStream metainfo; no network for the check.
check(appstreamcli appstream validate --no-net
      "${PREFIX}/share/metainfo/org.orvanta.Orvanta.metainfo.xml")

# The database built from the installed package maps x.ato to the type, and
# a program reading it (Qt, as file dialogs do) sees the comment and the icon.
file(STRINGS "${PREFIX}/share/mime/globs2" globs)
list(FIND globs "50:application/x-orvanta-ensemble:*.ato" at)
if(at LESS 0)
  message(FATAL_ERROR "the MIME database does not map *.ato:\n${globs}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_DIRS=${PREFIX}/share"
                        "XDG_DATA_HOME=${PREFIX}/share" "${MIME_PROBE}" x.ato
                RESULT_VARIABLE result OUTPUT_VARIABLE seen ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT seen STREQUAL "application/x-orvanta-ensemble\nOrvanta ensemble\norvanta\n")
  message(FATAL_ERROR "x.ato is not seen as an Orvanta ensemble:\n${seen}${errors}")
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
