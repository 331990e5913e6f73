# Helpers shared by every target of the project.

set(QLK_SOURCE_ROOT "${PROJECT_SOURCE_DIR}")
set(QLK_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# qlk_library(NAME FOLDER [OBJECT] [QT_PCH] [PCH_FROM TARGET] DEPS ...)
# One static library per source folder (or, with OBJECT, a set of objects another library
# takes in); its sources are the folder's .cpp files, so a new file needs no change here.
function(qlk_library name folder)
  cmake_parse_arguments(ARG "OBJECT;QT_PCH" "PCH_FROM" "DEPS" ${ARGN})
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
    qlk_qt_pch(${name})
  elseif(ARG_PCH_FROM)
    # A Qt precompiled header takes hundreds of megabytes; libraries built with the same flags
    # share one.
    target_precompile_headers(${name} REUSE_FROM ${ARG_PCH_FROM})
  endif()
endfunction()

# Precompiled Qt headers: most translation units of the forms pull in the widgets headers.
function(qlk_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QtCore>
    <QtGui/QtGui>
    <QtWidgets/QtWidgets>
    <string>
    <vector>
    <functional>
    <memory>)
endfunction()

# qlk_test(NAME FOLDER DEPS ...): one GoogleTest program per test folder.
function(qlk_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${QLK_WARNINGS})
  target_include_directories(${name} PRIVATE "${QLK_SOURCE_ROOT}/tests" "${folder}")
  target_link_libraries(${name} PRIVATE qlk_testsupport qlk_testmain ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 600)
endfunction()
