# Test registration. Each tests/<subsystem>/CMakeLists.txt calls
#   tarvel_tests(<name> PORTABLE a_test.cpp ... WINDOWS b_test.cpp ...)
# The windows build makes <name>_tests.exe from both lists and runs it under
# Wine; the native build makes <name>_native_tests from the PORTABLE list and
# runs it under ASan and UBSan. Every test case is its own CTest test.
# RUNS_INSTALLER marks tests that start the installer executable: they never
# run at the same time, since the installer allows one instance per machine.
include(GoogleTest)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Generous: the first Wine start in a fresh prefix takes several seconds.
set(TARVEL_TEST_TIMEOUT 120)

# The tests that hold the installer's lock run one after another, and their
# chain is the longest path of the Windows suite: CTest starts them first
# (without timings from an earlier run it orders by this cost) so that the
# chain never waits for a slot that other tests hold.
set(TARVEL_LOCKED_TEST_COST 100)
# Long tests outside that chain start next, so that none of them is left to
# run alone at the end.
set(TARVEL_LONG_TEST_COST 50)

# tarvel_fixture_test(name SETUP|CLEANUP fixture TIMEOUT s COMMAND ...): a test
# that starts or stops what other tests need. The harness counts it only when
# it fails, so its names are listed in <build>/fixture-tests.txt.
function(tarvel_fixture_test name)
  cmake_parse_arguments(ARG "" "SETUP;CLEANUP;TIMEOUT" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  if(ARG_SETUP)
    set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${ARG_SETUP} TIMEOUT ${ARG_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES FIXTURES_CLEANUP ${ARG_CLEANUP} TIMEOUT ${ARG_TIMEOUT})
  endif()
  set_property(GLOBAL APPEND PROPERTY TARVEL_FIXTURE_TESTS ${name})
  get_property(names GLOBAL PROPERTY TARVEL_FIXTURE_TESTS)
  list(JOIN names "\n" lines)
  file(WRITE ${CMAKE_BINARY_DIR}/fixture-tests.txt "${lines}\n")
endfunction()

if(TARVEL_KIND STREQUAL windows)
  set(TARVEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(TARVEL_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
  set(TARVEL_DESKTOP_KEEPER ${CMAKE_BINARY_DIR}/desktop_keeper.exe)
  configure_file(${CMAKE_SOURCE_DIR}/tools/wine/wine-run.in ${TARVEL_WINE_RUN} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # Created once per build tree, before test discovery needs it.
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/wine/make-prefix.sh ${TARVEL_WINEPREFIX} ${CMAKE_SOURCE_DIR}
                          ${TARVEL_SIGNING_DIR}/root.der
                  RESULT_VARIABLE prefix_result)
  if(NOT prefix_result EQUAL 0)
    message(FATAL_ERROR "Creating the Wine prefix ${TARVEL_WINEPREFIX} failed")
  endif()
  # The tests labelled apart run beside the others in a world of their own
  # (tools/test/run-tests.sh): this copy of the prefix, with its own
  # wineserver, display, network namespace and local cloud.
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/wine/copy-prefix-at-dpi.sh ${TARVEL_WINEPREFIX}
                          ${TARVEL_WINEPREFIX}-apart 96
                  RESULT_VARIABLE copied)
  if(NOT copied EQUAL 0)
    message(FATAL_ERROR "Copying the Wine prefix for the tests apart failed")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/test/wine-test ${TARVEL_WINE_RUN})

  # One persistent wineserver for the whole run: a server started by a test
  # would inherit CTest's pipes and keep every test alive for seconds.
  tarvel_fixture_test(wine.server.start SETUP wine TIMEOUT 60 COMMAND ${TARVEL_WINE_RUN} --start-server)
  tarvel_fixture_test(wine.server.stop CLEANUP wine TIMEOUT 60 COMMAND ${TARVEL_WINE_RUN} --stop-server)
  set(TARVEL_TEST_FIXTURES wine)
endif()

# Parsing gtest's headers took most of each test file's compile time: they are
# compiled once, for every test executable, with the same flags.
# The Windows tests also share the Windows and WinSock headers, which nearly
# every one of them includes; the native ones include none.
set(TARVEL_TEST_HEADERS <gtest/gtest.h>)
if(TARVEL_KIND STREQUAL windows)
  # Through the precompiled header mingw's GCC 12 no longer takes its wchar.h
  # for a system header, and warns about every short wide string it copies
  # (bounds it cannot see), in every test file.
  set(TARVEL_TEST_WARNINGS -Wno-array-bounds -Wno-stringop-overread)
  set(TARVEL_TEST_HEADERS <winsock2.h> <windows.h> <string> <vector> <gtest/gtest.h>)
  # Test code is compiled once and run once: the optimiser's later passes cost
  # more compile time than they save at run time, which Wine dominates. The
  # installer and the library under test keep the build's own level.
  set(TARVEL_TEST_OPTIMIZATION -O1)
endif()
if(TARVEL_KIND STREQUAL windows)
  # Linked into every Windows test program: its output unbuffered.
  add_library(tarvel_test_output OBJECT ${CMAKE_SOURCE_DIR}/tests/support/UnbufferedOutput.cpp)
  tarvel_target_warnings(tarvel_test_output)
endif()
add_library(tarvel_test_header OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestHeader.cpp)
target_link_libraries(tarvel_test_header PRIVATE GTest::gtest)
target_precompile_headers(tarvel_test_header PRIVATE ${TARVEL_TEST_HEADERS})
target_compile_definitions(tarvel_test_header PRIVATE
  TARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
tarvel_target_warnings(tarvel_test_header)
target_compile_options(tarvel_test_header PRIVATE ${TARVEL_TEST_WARNINGS} ${TARVEL_TEST_OPTIMIZATION})

# The display is shared by the whole run. Tests that show windows take one of
# its two slots (tools/test/display-slots.json); a test that clicks at the
# screen takes both, so that no other test's window can come up under its
# pointer. Without the slots file (a plain ctest) every test runs as before.
#
# tarvel_tests(name [RUNS_INSTALLER] [SHOWS_WINDOWS] PORTABLE ... WINDOWS ... LIBS ...)
function(tarvel_tests name)
  cmake_parse_arguments(ARG "RUNS_INSTALLER;SHOWS_WINDOWS" "" "PORTABLE;WINDOWS;LIBS" ${ARGN})
  if(TARVEL_KIND STREQUAL windows)
    set(target ${name}_tests)
    set(sources ${ARG_PORTABLE} ${ARG_WINDOWS})
    set(libs tarvel_windows tarvel_test_output)
  else()
    set(target ${name}_native_tests)
    set(sources ${ARG_PORTABLE})
    set(libs tarvel_portable)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${libs} ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_precompile_headers(${target} REUSE_FROM tarvel_test_header)
  target_compile_definitions(${target} PRIVATE
    TARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  tarvel_target_warnings(${target})
  target_compile_options(${target} PRIVATE ${TARVEL_TEST_WARNINGS} ${TARVEL_TEST_OPTIMIZATION})
  if(TARVEL_KIND STREQUAL windows)
    tarvel_mark_profile(${target})
  endif()
  # A property with an empty value would swallow the next one's name.
  set(properties TIMEOUT ${TARVEL_TEST_TIMEOUT})
  if(TARVEL_TEST_FIXTURES)
    list(APPEND properties FIXTURES_REQUIRED ${TARVEL_TEST_FIXTURES})
  endif()
  if(ARG_RUNS_INSTALLER AND TARVEL_KIND STREQUAL windows)
    add_dependencies(${target} installer)
    list(APPEND properties RESOURCE_LOCK installer COST ${TARVEL_LOCKED_TEST_COST})
  endif()
  if(ARG_SHOWS_WINDOWS AND TARVEL_KIND STREQUAL windows)
    list(APPEND properties RESOURCE_GROUPS display:1)
  endif()
  # Listing happens when CTest starts, inside the harness's display and
  # network namespace, so the build itself never runs Wine.
  gtest_discover_tests(${target}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${properties})
endfunction()

# tarvel_script_test(name [RUNS_INSTALLER] [CLICKS] [APART] [TIMEOUT s] COMMAND ...):
# a test that is a script (shell or Python) rather than a gtest executable,
# with the same fixtures. CLICKS: it drives windows with the display's pointer
# and keyboard, and has the display to itself. APART: it runs in the second
# world of the test run (label apart), on the main prefix's copy; it must not
# use the prefixes at other DPIs, which only the first world uses.
function(tarvel_script_test name)
  cmake_parse_arguments(ARG "RUNS_INSTALLER;CLICKS;APART" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${TARVEL_TEST_TIMEOUT})
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  if(ARG_APART)
    set_tests_properties(${name} PROPERTIES LABELS apart)
  endif()
  if(ARG_RUNS_INSTALLER)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK installer COST ${TARVEL_LOCKED_TEST_COST})
  endif()
  if(ARG_CLICKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS display:2)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} FIXTURES_REQUIRED "${TARVEL_TEST_FIXTURES}"
    ENVIRONMENT "TARVEL_SOURCE_DIR=${CMAKE_SOURCE_DIR};TARVEL_BINARY_DIR=${CMAKE_BINARY_DIR};TARVEL_WINE_RUN=${TARVEL_WINE_RUN}")
