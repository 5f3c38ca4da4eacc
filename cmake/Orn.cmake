# Project build functions. Folders are found automatically: a folder with a CMakeLists.txt is added, and a
# library compiles every source below it except in subfolders that have their own CMakeLists.txt.

set(ORN_WARNINGS -Wall -Wextra -Werror)

# Targets that a mode does not run are left out of "all"; they still build when something needs them.
if(ORN_MODE STREQUAL "asan")
  set(ORN_LIB_EXCLUDE "")
else()
  set(ORN_LIB_EXCLUDE EXCLUDE_FROM_ALL)
endif()

# Adds DIR when it has a CMakeLists.txt, then every folder below it that has one (nested targets included).
function(orn_add_subdirs dir)
  set(abs "${CMAKE_SOURCE_DIR}/${dir}")
  if(NOT IS_DIRECTORY "${abs}")
    return()
  endif()
  if(EXISTS "${abs}/CMakeLists.txt")
    add_subdirectory("${abs}" "${CMAKE_BINARY_DIR}/${dir}")
  endif()
  file(GLOB children LIST_DIRECTORIES true "${abs}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(leaf "${child}" NAME)
    if(IS_DIRECTORY "${child}" AND NOT leaf MATCHES "^(\\.|corpus|build)")
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${child}")
      orn_add_subdirs("${rel}")
    endif()
  endforeach()
endfunction()

# Lists sources under the current folder, leaving out subfolders that are targets of their own.
function(_orn_collect_sources out)
  set(patterns ${ARGN})
  set(globs "")
  foreach(p IN LISTS patterns)
    list(APPEND globs "${CMAKE_CURRENT_SOURCE_DIR}/${p}")
  endforeach()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${globs})
  set(result "")
  foreach(f IN LISTS all)
    get_filename_component(d "${f}" DIRECTORY)
    set(owned TRUE)
    while(NOT d STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      if(EXISTS "${d}/CMakeLists.txt")
        set(owned FALSE)
        break()
      endif()
      get_filename_component(d "${d}" DIRECTORY)
    endwhile()
    if(owned)
      list(APPEND result "${f}")
    endif()
  endforeach()
  list(SORT result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(_orn_own_target t)
  target_compile_options(${t} PRIVATE ${ORN_WARNINGS})
  target_include_directories(${t} PUBLIC "${CMAKE_SOURCE_DIR}")
endfunction()

# orn_library(<target> [DEPS <public deps...>] [PRIVATE_DEPS <deps...>])
function(orn_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  _orn_collect_sources(srcs "*.cpp" "*.c")
  if(srcs)
    add_library(${name} STATIC ${ORN_LIB_EXCLUDE} ${srcs})
    _orn_own_target(${name})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_PRIVATE_DEPS})
  endif()
endfunction()

# orn_library_part(<target>): adds this folder's sources to <target>, a library made in a parent folder
# (added before this one by orn_add_subdirs), for a folder that must not fall into its nearer parent's target.
function(orn_library_part name)
  if(NOT TARGET ${name})
    message(FATAL_ERROR "orn_library_part: ${name} is not a target yet")
  endif()
  _orn_collect_sources(srcs "*.cpp" "*.c")
  if(srcs)
    target_sources(${name} PRIVATE ${srcs})
  endif()
endfunction()

# orn_shared_library(<target> [OUTPUT_NAME <name>] [SOURCES <files...>] [DEFINES <macros...>] [DEPS <deps...>]):
# a shared library with the project's warnings and hidden symbols (exports are marked in the source). Without
# SOURCES it compiles the folder's sources as orn_library does; the file lands in this folder's build folder.
function(orn_shared_library name)
  cmake_parse_arguments(A "" "OUTPUT_NAME" "SOURCES;DEFINES;DEPS" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    _orn_collect_sources(srcs "*.cpp" "*.c")
  endif()
  add_library(${name} SHARED ${ORN_LIB_EXCLUDE} ${srcs})
  _orn_own_target(${name})
  set_target_properties(${name} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  target_compile_definitions(${name} PRIVATE ${A_DEFINES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# orn_executable(<target> [DEPS <deps...>]): a program built in the asan and release modes.
function(orn_executable name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _orn_collect_sources(srcs "*.cpp")
  if(ORN_MODE STREQUAL "asan" OR ORN_MODE STREQUAL "release")
    add_executable(${name} ${srcs})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${srcs})
  endif()
  _orn_own_target(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# orn_proto_library(<target> PROTOS <files relative to this folder...>): protoc at build time. Files import each
# other as "protocol/<name>.proto"; generated headers are included as "protocol/<name>.pb.h".
function(orn_proto_library name)
  cmake_parse_arguments(A "" "" "PROTOS;DEPS" ${ARGN})
  file(RELATIVE_PATH reldir "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(gen_srcs "")
  set(gen_hdrs "")
  foreach(p IN LISTS A_PROTOS)
    get_filename_component(stem "${p}" NAME_WE)
    set(cc "${CMAKE_BINARY_DIR}/${reldir}/${stem}.pb.cc")
    set(h "${CMAKE_BINARY_DIR}/${reldir}/${stem}.pb.h")
    add_custom_command(
      OUTPUT "${cc}" "${h}"
      COMMAND protobuf::protoc --proto_path=${CMAKE_SOURCE_DIR} --cpp_out=${CMAKE_BINARY_DIR}
              "${CMAKE_CURRENT_SOURCE_DIR}/${p}"
      DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${p}" protobuf::protoc
      COMMENT "protoc ${reldir}/${p}"
      VERBATIM)
    list(APPEND gen_srcs "${cc}")
    list(APPEND gen_hdrs "${h}")
  endforeach()
  add_library(${name} STATIC ${ORN_LIB_EXCLUDE} ${gen_srcs} ${gen_hdrs})
  target_include_directories(${name} SYSTEM PUBLIC "${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PUBLIC protobuf::libprotobuf ${A_DEPS})
  # Generated code is not ours: no -Werror there.
  target_compile_options(${name} PRIVATE -w)
endfunction()

# orn_test(<name> LABEL <area> [DEPS <deps...>]): GoogleTest executables from the *Test.cpp files of this folder
# and its subfolders that are not targets of their own (label <area>), and their *ThreadedTest.cpp files
# (labels <area> and threaded). The tsan mode builds only the latter.
include(GoogleTest)
# Each test runs in a process of its own: without PIE the loader has no relocations to apply to the program
# (a battle test program has 2.4 million), about a quarter of a short test's CPU. Sanitized asan mode only.
if(ORN_MODE STREQUAL "asan")
  set(ORN_TEST_LINK_OPTIONS -no-pie)
else()
  set(ORN_TEST_LINK_OPTIONS "")
endif()
# Tests are listed right after each test program links, in parallel with the rest of the build: listed
# before a test run instead, every relinked program was listed one after another (some 17 s for the twenty
# that link the battle library) before the first test started.
set(ORN_TEST_DISCOVERY DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 60)

# orn_label_depends(<label> <targets...>): adds targets to tests-<label>, which builds what `ctest -L <label>`
# runs (each orn_test program adds itself, each orn_smoke_test the programs its command names; a program that
# reads another built file at run time depends on it) and nothing else, so
# an edit relinks only those: `cmake --build build/asan --target tests-battle && ctest -L battle`.
function(orn_label_depends label)
  if(NOT TARGET tests-${label})
    add_custom_target(tests-${label})
  endif()
  add_dependencies(tests-${label} ${ARGN})
endfunction()

function(orn_test name)
  cmake_parse_arguments(A "" "LABEL" "DEPS" ${ARGN})
  _orn_collect_sources(all "*Test.cpp")
  _orn_collect_sources(threaded "*ThreadedTest.cpp")
  set(plain ${all})
  if(threaded)
    list(REMOVE_ITEM plain ${threaded})
  endif()
  if(plain AND ORN_MODE STREQUAL "asan")
    add_executable(${name} ${plain})
    _orn_own_target(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest GTest::gtest_main)
    target_link_options(${name} PRIVATE ${ORN_TEST_LINK_OPTIONS})
    gtest_discover_tests(${name} ${ORN_TEST_DISCOVERY} PROPERTIES LABELS "${A_LABEL}")
    orn_label_depends(${A_LABEL} ${name})
  endif()
  if(threaded)
    add_executable(${name}_threaded ${threaded})
    _orn_own_target(${name}_threaded)
    target_link_libraries(${name}_threaded PRIVATE ${A_DEPS} GTest::gmock GTest::gtest GTest::gtest_main)
    target_link_options(${name}_threaded PRIVATE ${ORN_TEST_LINK_OPTIONS})
    gtest_discover_tests(${name}_threaded ${ORN_TEST_DISCOVERY} PROPERTIES LABELS "${A_LABEL}")
    orn_label_depends(${A_LABEL} ${name}_threaded)
    orn_label_depends(threaded ${name}_threaded)
    # A discovered test takes one label through PROPERTIES; the second is set once discovery has listed them.
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_threaded_labels.cmake")
    file(WRITE "${labels_file}"
         "if(DEFINED ${name}_threaded_TESTS)\n"
         "  set_tests_properties(\${${name}_threaded_TESTS} PROPERTIES LABELS \"${A_LABEL};threaded\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
endfunction()

# _orn_test_command(<test> <label> <cmd...>): tests-<label> builds every target the command names as
# $<TARGET_FILE:...>, and the command's words are written to test-commands/<test>.txt for
# tools/check-label-depends (CTest lists no command for a program not built yet).
set(ORN_TEST_COMMANDS_DIR "${CMAKE_BINARY_DIR}/test-commands")
function(_orn_test_command test label)
  set(targets "")
  foreach(word IN LISTS ARGN)
    string(REGEX MATCHALL "\\$<TARGET_FILE:[^>]+>" refs "${word}")
    foreach(ref IN LISTS refs)
      string(REGEX REPLACE "^\\$<TARGET_FILE:([^>]+)>$" "\\1" target "${ref}")
      list(APPEND targets ${target})
    endforeach()
  endforeach()
  if(targets)
    list(REMOVE_DUPLICATES targets)
    orn_label_depends(${label} ${targets})
  endif()
  list(JOIN ARGN "\n" words)
  file(GENERATE OUTPUT "${ORN_TEST_COMMANDS_DIR}/${test}.txt" CONTENT "${words}\n")
endfunction()

# orn_smoke_test(<name> LABEL <area> COMMAND <cmd...> [DEPENDS <targets...>]): a plain CTest test, asan mode
# only; tests-<area> builds the programs its command names and the DEPENDS targets (those making the files
# it names by path, such as the package).
function(orn_smoke_test name)
  cmake_parse_arguments(A "" "LABEL" "COMMAND;DEPENDS" ${ARGN})
  if(ORN_MODE STREQUAL "asan")
    add_test(NAME ${name} COMMAND ${A_COMMAND})
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABEL}")
    _orn_test_command(${name} ${A_LABEL} ${A_COMMAND})
    if(A_DEPENDS)
      orn_label_depends(${A_LABEL} ${A_DEPENDS})
    endif()
  endif()
endfunction()

# orn_bench(<name> [DEPS <deps...>]): a Google Benchmark program with the project's main and allocation
# counter; its smoke run is a CTest test labelled bench, which lists its targets in ORN_BENCH_TARGETS_DIR
# (tools/bench-report --table prints them).
set(ORN_BENCH_TARGETS_DIR "${CMAKE_BINARY_DIR}/bench-targets")
function(orn_bench name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _orn_collect_sources(srcs "*.cpp")
  add_executable(${name} ${srcs})
  _orn_own_target(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} orn_bench_main)
  file(MAKE_DIRECTORY "${ORN_BENCH_TARGETS_DIR}")
  add_test(NAME bench_${name} COMMAND ${name} --benchmark_min_time=0.01
                                      "--orn_targets=${ORN_BENCH_TARGETS_DIR}/${name}.tsv")
  set_tests_properties(bench_${name} PROPERTIES LABELS "bench")
  _orn_test_command(bench_${name} bench $<TARGET_FILE:${name}>)
endfunction()

# orn_fuzz(<name> [DEPS <deps...>]): a libFuzzer target run for ORN_FUZZ_SECONDS over its committed corpus.
set(ORN_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs in its CTest test")
function(orn_fuzz name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _orn_collect_sources(srcs "*.cpp")
  add_executable(${name} ${srcs} "${CMAKE_SOURCE_DIR}/fuzz/support/FuzzExit.cpp")
  _orn_own_target(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer -Wl,--wrap=exit)
  # New inputs go to a scratch folder in the build tree, never into the committed corpus.
  set(work "${CMAKE_CURRENT_BINARY_DIR}/corpus-work")
  file(MAKE_DIRECTORY "${work}")
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${ORN_FUZZ_SECONDS} -print_final_stats=1 -rss_limit_mb=4096
                   "${work}" "${CMAKE_CURRENT_SOURCE_DIR}/corpus")
  set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 300)
  _orn_test_command(${name} fuzz $<TARGET_FILE:${name}>)
endfunction()
