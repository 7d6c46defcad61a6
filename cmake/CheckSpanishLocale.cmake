# The test es_ES.locale (cmake -P): passes when the system has the locale es_ES.UTF-8; where it is missing, fails
# if KOLVAET_REQUIRE_ES_LOCALE is set (the test command), else says it is skipped.
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales RESULT_VARIABLE status)
string(TOLOWER "${locales}" locales)
if(status EQUAL 0 AND locales MATCHES "(^|\n)es_es\\.utf-?8(\n|$)")
  message(STATUS "the locale es_ES.UTF-8 is present")
elseif(DEFINED ENV{KOLVAET_REQUIRE_ES_LOCALE})
  message(FATAL_ERROR "the locale es_ES.UTF-8 is missing (scripts/setup.sh makes it)")
else()
  message(STATUS "skipped: the locale es_ES.UTF-8 is missing here (scripts/setup.sh makes it)")
endif()
