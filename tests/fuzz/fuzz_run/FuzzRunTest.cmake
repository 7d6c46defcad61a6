# Runs cmake/KolvaEtFuzzRun.cmake over the probe (FuzzRunProbe.cpp) with a time-out of 1 second an input while
# fuzzing: an input that stalled once passes once it runs alone, an input slow alone fails, a crash fails, and so
# does an input that allocates more at once than the allocation limit (256 MB).
# cmake -DPROBE=<fuzz_run_probe> -DRUNNER=<KolvaEtFuzzRun.cmake> -DWORK=<folder> -P FuzzRunTest.cmake
function(timed_run case probe alone_timeout)
  set(folder "${WORK}/${case}")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}/corpus" "${folder}/found")
  file(WRITE "${folder}/corpus/seed" "x")
  file(WRITE "${folder}/stall" "")
  string(REPLACE "@" "${folder}/stall" probe "${probe}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "FUZZ_RUN_PROBE=${probe}" "${CMAKE_COMMAND}" "-DPROGRAM=${PROBE}"
                          -DSECONDS=4 -DTIMEOUT=1 -DALONE_TIMEOUT=${alone_timeout} -DRSS_LIMIT_MB=2048 -DMALLOC_LIMIT_MB=256
                          -DATTEMPTS=3
                          "-DFOUND=${folder}/found" "-DCORPUS=${folder}/corpus" -P "${RUNNER}"
                  WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(status "${status}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
  file(GLOB timeouts "${folder}/timeout-*")
  file(GLOB stalls "${folder}/stalled-*")
  list(LENGTH timeouts count)
  set(timeouts ${count} PARENT_SCOPE)
  list(LENGTH stalls count)
  set(stalls ${count} PARENT_SCOPE)
endfunction()

timed_run(stall "stall:@" 60)
if(NOT status EQUAL 0 OR NOT output MATCHES "the machine stalled, not a finding" OR NOT timeouts EQUAL 0 OR
   stalls LESS 1)
  message(FATAL_ERROR "a stall failed the run (status ${status}, ${timeouts} timeout-*, ${stalls} stalled-*):\n"
                      "${output}")
endif()

timed_run(slow "slow" 1)
if(status EQUAL 0 OR NOT output MATCHES "fails alone too" OR NOT timeouts EQUAL 1)
  message(FATAL_ERROR "an input slow alone passed (status ${status}, ${timeouts} timeout-*):\n${output}")
endif()

timed_run(crash "crash" 60)
if(status EQUAL 0 OR NOT output MATCHES "deadly signal" OR output MATCHES "runs alone")
  message(FATAL_ERROR "a crash passed (status ${status}):\n${output}")
endif()
timed_run(allocation "allocate" 60)
if(status EQUAL 0 OR NOT output MATCHES "out-of-memory \\(malloc\\(")
  message(FATAL_ERROR "an allocation past the limit passed (status ${status}):\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
