# Runs the generator of the exp and ln tables (-DGENERATOR=<program>) and
# fails when its output differs from the checked-in header (-DTABLES=<file>).
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE generated RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${result}")
endif()
file(READ ${TABLES} checked_in)
if(NOT generated STREQUAL checked_in)
  message(FATAL_ERROR "${TABLES} is not what make_tables.cpp writes: regenerate it")
endif()
message(STATUS "the tables are their generator's output")
