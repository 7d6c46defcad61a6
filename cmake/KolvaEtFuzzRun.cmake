# The timed fuzzing of one libFuzzer target (the test fuzz.<name>.run of kolvaet_fuzz, cmake/KolvaEt.cmake).
#
# An input that times out counts as a finding only when it is slow alone too: on a loaded machine the disk held a
# run's flushes for 12 to 26 seconds, and inputs of 40 to 60 ms timed out. The time-out's input (the timeout-*
# file libFuzzer saved) runs again alone, with a limit far above the fuzzing's; when it finishes there, the
# machine stalled, and the fuzzing goes on for the rest of its time from what it found so far (at most ATTEMPTS
# runs in all). A crash, a leak, a sanitizer's report, memory past the limit and an input slow alone still fail.
#
# cmake -DPROGRAM=<target> -DSECONDS=<fuzzing time> -DTIMEOUT=<an input's limit while fuzzing>
#       -DALONE_TIMEOUT=<its limit alone> -DRSS_LIMIT_MB=<memory limit> -DMALLOC_LIMIT_MB=<largest allocation>
#       -DATTEMPTS=<fuzzing runs at most> -DFOUND=<folder of the inputs found> -DCORPUS=<seed corpus>
#       -P KolvaEtFuzzRun.cmake
# An input that allocates more than MALLOC_LIMIT_MB at once (a size read from the input and allocated unchecked)
# is a finding, as one past the memory limit is.
# Time-outs are saved where libFuzzer saves its findings: in the working folder.
foreach(variable PROGRAM SECONDS TIMEOUT ALONE_TIMEOUT RSS_LIMIT_MB MALLOC_LIMIT_MB ATTEMPTS FOUND CORPUS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "KolvaEtFuzzRun.cmake: ${variable} is not set")
  endif()
endforeach()

set(fuzzed 0)
set(attempt 0)
while(attempt LESS ATTEMPTS)
  math(EXPR attempt "${attempt} + 1")
  math(EXPR left "${SECONDS} - ${fuzzed}")
  if(left LESS 1)
    set(left 1)
  endif()
  string(TIMESTAMP begun "%s")
  execute_process(COMMAND "${PROGRAM}" -seed=1 -max_total_time=${left} -timeout=${TIMEOUT}
                          -rss_limit_mb=${RSS_LIMIT_MB} -malloc_limit_mb=${MALLOC_LIMIT_MB} -print_final_stats=1
                          "${FOUND}" "${CORPUS}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(TIMESTAMP ended "%s")
  math(EXPR fuzzed "${fuzzed} + ${ended} - ${begun}")
  if(status EQUAL 0)
    message("${output}")
    return()
  endif()
  # A failure's report comes first, so that a log cut short after its first lines still shows it.
  string(REGEX MATCH "(==[0-9]+==ERROR|ERROR: libFuzzer|[^\n]*runtime error:).*" finding "${output}")
  if(finding)
    message("the fuzzing's report:\n${finding}\nthe whole run:")
  endif()
  message("${output}")
  if(NOT output MATCHES "ERROR: libFuzzer: timeout after" OR
     NOT output MATCHES "Test unit written to ([^\n]*timeout-[0-9a-f]+)")
    message(FATAL_ERROR "${PROGRAM} failed (exit status ${status}); its input is saved as it says above")
  endif()
  set(unit "${CMAKE_MATCH_1}")
  execute_process(COMMAND "${PROGRAM}" -timeout=${ALONE_TIMEOUT} -rss_limit_mb=${RSS_LIMIT_MB}
                          -malloc_limit_mb=${MALLOC_LIMIT_MB} "${unit}"
                  RESULT_VARIABLE alone OUTPUT_VARIABLE alone_output ERROR_VARIABLE alone_output)
  if(NOT alone EQUAL 0)
    message("${alone_output}")
    message(FATAL_ERROR "${unit} timed out while fuzzing (${TIMEOUT} s) and fails alone too (exit status ${alone}, "
                        "limit ${ALONE_TIMEOUT} s): a finding")
  endif()
  # Not a finding: the file goes by another name, so that a timeout-* file is always one.
  get_filename_component(folder "${unit}" DIRECTORY)
  get_filename_component(name "${unit}" NAME)
  string(REPLACE "timeout-" "stalled-" name "${name}")
  file(RENAME "${unit}" "${folder}/${name}")
  string(REGEX MATCH "Executed [^\n]*" executed "${alone_output}")
  message("${unit} timed out while fuzzing but runs alone (${executed}): the machine stalled, not a finding; "
          "kept as ${folder}/${name}")
  if(fuzzed GREATER_EQUAL SECONDS)
    return()
  endif()
endwhile()
message("the fuzzing stopped after ${ATTEMPTS} runs cut short by stalls of the machine, none of them a finding")
