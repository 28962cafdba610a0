# The one version of Orvanta, CMake's project(VERSION), is the one that the
# Debian packages (debian/changelog), the Python package (setup.py, which
# pip asks) and the newest release of the AppStream metainfo say. VERSION is PROJECT_VERSION, SOURCE the checkout, PYTHON
# Debian's python3 with setuptools.
foreach(var VERSION SOURCE PYTHON)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_versions.cmake needs -D${var}=...")
  endif()
endforeach()

file(STRINGS "${SOURCE}/debian/changelog" top LIMIT_COUNT 1)
if(NOT top MATCHES "^orvanta \\(([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog does not start with an entry of orvanta:\n${top}")
endif()
set(debian "${CMAKE_MATCH_1}")
# A native package has no Debian revision; one of a later packaging would.
string(REGEX REPLACE "-[^-]*$" "" debian_upstream "${debian}")
if(NOT debian_upstream STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog says ${debian}, CMakeLists.txt says ${VERSION}")
endif()

file(READ "${SOURCE}/desktop/org.orvanta.Orvanta.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<releases>[ \n]*<release version=\"([^\"]+)\"")
  message(FATAL_ERROR "desktop/org.orvanta.Orvanta.metainfo.xml names no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the newest release of desktop/org.orvanta.Orvanta.metainfo.xml is "
                      "${CMAKE_MATCH_1}, CMakeLists.txt says ${VERSION}: add a <release> of ${VERSION}")
endif()

execute_process(COMMAND "${PYTHON}" setup.py --version WORKING_DIRECTORY "${SOURCE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE python ERROR_VARIABLE errors
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0 OR NOT python STREQUAL VERSION)
  message(FATAL_ERROR "setup.py --version says '${python}', CMakeLists.txt says ${VERSION}\n${errors}")
endif()
message(STATUS "debian/changelog, setup.py and the metainfo say ${VERSION}")
