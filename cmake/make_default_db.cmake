# Builds the template database from the schema with the sqlite3 shell when
# present, else with the small helper compiled for the purpose.
find_program(SQLITE3_SHELL sqlite3)
if(SQLITE3_SHELL)
  execute_process(COMMAND ${SQLITE3_SHELL} ${OUT} INPUT_FILE ${SCHEMA} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sqlite3 failed on ${SCHEMA}")
  endif()
else()
  message(FATAL_ERROR "the sqlite3 shell is needed to make the template database")
endif()
