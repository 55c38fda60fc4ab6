# Shared build helpers.
include(GoogleTest)

# The programs with Hostile suites: the sanitizer run of CI builds only these.
add_custom_target(hostile_tests)

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_library(MAD_LIBRARY mad REQUIRED)
find_path(MAD_INCLUDE_DIR mad.h REQUIRED)
find_package(Threads REQUIRED)

# The CPUs every test runs on: generated code must work with and without Wireless MMX.
set(KOVA_TEST_CPUS pxa270 arm926)

# kova_add_tests(<module-name> [ONE_CPU] LIBS <libs...> [INCLUDES <folders...>])
# Every tests/*_test.cpp of the calling folder becomes one test program <module>_<file>, linked
# with GoogleTest and LIBS, and each of its cases is registered once per CPU (<case>.pxa270,
# <case>.arm926). ONE_CPU: a module without CPU-dependent or generated code runs on arm926 only;
# a test file of such a module that does reach generated code names "KOVA_TEST_BOTH_CPUS" in it. Tests see the source and build folders through KOVA_SOURCE_DIR/KOVA_BUILD_DIR.
# Suites whose name contains "Hostile" are the mutation tests that CI also runs in the sanitizer build.
# A file that names "Hostile" anywhere is built there whole: a large test file keeps its Hostile
# suites in a file of their own (<name>_hostile_test.cpp, the set-up they share in a header).
# A test file naming "KOVA_TEST_RUN_SERIAL" measures in real time: ctest runs its cases alone.
# A test file that copies, loads, runs or reads a build product names the targets that make it on a
# line "KOVA_TEST_USES <target>..." (the names up to another character, such as a colon before a
# note): each is built before the test program, which reaches it only through KOVA_PRODUCT(<target>)
# (cehost/tests/build_product.h).
# CPU share: a case takes 4 slots of the "cpu" resource (a core's worth, in quarters); a file
# naming "KOVA_TEST_CPU_QUARTERS <n>" (1-3) holds sessions that mostly wait on the device's clock,
# so that scripts/test, which gives ctest four slots a core, runs several of them beside one
# another on a core. A plain ctest run without a resource file ignores the slots.
function(kova_add_tests module)
  cmake_parse_arguments(ARG "ONE_CPU" "" "LIBS;SOURCES;INCLUDES" ${ARGN})
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  # Every test of the folder has the module's label and the folder's (ctest -L avi). Labels of a
  # folder are kept by ctest for the cases that the discovery adds at test time too.
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  string(TOLOWER "${folder}" folder)
  set_property(DIRECTORY APPEND PROPERTY LABELS ${module} ${folder})
  foreach(file ${test_files})
    get_filename_component(name ${file} NAME_WE)
    set(target ${module}_${name})
    add_executable(${target} ${file} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main Threads::Threads)
    target_compile_definitions(${target} PRIVATE
      KOVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KOVA_BUILD_DIR="${PROJECT_BINARY_DIR}"
      # The test's own folder (its reference pictures).
      KOVA_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
    # Test helpers shared across modules live beside cehost's tests: every module sits on cehost.
    # INCLUDES: the folders of the other test helpers that a module's tests use.
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cehost/tests ${ARG_INCLUDES})
    if(KOVA_SANITIZE)
      # The sanitizer run checks the system's code, built as ever; the test programs' own code
      # (GoogleTest's macros, heavy to optimise) compiles at -Og in about 40 % of the time.
      target_compile_options(${target} PRIVATE -Og)
    endif()
    file(STRINGS ${file} uses REGEX "KOVA_TEST_USES( +[A-Za-z0-9_]+)+")
    foreach(line ${uses})
      string(REGEX REPLACE ".*KOVA_TEST_USES(( +[A-Za-z0-9_]+)+).*" "\\1" line "${line}")
      string(REGEX MATCHALL "[A-Za-z0-9_]+" products "${line}")
      set_property(TARGET ${target} APPEND PROPERTY KOVA_TEST_USES ${products})
      set_property(GLOBAL APPEND PROPERTY KOVA_TESTS_USING_PRODUCTS ${target})
    endforeach()
    file(STRINGS ${file} hostile REGEX "Hostile" LIMIT_COUNT 1)
    if(hostile)
      add_dependencies(hostile_tests ${target})
    endif()
    set(cpus ${KOVA_TEST_CPUS})
    if(ARG_ONE_CPU)
      file(STRINGS ${file} both REGEX "KOVA_TEST_BOTH_CPUS" LIMIT_COUNT 1)
      if(NOT both)
        set(cpus arm926)
      endif()
    endif()
    file(STRINGS ${file} serial REGEX "KOVA_TEST_RUN_SERIAL" LIMIT_COUNT 1)
    set(run_serial FALSE)
    if(serial)
      set(run_serial TRUE)
    endif()
    file(STRINGS ${file} share REGEX "KOVA_TEST_CPU_QUARTERS [1-3]" LIMIT_COUNT 1)
    set(quarters 4)
    set(cost 0)
    if(share)
      string(REGEX REPLACE ".*KOVA_TEST_CPU_QUARTERS ([1-3]).*" "\\1" quarters "${share}")
      # Long waits started first leave the short cases to fill the end of the run.
      set(cost 1000)
    endif()
    # "quick": the files that run no session or end-to-end program and take no measured time
    # (ctest -L quick). A file that is slow for another reason names "KOVA_TEST_NOT_QUICK".
    set(quick)
    if(NOT share AND NOT serial)
      file(STRINGS ${file} slow REGEX "KOVA_TEST_NOT_QUICK" LIMIT_COUNT 1)
      if(NOT slow)
        set(quick LABELS quick)
      endif()
    endif()
    # TIMEOUT only ends a hang: sessions play in the device's real time, longer on a busy host.
    foreach(cpu ${cpus})
      gtest_discover_tests(${target}
        TEST_SUFFIX .${cpu}
        # A parameterised case is named by its suite's name generator alone: the printed value
        # that ctest would add can hold the bytes of pointers, which differ from build to build.
        NO_PRETTY_VALUES
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 300
        PROPERTIES ENVIRONMENT "KOVA_CPU=${cpu}" TIMEOUT 1800 RUN_SERIAL ${run_serial}
          RESOURCE_GROUPS "cpu:${quarters}" COST ${cost} ${quick})
    endforeach()
  endforeach()