endfunction()

# tarvel_probe(name SOURCES ... [RESOURCES id file ...] [DEPENDS target ...]):
# a console program with a wide wmain that tests, benchmarks or the demo start
# under Wine. RESOURCES are BinarySystem files it carries like the installer.
function(tarvel_probe name)
  cmake_parse_arguments(ARG "" "" "SOURCES;RESOURCES;DEPENDS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_RESOURCES)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
    set(lines "")
    set(files "")
    while(ARG_RESOURCES)
      list(POP_FRONT ARG_RESOURCES id file)
      string(APPEND lines "${id} BinarySystem \"${file}\"\n")
      list(APPEND files ${file})
    endwhile()
    file(WRITE ${rc} "${lines}")
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${files}")
    list(APPEND sources ${rc})
  endif()
  add_executable(${name} ${sources})
  target_link_options(${name} PRIVATE -municode)
  target_link_libraries(${name} PRIVATE tarvel_windows)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  tarvel_target_warnings(${name})
  tarvel_mark_profile(${name})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
endfunction()

# tarvel_tests_need_cloud(name [APART] [LOCK lock ...] [CASES regex]): the
# Windows tests of tarvel_tests(name) talk to the local cloud (and take the
# resource locks); with CASES, only the tests whose names match. APART: they
# run in the second world of the test run (label apart; see
# tarvel_script_test).
function(tarvel_tests_need_cloud name)
  cmake_parse_arguments(ARG "APART" "CASES" "LOCK" ${ARGN})
  set(properties "FIXTURES_REQUIRED \"${TARVEL_CLOUD_FIXTURES}\"")
  if(ARG_APART)
    string(APPEND properties " LABELS apart")
  endif()
  if(ARG_LOCK)
    string(APPEND properties " RESOURCE_LOCK \"${ARG_LOCK}\" COST ${TARVEL_LOCKED_TEST_COST}")
  endif()
  tarvel_discovered_tests_properties(${name} need_cloud "${ARG_CASES}" "${properties}")
endfunction()

# tarvel_tests_alone(name CASES regex): the Windows tests of tarvel_tests(name)
# whose names match run with no other test beside them in their prefix (they
# watch what every process on its drive does).
function(tarvel_tests_alone name)
  cmake_parse_arguments(ARG "" "CASES" "" ${ARGN})
  tarvel_discovered_tests_properties(${name} alone "${ARG_CASES}" "RUN_SERIAL TRUE")
endfunction()

# tarvel_tests_own_display(name CASES regex): the Windows tests of
# tarvel_tests(name SHOWS_WINDOWS) whose names match take both of the
# display's slots: they assert where the keyboard focus is, and a window that
# a test beside them shows takes the activation, and the focus with it. CTest
# adds resource groups to those a test has, so a second group of one slot
# beside SHOWS_WINDOWS' own makes two.
function(tarvel_tests_own_display name)
  cmake_parse_arguments(ARG "" "CASES" "" ${ARGN})
  tarvel_discovered_tests_properties(${name} own_display "${ARG_CASES}" "RESOURCE_GROUPS display:1")
endfunction()

# Sets properties on discovered tests (all of tarvel_tests(name), or those
# matching cases). Their list exists only once CTest has read the discovered
# tests, so the properties are set from a file CTest reads after that.
function(tarvel_discovered_tests_properties name what cases properties)
  set(filter "")
  if(cases)
    set(filter "  list(FILTER chosen INCLUDE REGEX \"${cases}\")\n")
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_${what}.cmake)
  file(WRITE ${file}
    "set(chosen \${${name}_tests_TESTS})\n"
    "${filter}"
    "if(chosen)\n"
    "  set_tests_properties(\${chosen} PROPERTIES ${properties})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# tarvel_wine_run_at_dpi(<dpi> <out>): sets <out> to the wine-run of a copy of
# the build's prefix whose display runs at <dpi> (tools/wine/copy-prefix-at-dpi.sh),
# made once. A prefix has one wineserver, which tools/test/at-dpi and the
# scripts that use such a copy stop when they end: their tests take the
# resource lock wineprefix-dpi<dpi>.
function(tarvel_wine_run_at_dpi dpi out)
  set(base ${TARVEL_WINEPREFIX})
  set(TARVEL_WINEPREFIX ${base}-dpi${dpi})
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/wine/copy-prefix-at-dpi.sh ${base} ${TARVEL_WINEPREFIX} ${dpi}
                  RESULT_VARIABLE copied)
  if(NOT copied EQUAL 0)
    message(FATAL_ERROR "Copying the Wine prefix for ${dpi} dpi failed")
  endif()
  set(run ${CMAKE_BINARY_DIR}/wine-run-dpi${dpi})
  configure_file(${CMAKE_SOURCE_DIR}/tools/wine/wine-run.in ${run} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${out} ${run} PARENT_SCOPE)
endfunction()

# tarvel_tests_use_shell(name CASES regex): the Windows tests of
# tarvel_tests(name) whose names match have the desktop shell open files.
# Wine's explorer.exe serves the whole desktop's shell from one process, and
# the installer's finish opens the welcome page and the product through it:
# these tests take the installer's lock so that no two ask the shell at once.
# A desktop that came up without its shell fails them all at once, whatever
# runs beside them: wine-run --start-server sees to it that it has one.
function(tarvel_tests_use_shell name)
  cmake_parse_arguments(ARG "" "CASES" "" ${ARGN})
  tarvel_discovered_tests_properties(${name} use_shell "${ARG_CASES}" "RESOURCE_LOCK installer")
endfunction()
