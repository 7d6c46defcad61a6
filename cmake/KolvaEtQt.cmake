# Qt in the tree: only src/platform/ui/qt*, the screens' view libraries src/app/<area>/qt, src/app/main and their
# tests (tests/.../qt, tests/app/e2e, the WebEngine tests in tests/app/web) may use it. Everything else stays toolkit-free; kolvaet_check_qt_rule() and
# the test qt_rule.includes enforce it.
#
# Qt's libraries are built with reduced relocations, so code that includes Qt compiles as -fPIC (Qt6::Core adds
# it), also inside programs.

function(_kolvaet_qt_common target)
  # No precompiled header: every Qt target of the tree is one or two batches, which read the Qt headers they
  # include once each, while a precompiled header of them cost more to write (with g++, over half a minute and
  # 150 MB a target) than it saved.
  set_target_properties(${target} PROPERTIES KOLVAET_USES_QT ON)
endfunction()

# kolvaet_qt_library(<name> DEPS ...): kolvaet_library for a library that uses Qt.
function(kolvaet_qt_library name)
  set(KOLVAET_FUZZ_COVERAGE OFF)
  kolvaet_library(${name} ${ARGN})
  _kolvaet_qt_common(${name})
endfunction()

# kolvaet_qt_test(<name> LIBS ... [WHOLE_PER_SUITE] [OPTIMIZED] [MEMORY_HEAVY] [LONG_SUITES <regex>]
#                 [SPANISH_SUITES <regex>]): a widget
# test program on the offscreen platform.
function(kolvaet_qt_test name)
  cmake_parse_arguments(ARG "WHOLE_PER_SUITE;OPTIMIZED;MEMORY_HEAVY" "LONG_SUITES;SPANISH_SUITES" "LIBS" ${ARGN})
  # The offscreen platform, and the leak suppressions for what fontconfig and Qt's plugin loading keep until
  # exit, for the test runs and for the listing of the tests: the program runs through this "emulator", which
  # gtest_discover_tests takes from the target when the target is made.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan-qt.supp:print_suppressions=0")
  set(flags "")
  foreach(flag WHOLE_PER_SUITE OPTIMIZED MEMORY_HEAVY)
    if(ARG_${flag})
      list(APPEND flags ${flag})
    endif()
  endforeach()
  if(ARG_LONG_SUITES)
    list(APPEND flags LONG_SUITES "${ARG_LONG_SUITES}")
  endif()
  if(ARG_SPANISH_SUITES)
    list(APPEND flags SPANISH_SUITES "${ARG_SPANISH_SUITES}")
  endif()
  kolvaet_test(${name} LIBS ${ARG_LIBS} Qt6::Test ${flags})
  if(NOT TARGET ${name})
    return()
  endif()
  _kolvaet_qt_common(${name})
endfunction()

function(_kolvaet_collect_targets dir outvar)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _kolvaet_collect_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${outvar} ${targets} PARENT_SCOPE)
endfunction()

# Whether the target links Qt, directly or through the tree's own libraries.
function(_kolvaet_links_qt target outvar)
  set(seen "")
  set(queue ${target})
  set(found OFF)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt6?::")
      set(found ON)
      break()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(deps "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      list(APPEND queue ${dep})
    endforeach()
  endwhile()
  set(${outvar} ${found} PARENT_SCOPE)
endfunction()

# Stops the configuration when a target outside the Qt folders links Qt.
function(kolvaet_check_qt_rule)
  _kolvaet_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  set(allowed "^(src/platform/ui/qt|src/app/[^/]+/qt|src/app/main|tests/platform/ui/qt|tests/app/[^/]+/qt|tests/app/e2e|tests/app/web|bench/app)(/|$)")
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
    if(rel MATCHES "${allowed}")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY|EXECUTABLE")
      continue()
    endif()
    _kolvaet_links_qt(${target} links)
    if(links)
      message(FATAL_ERROR "${target} (${rel}) links Qt: only src/platform/ui/qt*, src/app/<area>/qt and "
                          "src/app/main may (cmake/KolvaEtQt.cmake)")
    endif()
  endforeach()
  # The include rule is a test: a grep of every source outside the Qt folders.
  add_test(NAME qt_rule.includes
           COMMAND "${CMAKE_COMMAND}" -DROOT=${PROJECT_SOURCE_DIR} -P "${PROJECT_SOURCE_DIR}/cmake/CheckQtIncludes.cmake")
endfunction()