endfunction()

# The products that the test programs name (KOVA_TEST_USES), once every target is defined: each
# is a dependency of the program, and its path the program's KOVA_PRODUCT_<target>: the file of
# a program or library, or the KOVA_PRODUCT_FILE that a custom target declares for what it makes.
function(kova_give_products)
  get_property(tests GLOBAL PROPERTY KOVA_TESTS_USING_PRODUCTS)
  list(REMOVE_DUPLICATES tests)
  foreach(test ${tests})
    get_target_property(products ${test} KOVA_TEST_USES)
    list(REMOVE_DUPLICATES products)
    foreach(product ${products})
      if(NOT TARGET ${product})
        message(FATAL_ERROR "${test}: KOVA_TEST_USES names ${product}, which is no target")
      endif()
      get_target_property(type ${product} TYPE)
      if(type STREQUAL "UTILITY")
        get_target_property(path ${product} KOVA_PRODUCT_FILE)
        if(NOT path)
          message(FATAL_ERROR "${test}: KOVA_TEST_USES names ${product}, which declares no KOVA_PRODUCT_FILE")
        endif()
      else()
        set(path "$<TARGET_FILE:${product}>")
      endif()
      add_dependencies(${test} ${product})
      target_compile_definitions(${test} PRIVATE KOVA_PRODUCT_${product}="${path}")
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL kova_give_products)

# kova_session_program(<target> <source> LIBS <link items...> [INCLUDES <folders...>])
# A program of the emulated device that a session test drives (a demo application or a test
# screen; the test names it in KOVA_TEST_USES): built like the system's code with LIBS (cehost's
# process entry among them). Nothing without the process entry.
function(kova_session_program target source)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  if(NOT TARGET cehost_main)
    return()
  endif()
  add_executable(${target} ${source})
  kova_system_code(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
endfunction()

# kova_system_code(<target>): the system's own code builds without exceptions and RTTI.
function(kova_system_code target)
  target_compile_options(${target} PRIVATE ${KOVA_SYSTEM_FLAGS})
endfunction()

# kova_library(<target> <source-glob>...): a static library of the system's code from the files
# that match; while a module has no sources yet it is an empty library, so the tree always builds.
function(kova_library target)
  file(GLOB sources CONFIGURE_DEPENDS ${ARGN})
  if(NOT sources)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${empty} "// no sources yet\n")
    set(sources ${empty})
  endif()
  add_library(${target} STATIC ${sources})
  kova_system_code(${target})
endfunction()
