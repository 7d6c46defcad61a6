# Pipes a script into kolvaet-sql on a fresh database and compares what it prints with the expected text;
# the errors must reach standard error as sentences with their line, column and SQLCODE, the exit status must
# say that a statement failed (also without -bail), and the key must appear nowhere.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${SHELL}" -key "s3cret-key" "${WORK}/shell.db"
                INPUT_FILE "${SCRIPT}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
                WORKING_DIRECTORY "${WORK}")
file(READ "${EXPECTED}" expected)
if(NOT out STREQUAL expected)
  file(WRITE "${WORK}/actual.txt" "${out}")
  message(FATAL_ERROR "output differs from ${EXPECTED}; see ${WORK}/actual.txt\n--- got:\n${out}\n--- stderr:\n${err}")
endif()
if(NOT err MATCHES "Error near line 4, column 1: syntax error near 'SELEKT' \\(SQLCODE -131\\)\n  SELEKT broken\n  \\^")
  message(FATAL_ERROR "no positioned error sentence on standard error: ${err}")
endif()
if(out MATCHES "s3cret" OR err MATCHES "s3cret")
  message(FATAL_ERROR "the key was echoed")
endif()
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "exit code ${rc} after a failed statement")
endif()
# The same database opens again with its key; -bail stops at the first error with a failing exit code.
execute_process(COMMAND "${SHELL}" -key "s3cret-key" -bail "${WORK}/shell.db" "SELEKT 1; SELECT 2 FROM dummy;"
                OUTPUT_VARIABLE out2 ERROR_VARIABLE err2 RESULT_VARIABLE rc2)
if(rc2 EQUAL 0 OR out2 MATCHES "2")
  message(FATAL_ERROR "-bail went on: rc=${rc2} out=${out2} err=${err2}")
endif()
execute_process(COMMAND "${SHELL}" -key "wrong-key" "${WORK}/shell.db" "SELECT 1 FROM dummy;"
                OUTPUT_VARIABLE out3 ERROR_VARIABLE err3 RESULT_VARIABLE rc3)
if(rc3 EQUAL 0)
  message(FATAL_ERROR "a wrong key opened the database: ${out3}")
endif()
