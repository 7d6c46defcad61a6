# Included by CTest (through a test program's include file, see kolvaet_test): lists the program's tests and
# registers one test per suite, which runs the suite's tests in one process (--gtest_filter=<suite>.*). The
# listing is made again whenever the program is newer than it.
#
# Expects: _kolvaet_name (the program's target name), _kolvaet_exe, _kolvaet_emulator (a list, may be empty),
# _kolvaet_dir (the working folder), _kolvaet_env (the tests' ENVIRONMENT), _kolvaet_resources (their
# RESOURCE_GROUPS, may be empty), _kolvaet_long_suites (a regular expression of the suites that CTest starts
# first, may be empty), _kolvaet_spanish_suites (a regular expression of the suites that run again under the reps'
# locale, as es_ES.<program>.<suite>, may be empty) with _kolvaet_spanish_env (their ENVIRONMENT), _kolvaet_out
# (the file to write).
execute_process(COMMAND ${_kolvaet_emulator} "${_kolvaet_exe}" --gtest_list_tests
                WORKING_DIRECTORY "${_kolvaet_dir}"
                OUTPUT_VARIABLE _kolvaet_listing ERROR_VARIABLE _kolvaet_listing_errors
                RESULT_VARIABLE _kolvaet_rc TIMEOUT 120)
set(_kolvaet_script "")
set(_kolvaet_run "")
foreach(_kolvaet_arg IN LISTS _kolvaet_emulator)
  string(APPEND _kolvaet_run "[==[${_kolvaet_arg}]==] ")
endforeach()
string(APPEND _kolvaet_run "[==[${_kolvaet_exe}]==]")
if(NOT _kolvaet_rc EQUAL 0)
  # The listing failed: one test that runs the listing again, so that its output shows as a failure.
  string(APPEND _kolvaet_script
         "add_test([==[${_kolvaet_name}.listing]==] ${_kolvaet_run} --gtest_list_tests)\n"
         "set_tests_properties([==[${_kolvaet_name}.listing]==] PROPERTIES WORKING_DIRECTORY [==[${_kolvaet_dir}]==])\n")
else()
  string(REPLACE ";" "\\;" _kolvaet_listing "${_kolvaet_listing}")
  string(REPLACE "\n" ";" _kolvaet_lines "${_kolvaet_listing}")
  set(_kolvaet_suites "")
  foreach(_kolvaet_line IN LISTS _kolvaet_lines)
    # A suite's line starts in the first column and ends in "." (a typed or parameterised suite's line may
    # go on with a comment); its tests' lines are indented.
    if(_kolvaet_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      list(APPEND _kolvaet_suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _kolvaet_suites)
  string(REPLACE ";" "\\;" _kolvaet_env_escaped "${_kolvaet_env}")
  foreach(_kolvaet_suite IN LISTS _kolvaet_suites)
    set(_kolvaet_test "${_kolvaet_name}.${_kolvaet_suite}")
    string(APPEND _kolvaet_script
           "add_test([==[${_kolvaet_test}]==] ${_kolvaet_run} [==[--gtest_filter=${_kolvaet_suite}.*]==])\n"
           "set_tests_properties([==[${_kolvaet_test}]==] PROPERTIES WORKING_DIRECTORY [==[${_kolvaet_dir}]==] ENVIRONMENT [==[${_kolvaet_env_escaped}]==])\n")
    if(_kolvaet_resources)
      string(APPEND _kolvaet_script
             "set_tests_properties([==[${_kolvaet_test}]==] PROPERTIES RESOURCE_GROUPS [==[${_kolvaet_resources}]==])\n")
    endif()
    if(_kolvaet_long_suites AND _kolvaet_suite MATCHES "${_kolvaet_long_suites}")
      string(APPEND _kolvaet_script "set_tests_properties([==[${_kolvaet_test}]==] PROPERTIES COST 10000)\n")
    endif()
    if(_kolvaet_spanish_suites AND _kolvaet_suite MATCHES "${_kolvaet_spanish_suites}")
      set(_kolvaet_spanish "es_ES.${_kolvaet_test}")
      string(APPEND _kolvaet_script
             "add_test([==[${_kolvaet_spanish}]==] ${_kolvaet_run} [==[--gtest_filter=${_kolvaet_suite}.*]==])\n"
             "set_tests_properties([==[${_kolvaet_spanish}]==] PROPERTIES WORKING_DIRECTORY [==[${_kolvaet_dir}]==] ENVIRONMENT [==[${_kolvaet_spanish_env}]==] LABELS es_ES FIXTURES_REQUIRED es_ES_locale)\n")
      if(_kolvaet_resources)
        string(APPEND _kolvaet_script
               "set_tests_properties([==[${_kolvaet_spanish}]==] PROPERTIES RESOURCE_GROUPS [==[${_kolvaet_resources}]==])\n")
      endif()
    endif()
  endforeach()
  if(NOT _kolvaet_suites)
    string(APPEND _kolvaet_script
           "add_test([==[${_kolvaet_name}.no_tests]==] [==[${CMAKE_COMMAND}]==] -E echo [==[no tests listed]==])\n"
           "set_tests_properties([==[${_kolvaet_name}.no_tests]==] PROPERTIES WILL_FAIL TRUE)\n")
  endif()
endif()
file(WRITE "${_kolvaet_out}" "${_kolvaet_script}")
