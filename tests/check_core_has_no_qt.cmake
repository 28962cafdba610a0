# Fails when a source of the core library includes a Qt header.
file(GLOB_RECURSE sources
  ${ROOT}/src/core/* ${ROOT}/src/figures/* ${ROOT}/src/io/* ${ROOT}/src/view/projection.*)
foreach(source ${sources})
  file(STRINGS ${source} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|qt)")
  if(hits)
    message(FATAL_ERROR "${source} includes Qt: ${hits}")
  endif()
endforeach()
message(STATUS "core sources are free of Qt")
