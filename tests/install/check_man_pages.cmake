# Renders the manual page PAGES/NAME.1 of each program of PROGRAMS with
# man -l, which must give no warning, and checks that every option the
# program's --help names stands at the head of an item of its page.
foreach(var PAGES PROGRAMS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_man_pages.cmake needs -D${var}=...")
  endif()
endforeach()
find_program(MAN man)
if(NOT MAN)
  message(FATAL_ERROR "man is missing: install the Debian package man-db")
endif()

foreach(program ${PROGRAMS})
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND "${program}" --help RESULT_VARIABLE result OUTPUT_VARIABLE help)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name} --help failed")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env MANWIDTH=200 LC_ALL=C.UTF-8
            "${MAN}" --warnings -E ascii -l "${PAGES}/${name}.1"
    RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man -l ${name}.1 failed or warned:\n${warnings}")
  endif()
  # Bold and underline as the terminal would overstrike them.
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" page "${page}")
  if(NOT page MATCHES "\nNAME\n +${name} - ")
    message(FATAL_ERROR "${name}.1 has no NAME line for ${name}:\n${page}")
  endif()
  # The options of --help: long ones wherever named, short ones where an
  # option line begins with one ("  -n, --steps N").
  string(REGEX MATCHALL "--[a-z][a-z0-9-]*" options "${help}")
  string(REGEX MATCHALL "\n +-[a-zA-Z][ ,]" shorts "${help}")
  foreach(short ${shorts})
    string(REGEX REPLACE "[\n ,]" "" short "${short}")
    list(APPEND options "${short}")
  endforeach()
  list(REMOVE_DUPLICATES options)
  list(LENGTH options count)
  if(count LESS 2)
    message(FATAL_ERROR "${name} --help names no options:\n${help}")
  endif()
  foreach(option ${options})
    if(NOT page MATCHES "\n +(-[a-zA-Z], )?${option}[ ,=\n]")
      message(FATAL_ERROR "${name}.1 has no item for ${option}:\n${page}")
    endif()
  endforeach()
  message(STATUS "${name}.1: ${count} options, each with its item")
endforeach()
