# Helpers shared by every CMakeLists.txt of the tree.
#
# A library is one folder: kolvaet_library(name DEPS ...) compiles every .cpp/.c of the folder it is called in.
# Headers are included from src/ ("platform/text/Text.h").

set(KOLVAET_SRC_DIR "${PROJECT_SOURCE_DIR}/src")
set(KOLVAET_TESTS_DIR "${PROJECT_SOURCE_DIR}/tests")

# Adds every immediate subfolder of the current folder that holds a CMakeLists.txt, in name order.
function(kolvaet_add_subdirectories)
  file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kolvaet_library(<name> [DEPS <targets>...] [SOURCES <extra sources>...])
function(kolvaet_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(NOT srcs AND NOT ARG_SOURCES)
    # Headers only (so far): an interface library carries the include path and the dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${KOLVAET_SRC_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  kolvaet_unity_sources(srcs ${name} ${KOLVAET_LIB_BATCH} ${srcs} ${ARG_SOURCES})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${KOLVAET_SRC_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(NOT DEFINED KOLVAET_FUZZ_COVERAGE OR KOLVAET_FUZZ_COVERAGE)
    kolvaet_fuzz_coverage(${name})
  endif()
endfunction()

# kolvaet_fuzz_coverage(<target>...): with libFuzzer, the targets' code reports its coverage to the fuzzer.
# Every library gets it by default: the engine, the platform, the messaging stack, the object layer, the
# shell's controllers (the settings files and the back end's answers), the tools' libraries, and the test
# support libraries that fuzz targets drive. The generated packages, the screens and the Qt views are not
# parsers of outside input and no fuzz target drives them: their directories set KOLVAET_FUZZ_COVERAGE OFF
# (a directory variable, inherited by its subdirectories), and so does kolvaet_qt_library. The instrumentation
# costs about a third of a file's compile time, and every test's run time in the code it covers, so the test
# programs' own files go without it too.
function(kolvaet_fuzz_coverage)
  if(KOLVAET_LIBFUZZER)
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

# Sources compile in batches: each batch is one translation unit that includes its files, so the headers they
# share (the standard library's, GoogleTest's and GoogleMock's, which cost more than most files themselves) are
# read once per batch. The batch files include their members by paths relative to the batch file, so that two
# checkouts in different folders produce the same batch files and share compiler-cache entries (CMake's own
# unity build writes absolute paths). A batch size of 1 compiles every file on its own.
#
# The files of a batch share one translation unit, so their file-local names (static functions, anonymous
# namespaces, using-directives, macros) meet. A file that must stay alone is listed in KOLVAET_ALONE_SOURCES
# (cmake/AloneSources.cmake) or carries the source property SKIP_UNITY_BUILD_INCLUSION; generated sources stay
# alone too, but for those whose generator keeps their file-local names apart and that carry the source property
# KOLVAET_BATCHED (the packages' classes, whose shared headers cost more than half of each file's compile).
set(KOLVAET_TEST_BATCH 64 CACHE STRING "How many test files compile as one translation unit (1: each alone)")
set(KOLVAET_LIB_BATCH 32 CACHE STRING "How many library files compile as one translation unit (1: each alone)")
include("${CMAKE_CURRENT_LIST_DIR}/AloneSources.cmake")

# kolvaet_unity_sources(<outvar> <name> <batch size> <files>...)
function(kolvaet_unity_sources outvar name size)
  set(alone "")
  set(files "")
  foreach(file IN LISTS ARGN)
    get_filename_component(file "${file}" ABSOLUTE)
    file(RELATIVE_PATH fromRoot "${PROJECT_SOURCE_DIR}" "${file}")
    get_source_file_property(skip "${file}" SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated "${file}" GENERATED)
    get_source_file_property(batched "${file}" KOLVAET_BATCHED)
    if(generated AND batched)
      set(generated OFF)
    endif()
    # A file outside the checkout stays alone (a batch's path to it would differ from one clone to another), but
    # for a batched generated file of the build tree, where the batch's path to it is the same in every build.
    set(outside OFF)
    if(fromRoot MATCHES "^\\.\\./")
      file(RELATIVE_PATH fromBuild "${PROJECT_BINARY_DIR}" "${file}")
      if(NOT (batched AND fromBuild MATCHES "^[^.]"))
        set(outside ON)
      endif()
    endif()
    if(skip OR generated OR outside OR fromRoot IN_LIST KOLVAET_ALONE_SOURCES)
      list(APPEND alone "${file}")
    else()
      list(APPEND files "${file}")
    endif()
  endforeach()
  list(LENGTH files count)
  if(size LESS_EQUAL 1 OR count LESS 2)
    set(${outvar} ${files} ${alone} PARENT_SCOPE)
    return()
  endif()
  list(SORT files)
  # As few batches as the size allows, the files shared out evenly among them (no last batch of a file or two).
  math(EXPR batches "(${count} + ${size} - 1) / ${size}")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${name}-batches")
  set(result "")
  set(index 0)
  set(position 0)
  while(index LESS batches)
    math(EXPR last "(${index} + 1) * ${count} / ${batches} - 1")
    set(content "")
    foreach(at RANGE ${position} ${last})
      list(GET files ${at} file)
      file(RELATIVE_PATH rel "${dir}" "${file}")
      string(APPEND content "#include \"${rel}\"\n")
    endforeach()
    file(GENERATE OUTPUT "${dir}/batch${index}.cpp" CONTENT "${content}")
    list(APPEND result "${dir}/batch${index}.cpp")
    math(EXPR position "${last} + 1")
    math(EXPR index "${index} + 1")
  endwhile()
  # The members stay in the target for editors and for the dependency on their own edits; only the batches
  # compile.
  set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
  set(${outvar} ${result} ${files} ${alone} PARENT_SCOPE)
endfunction()

# The optimisation level of the test programs' own files, where it differs from the configuration's (empty:
# the same); both presets also drop their line tables (-g0: a tenth of their compile time in release, a sixth
# in dev; a failed check names its file and line by itself, a sanitizer's report names the test's functions, and
# the libraries under test keep their lines). Both presets compile them at -O0: the code under test is the libraries, built at -O2 as users run
# them (release) or at -O1 under the sanitizers (dev), while GoogleTest's and GoogleMock's templates in the test
# files make up most of what a cold build compiles, and cost half as much again at -O1 with g++ (three times as
# much with clang and the sanitizers). A program whose files instantiate the same templates as the libraries it
# tests (the JSON library's parser, say) runs the libraries on those copies, since the linker keeps the first
# copy it meets, the program's own: where that costs more run time than the optimised compile of the program's
# files, the program is OPTIMIZED (kolvaet_test).
# How CTest runs a test program's tests: each test in a process of its own (the default), or each suite's tests
# in one process (ON): the same tests, without a process start and a sanitizer's exit checks for each.
option(KOLVAET_TESTS_PER_SUITE "Run each test suite's tests in one process instead of each test in its own" OFF)

set(KOLVAET_TEST_CODE_OPTIMIZE "" CACHE STRING "Optimisation and debug-information flags (a list) for the test programs' own files (empty: the configuration's)")

# The optimisation level of the application's own libraries and program and of the generated packages, where it
# differs from the configuration's (empty: the same). The dev preset compiles them at -O0: under the sanitizers
# they were about half of its libraries' compile time at -O1, while the tests spend their time in Qt, the
# engine, the object layer and the test servers (the whole dev test run took the same CPU time at either level;
# the object layer, the messaging stack, the platform layer and the tools at -O0 made it about a third slower).
set(KOLVAET_APP_CODE_OPTIMIZE "" CACHE STRING "Optimisation flag for the application's libraries and program and the generated packages (empty: the configuration's)")

# The compiler of the test programs' own files where it is not the configuration's (empty: the same). The release
# preset builds every library and program with g++, as users run them, and the test programs' and fuzz drivers'
# own files with clang (which compiles them at -O0 in about 60 % of g++'s time): those files are GoogleTest's and
# GoogleMock's templates and the tests' own code, which users never run, while the libraries they link and test
# stay g++'s. Both compilers use the same standard library and calling conventions.
set(KOLVAET_TEST_COMPILER "" CACHE STRING "Compiler of the test programs' own files, when g++ builds the rest (empty: the configured one)")
if(KOLVAET_TEST_COMPILER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(KOLVAET_TEST_COMPILER_PATH NAMES "${KOLVAET_TEST_COMPILER}" REQUIRED)
endif()
function(_kolvaet_use_test_compiler target)
  set(launcher "${CMAKE_CXX_COMPILER_LAUNCHER}")
  get_target_property(pch ${target} KOLVAET_USES_TEST_PCH)
  if(pch AND launcher)
    set(launcher "${PROJECT_SOURCE_DIR}/cmake/ccache-pch.sh")
  endif()
  if(KOLVAET_TEST_COMPILER_PATH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    if(NOT launcher)
      set(launcher -)
    endif()
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                          "${PROJECT_SOURCE_DIR}/cmake/test-compiler.sh;${KOLVAET_TEST_COMPILER_PATH};${launcher}")
  elseif(pch AND launcher)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
endfunction()

# The test programs' own files take GoogleTest's header from one precompiled header per configuration: reading it
# was about 1.5 s of each batch's compile, in both presets. GoogleMock's stays out (three files use it, and its
# macros, ACTION among them, would meet the generated classes' names in every other file). The files that use it
# compile with -fPIC (as the Qt tests' must, for Qt), so that one header serves every program; a program whose
# files compile at the configuration's level (OPTIMIZED) goes without, since the header's optimisation level must
# be the file's. ccache caches these compiles through cmake/ccache-pch.sh.
option(KOLVAET_TEST_PCH "Precompile GoogleTest's header for the test programs' own files" ON)
if(KOLVAET_TEST_COMPILER_PATH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  get_filename_component(_kolvaet_test_compiler_name "${KOLVAET_TEST_COMPILER_PATH}" NAME)
else()
  get_filename_component(_kolvaet_test_compiler_name "${CMAKE_CXX_COMPILER}" NAME)
endif()
function(_kolvaet_test_code_options target)
  if(KOLVAET_TEST_CODE_OPTIMIZE)
    target_compile_options(${target} PRIVATE ${KOLVAET_TEST_CODE_OPTIMIZE})
  endif()
  if(KOLVAET_TEST_PCH)
    target_compile_options(${target} PRIVATE -fPIC)
    if(_kolvaet_test_compiler_name MATCHES "clang")
      # Without it the header's time stamp makes every compile that uses it a new one for ccache.
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    set_target_properties(${target} PROPERTIES KOLVAET_USES_TEST_PCH ON)
  endif()
  _kolvaet_use_test_compiler(${target})
endfunction()
function(_kolvaet_test_pch target)
  if(NOT TARGET kolvaet_test_pch)
    set(source "${PROJECT_BINARY_DIR}/kolvaet_test_pch.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// The target of the test programs' precompiled header (KOLVAET_TEST_PCH).\n")
    add_library(kolvaet_test_pch OBJECT "${source}")
    target_link_libraries(kolvaet_test_pch PRIVATE GTest::gtest)
    # Beside GoogleTest's header, the standard headers that most test files include and it does not.
    target_precompile_headers(kolvaet_test_pch PRIVATE <gtest/gtest.h> <algorithm> <chrono> <cmath> <cstring>
                              <deque> <filesystem> <fstream> <list> <numeric> <span> <thread>)
    _kolvaet_test_code_options(kolvaet_test_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM kolvaet_test_pch)
endfunction()

# Where the tests write their files (their databases, homes, logs): beside each test program in the build tree
# (empty), or under this folder in the build tree's layout. scripts/test.sh points it at a memory-backed file
# system where the machine has one with room: the tests' commits, checkpoints and first starts sync their files
# many thousand times, and on a disk that is about a tenth of the test run's processor time.
set(KOLVAET_TEST_SCRATCH "" CACHE PATH "Folder for the tests' files, in the build tree's layout (empty: the build tree)")

# kolvaet_test_scratch(<var> <name>): the folder <name> for the files of the tests of the current directory ("."
# for the directory's own folder).
function(kolvaet_test_scratch var name)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}")
  if(KOLVAET_TEST_SCRATCH)
    file(RELATIVE_PATH relative "${PROJECT_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    set(folder "${KOLVAET_TEST_SCRATCH}/${relative}")
  endif()
  if(NOT name STREQUAL ".")
    set(folder "${folder}/${name}")
  endif()
  set(${var} "${folder}" PARENT_SCOPE)
endfunction()

# kolvaet_test_paths(<target> <name>...): the checkout's folders and this build's programs that <target> reads at
# run time, as the constants testpaths::<name> (tests/support/TestPaths.h), defined in a generated file of the
# target's own; a program named also becomes a dependency of <target>. As compile definitions they would make each
# of the target's files differ from one checkout to another, and a clone in another folder would miss the
# compiler cache for all of them.
set(_kolvaet_test_path_demoModelDir "${PROJECT_SOURCE_DIR}/src/packages")
set(_kolvaet_test_path_demoDataDir "${PROJECT_SOURCE_DIR}/tools/demoserver/data")
set(_kolvaet_test_path_demoSettingsFile "${PROJECT_SOURCE_DIR}/tests/app/e2e/demo-settings.json")
set(_kolvaet_test_path_appSourceDir "${PROJECT_SOURCE_DIR}/src/app")
set(_kolvaet_test_path_sqlCorpusDir "${PROJECT_SOURCE_DIR}/tests/fuzz/engine_sql/corpus")
set(_kolvaet_test_path_kolvaModelDir "${PROJECT_SOURCE_DIR}/src/packages/kolva/model")
set(_kolvaet_test_path_cmktModelDir "${PROJECT_SOURCE_DIR}/src/packages/cmkt/model")
set(_kolvaet_test_path_codegenTestModelDir "${PROJECT_SOURCE_DIR}/tests/packages/codegen_model/model")
set(_kolvaet_test_path_lsanQtSuppressions "${PROJECT_SOURCE_DIR}/cmake/lsan-qt.supp")
set(_kolvaet_test_path_runScript "${PROJECT_SOURCE_DIR}/scripts/run.sh")
set(_kolvaet_test_path_docsDir "${PROJECT_SOURCE_DIR}/docs")
set(_kolvaet_test_program_appProgram kolvaet-app)
set(_kolvaet_test_program_appDemoProgram kolvaet-app-demo)
set(_kolvaet_test_program_demoServerProgram kolvaet-demo-server)
set(_kolvaet_test_program_demoProgram kolvaet-demo)
set(_kolvaet_test_program_scenarioAppProgram app_e2e_scenario_app)
set(_kolvaet_test_program_sqlShellProgram kolvaet-sql)
set(_kolvaet_test_program_syncServerProgram syncserver)
set(_kolvaet_test_program_msgServerProgram msgserver)
set(_kolvaet_test_program_msgDeviceProgram msgdevice)
set(_kolvaet_test_program_dbdumpProgram dbdump)
set(_kolvaet_test_program_codegenProgram kolvaet-codegen)
function(kolvaet_test_paths target)
  set(content "// Made by kolvaet_test_paths() for ${target}.\n")
  string(APPEND content "#include \"support/TestPaths.h\"\n\nnamespace testpaths {\n")
  foreach(name IN LISTS ARGN)
    if(DEFINED _kolvaet_test_program_${name})
      set(path "$<TARGET_FILE:${_kolvaet_test_program_${name}}>")
      add_dependencies(${target} ${_kolvaet_test_program_${name}})
    elseif(DEFINED _kolvaet_test_path_${name})
      set(path "${_kolvaet_test_path_${name}}")
      string(REPLACE "\\" "\\\\" path "${path}")
      string(REPLACE "\"" "\\\"" path "${path}")
    else()
      message(FATAL_ERROR "kolvaet_test_paths(${target}): no path named ${name} (tests/support/TestPaths.h)")
    endif()
    string(APPEND content "const char* const ${name} = \"${path}\";\n")
  endforeach()
  string(APPEND content "}  // namespace testpaths\n")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp")
  file(GENERATE OUTPUT "${file}" CONTENT "${content}")
  target_sources(${target} PRIVATE "${file}")
  set_source_files_properties("${file}" PROPERTIES GENERATED ON SKIP_PRECOMPILE_HEADERS ON
                              SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${target} PRIVATE "${KOLVAET_TESTS_DIR}")
endfunction()

# A test that starts the application (its window, its package databases, a demo back end; under the sanitizers
# half a GiB to three quarters of one) takes a slot of the "memory" resource: scripts/test.sh gives CTest as many
# slots as the machine's memory holds beside the build that compiles during the tests, so that a many-core
# machine does not start more of them at once than fit. A plain `ctest` has no slots and runs them as any other.
set(KOLVAET_MEMORY_HEAVY_RESOURCES "memory:1")
# Marks every test this folder has added so far as one that takes a memory slot.
function(kolvaet_memory_heavy_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES RESOURCE_GROUPS "${KOLVAET_MEMORY_HEAVY_RESOURCES}")
  endif()
endfunction()

# The reps' desktops run es_ES.UTF-8, and the application's toolkit sets the C library's locale from the
# environment at start: the suites that read and write numbers and failures run a second time under it, as
# es_ES.<test> (SPANISH_SUITES below, and the process tests' list). Each needs the fixture es_ES_locale, the test
# es_ES.locale (tests/CMakeLists.txt), which fails where the locale is missing and KOLVAET_REQUIRE_ES_LOCALE is
# set (the test command sets it: scripts/setup.sh makes the locale), and is skipped elsewhere.
set(KOLVAET_SPANISH_ENVIRONMENT "LANG=es_ES.UTF-8;LC_ALL=es_ES.UTF-8")

# kolvaet_test(<name> LIBS <targets>... [SOURCES <extra sources>...] [WHOLE_PER_SUITE] [OPTIMIZED]
#              [MEMORY_HEAVY] [LONG_SUITES <regex>] [SPANISH_SUITES <regex>])
# One GoogleTest program built from every .cpp of the folder it is called in. WHOLE_PER_SUITE: the program's
# tests cannot share a process (the application object and its package databases are process-wide), so its
# whole runs go one per test suite. OPTIMIZED: the program's own files compile at the configuration's level, not
# at KOLVAET_TEST_CODE_OPTIMIZE (see there). MEMORY_HEAVY: its tests start the application, each taking a memory
# slot (above). LONG_SUITES: the suites (a regular expression of their names) whose runs take minutes; CTest
# starts them before the others (their COST), so that a run without the cost data of an earlier one (a fresh
# clone's) does not end with them running alone on a few cores. SPANISH_SUITES: the suites (a regular expression)
# that also run under the locale of the reps' desktops, as es_ES.<program>.<suite> (KOLVAET_SPANISH_ENVIRONMENT);
# only where each suite runs in a process of its own (KOLVAET_TESTS_PER_SUITE).
function(kolvaet_test name)
  cmake_parse_arguments(ARG "WHOLE_PER_SUITE;OPTIMIZED;MEMORY_HEAVY" "LONG_SUITES;SPANISH_SUITES" "LIBS;SOURCES" ${ARGN})
  set(resources "")
  if(ARG_MEMORY_HEAVY)
    set(resources "${KOLVAET_MEMORY_HEAVY_RESOURCES}")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs AND NOT ARG_SOURCES)
    message(STATUS "${name}: no test sources yet, not built")
    return()
  endif()
  set(members ${srcs})
  kolvaet_test_scratch(tmp tmp)
  kolvaet_unity_sources(srcs ${name} ${KOLVAET_TEST_BATCH} ${srcs})
  add_executable(${name} ${srcs} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${KOLVAET_SRC_DIR}" "${KOLVAET_TESTS_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT KOLVAET_TEST_COMPILER_PATH AND KOLVAET_TEST_BATCH GREATER 1)
    # A batch includes its test files, so g++ takes them for headers and warns about fixtures that live in an
    # anonymous namespace; each batch is still one translation unit, so that linkage is what the files mean.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(ARG_OPTIMIZED)
    _kolvaet_use_test_compiler(${name})
  else()
    # The libraries under test keep the configuration's optimisation; only the test programs' own files
    # compile at KOLVAET_TEST_CODE_OPTIMIZE (see the option), with the precompiled header where it is on.
    _kolvaet_test_code_options(${name})
    if(KOLVAET_TEST_PCH)
      _kolvaet_test_pch(${name})
    endif()
  endif()
  if(KOLVAET_TESTS_PER_SUITE)
    # One test per suite, listed when CTest runs (as gtest_discover_tests lists its tests; see
    # KolvaEtSuites.cmake).
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(_kolvaet_name [==[${name}]==])
set(_kolvaet_exe [==[$<TARGET_FILE:${name}>]==])
set(_kolvaet_emulator [==[$<TARGET_PROPERTY:${name},CROSSCOMPILING_EMULATOR>]==])
set(_kolvaet_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(_kolvaet_env [==[KOLVAET_TEST_TMP=${tmp}]==])
set(_kolvaet_resources [==[${resources}]==])
set(_kolvaet_long_suites [==[${ARG_LONG_SUITES}]==])
set(_kolvaet_spanish_suites [==[${ARG_SPANISH_SUITES}]==])
set(_kolvaet_spanish_env [==[${KOLVAET_SPANISH_ENVIRONMENT};KOLVAET_TEST_TMP=${tmp}-es_ES]==])
set(_kolvaet_out [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
if(EXISTS \"\${_kolvaet_exe}\")
  if(NOT EXISTS \"\${_kolvaet_out}\" OR \"\${_kolvaet_exe}\" IS_NEWER_THAN \"\${_kolvaet_out}\" OR
     \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${_kolvaet_out}\")
    include([==[${PROJECT_SOURCE_DIR}/cmake/KolvaEtSuites.cmake]==])
  endif()
  include(\"\${_kolvaet_out}\")
else()
  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  else()
    set(properties ENVIRONMENT "KOLVAET_TEST_TMP=${tmp}")
    if(resources)
      list(APPEND properties RESOURCE_GROUPS "${resources}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
  if(KOLVAET_WHOLE_RUNS AND ARG_WHOLE_PER_SUITE AND KOLVAET_TESTS_PER_SUITE)
    # The program's whole runs are its suites' runs above.
  elseif(KOLVAET_WHOLE_RUNS AND ARG_WHOLE_PER_SUITE)
    # Each suite's tests in one process (the suites as the files declare them).
    set(suites "")
    foreach(member IN LISTS members)
      file(STRINGS "${member}" declarations REGEX "^TEST(_F|_P)?\\([A-Za-z0-9_]+,")
      foreach(declaration IN LISTS declarations)
        string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${declaration}")
        list(APPEND suites ${suite})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    foreach(suite IN LISTS suites)
      add_test(NAME whole.${name}.${suite} COMMAND ${name} --gtest_filter=${suite}.*)
      set_tests_properties(whole.${name}.${suite} PROPERTIES LABELS whole
                           ENVIRONMENT "KOLVAET_TEST_TMP=${tmp}-whole-${suite}")
      if(resources)
        set_tests_properties(whole.${name}.${suite} PROPERTIES RESOURCE_GROUPS "${resources}")
      endif()
    endforeach()
  elseif(KOLVAET_WHOLE_RUNS)
    # The whole program in one process, beside the one-test-per-process runs: state that one test leaves
    # behind for the next shows here. Its own temporary folder keeps it apart from the runs beside it.
    add_test(NAME whole.${name} COMMAND ${name})
    # A whole run takes as long as the program's entries together: where CTest has no times of an earlier run
    # (a fresh clone), COST starts these first, so that the last of them does not run alone at the end.
    set_tests_properties(whole.${name} PROPERTIES LABELS whole COST 10
                         ENVIRONMENT "KOLVAET_TEST_TMP=${tmp}-whole")
    if(resources)
      set_tests_properties(whole.${name} PROPERTIES RESOURCE_GROUPS "${resources}")
    endif()
  endif()
endfunction()

# kolvaet_fuzz(<name> SOURCES <sources>... LIBS <targets>... CORPUS <dir>)
# With KOLVAET_FUZZ and clang: a libFuzzer binary over libraries that are instrumented too (see the top-level
# CMakeLists.txt). Its corpus runs once as the test fuzz.<name>; fuzz.<name>.run (label libfuzzer) fuzzes for
# KOLVAET_FUZZ_SECONDS seconds from the corpus with a fixed seed (the same inputs on every machine, so a run
# fails on a finding, not on luck), writing what it finds into a folder of the build, never into
# the source corpus; an input that times out there fails the test only when it is slow alone too
# (cmake/KolvaEtFuzzRun.cmake). Otherwise: a program that runs every file of the corpus through
# LLVMFuzzerTestOneInput once, registered as an ordinary test. Both keep their files under the test's folder
# (KOLVAET_TEST_TMP, in the tests' scratch when KOLVAET_TEST_SCRATCH is set).
set(KOLVAET_FUZZ_SECONDS 20 CACHE STRING "How long each libFuzzer target runs in the tests labelled libfuzzer")
# An input's limits in the timed fuzzing: while fuzzing, and when one that timed out runs again alone (far above
# any stall of a loaded machine); and how many runs the fuzzing time may be split into by such stalls.
set(KOLVAET_FUZZ_INPUT_TIMEOUT 10)
set(KOLVAET_FUZZ_ALONE_TIMEOUT 60)
set(KOLVAET_FUZZ_ATTEMPTS 3)
# MALLOC_LIMIT_MB: the largest single allocation an input may make, in the corpus's run and the timed fuzzing (by
# default libFuzzer's, the memory limit's): for a target whose input gives sizes that it allocates.
function(kolvaet_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS;MALLOC_LIMIT_MB" "SOURCES;LIBS" ${ARGN})
  set(rss_limit 2048)
  set(malloc_limit ${rss_limit})
  if(ARG_MALLOC_LIMIT_MB)
    set(malloc_limit ${ARG_MALLOC_LIMIT_MB})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${KOLVAET_SRC_DIR}" "${KOLVAET_TESTS_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  kolvaet_fuzz_coverage(${name})
  set_property(GLOBAL APPEND PROPERTY KOLVAET_FUZZ_TARGETS ${name})
  kolvaet_test_scratch(tmp tmp)
  if(KOLVAET_LIBFUZZER)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(found "${CMAKE_CURRENT_BINARY_DIR}/${name}-found")
    add_test(NAME fuzz.${name} COMMAND ${name} -runs=0 -rss_limit_mb=${rss_limit} -malloc_limit_mb=${malloc_limit}
                                       "${ARG_CORPUS}")
    set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "KOLVAET_TEST_TMP=${tmp}")
    file(MAKE_DIRECTORY "${found}" "${tmp}")
    add_test(NAME fuzz.${name}.run
             COMMAND "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:${name}> -DSECONDS=${KOLVAET_FUZZ_SECONDS}
                     -DTIMEOUT=${KOLVAET_FUZZ_INPUT_TIMEOUT} -DALONE_TIMEOUT=${KOLVAET_FUZZ_ALONE_TIMEOUT}
                     -DRSS_LIMIT_MB=${rss_limit} -DMALLOC_LIMIT_MB=${malloc_limit}
                     -DATTEMPTS=${KOLVAET_FUZZ_ATTEMPTS} "-DFOUND=${found}"
                     "-DCORPUS=${ARG_CORPUS}" -P "${PROJECT_SOURCE_DIR}/cmake/KolvaEtFuzzRun.cmake")
    # The fuzzing time twice over and two minutes (the starts, a loaded machine), and each further run's start
    # and its time-out's lone run.
    math(EXPR retries "(${KOLVAET_FUZZ_ATTEMPTS} - 1) * (${KOLVAET_FUZZ_ALONE_TIMEOUT} + 120)")
    math(EXPR limit "${KOLVAET_FUZZ_SECONDS} * 2 + 120 + ${retries}")
    set_tests_properties(fuzz.${name}.run PROPERTIES LABELS libfuzzer TIMEOUT ${limit}
                         ENVIRONMENT "KOLVAET_TEST_TMP=${tmp}")
  else()
    # A corpus runner's own file is a test program's: it compiles as those do (KOLVAET_TEST_CODE_OPTIMIZE), the
    # libraries it drives at the configuration's level.
    if(KOLVAET_TEST_CODE_OPTIMIZE)
      target_compile_options(${name} PRIVATE ${KOLVAET_TEST_CODE_OPTIMIZE})
    endif()
    _kolvaet_use_test_compiler(${name})
    target_link_libraries(${name} PRIVATE kolvaet_fuzz_driver)
    add_test(NAME fuzz.${name} COMMAND ${name} "${ARG_CORPUS}")
    file(MAKE_DIRECTORY "${tmp}")
    set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "KOLVAET_TEST_TMP=${tmp}")
  endif()
endfunction()

# kolvaet_bench(<name> SOURCES <sources>... LIBS <targets>...)
function(kolvaet_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${KOLVAET_SRC_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
endfunction()

# A benchmark that compares the engine with SQLite, built twice: NAME against the system's SQLite, the speed peer,
# and NAME_sqlcipher against SQLCipher, the encrypted peer (an older SQLite inside; the cases on encrypted
# databases run there only). The two libraries define the same symbols, so no program links both.
function(kolvaet_sqlite_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  kolvaet_bench(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} PkgConfig::SQLITE3)
  kolvaet_bench(${name}_sqlcipher SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} PkgConfig::SQLCIPHER)
  target_compile_definitions(${name}_sqlcipher PRIVATE KOLVAET_PEER_SQLCIPHER)
endfunction()
