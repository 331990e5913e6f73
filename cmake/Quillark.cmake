# Helpers shared by every target of the project.

set(QLK_SOURCE_ROOT "${PROJECT_SOURCE_DIR}")
# -Winvalid-pch: a precompiled header the compiler cannot use for a file would be ignored silently.
# Designated initialisers name only the members that differ from their defaults, so a member left
# out is meant.
set(QLK_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Winvalid-pch)

# qlk_library(NAME FOLDER [OBJECT] [QT_PCH] DEPS ...)
# One static library per source folder (or, with OBJECT, a set of objects another library
# takes in); its sources are the folder's .cpp files, so a new file needs no change here.
# QT_PCH: the folder's files use the shared precompiled Qt header (qlk_shared_qt_pch).
function(qlk_library name folder)
  cmake_parse_arguments(ARG "OBJECT;QT_PCH" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${folder}/*.h")
  if(NOT sources)
    # A folder whose code is not written yet still gives dependents its name.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${QLK_SOURCE_ROOT}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  if(ARG_OBJECT)
    add_library(${name} OBJECT ${sources} ${headers})
  else()
    add_library(${name} STATIC ${sources} ${headers})
  endif()
  target_include_directories(${name} PUBLIC "${QLK_SOURCE_ROOT}/src")
  target_compile_options(${name} PRIVATE ${QLK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT_PCH)
    qlk_use_shared_qt_pch(${name})
  endif()
endfunction()

# The precompiled Qt header: most translation units of the forms pull in the widgets headers.
# It takes hundreds of megabytes and half a minute, so one target of its own builds it once,
# first, for every library that uses it; no library waits for another library's sources.
# The compiler takes a precompiled header only where every Qt module definition (QT_..._LIB) is
# the same, so its users all see the Qt modules any of them uses.
function(qlk_shared_qt_pch)
  add_library(qlk_shared_qt_modules INTERFACE)
  target_link_libraries(qlk_shared_qt_modules INTERFACE ${ARGN})
  add_library(qlk_shared_qt_pch OBJECT "${QLK_SOURCE_ROOT}/cmake/pch.cpp")
  set_target_properties(qlk_shared_qt_pch PROPERTIES AUTOMOC OFF)
  target_compile_options(qlk_shared_qt_pch PRIVATE ${QLK_WARNINGS})
  target_link_libraries(qlk_shared_qt_pch PUBLIC qlk_shared_qt_modules)
  target_precompile_headers(qlk_shared_qt_pch PRIVATE
    <QtCore/QtCore>
    <QtGui/QtGui>
    <QtWidgets/QtWidgets>
    <string>
    <vector>
    <functional>
    <memory>)
endfunction()

function(qlk_use_shared_qt_pch target)
  target_link_libraries(${target} PRIVATE qlk_shared_qt_modules)
  target_precompile_headers(${target} REUSE_FROM qlk_shared_qt_pch)
endfunction()

# qlk_test(NAME FOLDER [PER_SHARD n] [TEST_MS ms] [ALONE test ...] DEPS ...): one GoogleTest program
# per test folder.
function(qlk_test name folder)
  cmake_parse_arguments(ARG "" "PER_SHARD;TEST_MS" "DEPS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${QLK_WARNINGS})
  target_include_directories(${name} PRIVATE "${QLK_SOURCE_ROOT}/tests" "${folder}")
  target_link_libraries(${name} PRIVATE qlk_testsupport qlk_testmain ${ARG_DEPS})
  # Test files pull in the same Qt headers: the shared precompiled header cuts a third of their time.
  qlk_use_shared_qt_pch(${name})
  # CTest runs the program in shards of about PER_SHARD tests (eight unless told), each shard a
  # process of its own, so the tests of one program run in parallel and the last shards to finish
  # are short. (A process per test would spend more time loading Qt and making the first window
  # than testing.) `ctest -R test_core` still picks one program.
  set(count 0)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" tests REGEX "^TEST(_F|_P)?\\(")
    list(LENGTH tests n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  if(NOT ARG_PER_SHARD)
    set(ARG_PER_SHARD 8)
  endif()
  math(EXPR shards "(${count} + ${ARG_PER_SHARD} - 1) / ${ARG_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  # A shard's COST is the seconds it is expected to take: its tests times TEST_MS, the time a test
  # of the folder typically takes (a tenth of a second unless told). Where CTest has no timings of
  # its own yet, as on a fresh checkout, it starts the longest first.
  if(NOT ARG_TEST_MS)
    set(ARG_TEST_MS 100)
  endif()
  math(EXPR tenths "((${count} + ${shards} - 1) / ${shards} * ${ARG_TEST_MS} + 99) / 100")
  math(EXPR whole "${tenths} / 10")
  math(EXPR tenth "${tenths} % 10")
  # Their program folders go to memory where there is one: a test's saves wait for no disk.
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(IS_DIRECTORY /dev/shm)
    list(APPEND environment "TMPDIR=/dev/shm")
  endif()
  # ALONE names tests that spend seconds on kills, child processes, a real page engine or a wait
  # shown in seconds: each runs in a process of its own that CTest starts first, so no shard waits
  # behind them. Such a run passes only when its test ran and passed, so a renamed test cannot slip
  # out of the suite.
  set(rest "")
  foreach(test IN LISTS ARG_ALONE)
    add_test(NAME ${name}/${test} COMMAND ${name} --gtest_filter=${test})
    set_tests_properties(${name}/${test} PROPERTIES
      ENVIRONMENT "${environment}"
      PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9][0-9]* tests?\\."
      FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]"
      COST 1000
      TIMEOUT 600)
    list(APPEND rest "-${test}")
  endforeach()
  set(filter "")
  if(rest)
    list(JOIN rest ":" rest)
    string(REPLACE ":-" ":" rest "${rest}")
    set(filter "--gtest_filter=${rest}")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}/${index} COMMAND ${name} ${filter})
    set_tests_properties(${name}/${index} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      COST ${whole}.${tenth}
      TIMEOUT 600)
  endforeach()
endfunction()
