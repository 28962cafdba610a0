# Holds every source folder to the folders it may include, and keeps Qt out
# of the core library. Run with -DROOT=<source tree>; fails with the file and
# the include that reach too far.
#
#   core                 core (core/math, its exp and ln, is part of it)
#   figures, io, view    core
#   app                  core, figures, io, view
#   cli                  anything but ui
#   ui                   anything but cli
#   python (python/)     anything but ui and cli
#
# A folder includes its own files too; python/, outside src/, names its own
# headers without a folder.
cmake_minimum_required(VERSION 3.25)

set(allowed_core core)
set(allowed_figures core figures)
set(allowed_io core io)
set(allowed_view core view)
set(allowed_app core figures io view app)
set(allowed_cli core figures io view app cli)
set(allowed_ui core figures io view app ui)
set(allowed_python core figures io view app "")
set(qt_free_folders core figures io view app)

set(failures "")

# Checks the sources of `folder` against allowed_<folder>.
function(check_folder folder sources)
  set(found ${failures})
  foreach(source ${sources})
    file(RELATIVE_PATH name ${ROOT} ${source})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      string(REGEX MATCH "^[^/]+/" target_folder "${target}")
      string(REGEX REPLACE "/$" "" target_folder "${target_folder}")
      if(NOT target_folder IN_LIST allowed_${folder})
        list(APPEND found "${name} may not include \"${target}\"")
      endif()
    endforeach()
    if(folder IN_LIST qt_free_folders)
      file(STRINGS ${source} qt REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|qt)")
      if(qt)
        list(APPEND found "${name} includes Qt: ${qt}")
      endif()
    endif()
  endforeach()
  set(failures ${found} PARENT_SCOPE)
endfunction()

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT}/src ${ROOT}/src/*)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${ROOT}/src/${folder})
    continue()
  endif()
  if(NOT DEFINED allowed_${folder})
    list(APPEND failures "src/${folder}: a folder without a rule in tests/check_includes.cmake")
    continue()
  endif()
  file(GLOB_RECURSE sources ${ROOT}/src/${folder}/*.h ${ROOT}/src/${folder}/*.cpp)
  check_folder(${folder} "${sources}")
endforeach()
file(GLOB python_sources ${ROOT}/python/*.h ${ROOT}/python/*.cpp)
check_folder(python "${python_sources}")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes that reach where they may not:\n  ${text}")
endif()
message(STATUS "every folder includes only what it may")
