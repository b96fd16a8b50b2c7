# Helpers shared by every area's CMakeLists.txt.

# vexa_add_library(name SOURCES ... [LIBS ...])
# A static library whose headers are included as "name/file.hpp" from src/.
function(vexa_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# vexa_add_test(name SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable; each test case becomes a CTest test.
function(vexa_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Helpers every area's tests share (a logger's capture).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# vexa_add_bench(name SOURCES ... [LIBS ...])
# A Google Benchmark executable. It is also run once as a CTest smoke test with
# VEXA_BENCH_SMOKE=1, where benchmarks shrink their inputs, so that they keep working.
function(vexa_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/support)
  add_test(NAME ${name}.smoke COMMAND ${name} --benchmark_min_time=0.001)
  set_tests_properties(${name}.smoke PROPERTIES ENVIRONMENT "VEXA_BENCH_SMOKE=1" LABELS bench)
  add_dependencies(vexa_bench_all ${name})
endfunction()

# vexa_add_fuzz(name SOURCES ... [LIBS ...])
# A libFuzzer target; scripts/test runs each for a short bounded time.
function(vexa_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # fuzz/support for the shared input reader; tests/ for header-only test data.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/tests)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  add_dependencies(vexa_fuzz_all ${name})
endfunction()

include(GoogleTest OPTIONAL)

# vexa_area_library(name [LIBS ...])
# The area's static library from every .cpp below its folder; an area that has
# only headers so far is an interface library, so that its users link the same way.
function(vexa_area_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    vexa_add_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# vexa_area_benches([LIBS ...])
# Every bench/<area>/*.cpp is one benchmark executable named after the file.
function(vexa_area_benches)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    vexa_add_bench(${stem} SOURCES ${source} LIBS ${ARG_LIBS})
    set(candidates ${source})
    vexa_take_heavy_sources(heavy candidates)
    if(heavy)
      vexa_heavy_pool(${stem})
    endif()
  endforeach()
endfunction()

# vexa_area_fuzzers([LIBS ...])
# Every fuzz/<area>/*.cpp is one libFuzzer target named after the file.
function(vexa_area_fuzzers)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    vexa_add_fuzz(${stem} SOURCES ${source} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# vexa_area_tests(name [LIBS ...])
# One test executable from every .cpp below the area's test folder.
function(vexa_area_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    vexa_add_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  endif()
endfunction()

# Translation units that instantiate the network library's templates (Beast,
# Asio) take several GB each to compile with the sanitizers, so a build as
# parallel as the machine has cores could run out of memory. They compile in a
# Ninja pool sized to the memory instead.
cmake_host_system_information(RESULT vexa_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR vexa_heavy_jobs "${vexa_memory_mib} / 7000")
if(vexa_heavy_jobs LESS 1)
  set(vexa_heavy_jobs 1)
endif()
# Several builds sharing one machine each take a smaller share.
if(VEXA_HEAVY_JOBS)
  set(vexa_heavy_jobs ${VEXA_HEAVY_JOBS})
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS vexa_heavy_compile=${vexa_heavy_jobs})

# vexa_take_heavy_sources(out_var sources_var [FOLDERS ...])
# Moves the sources of `sources_var` that include Boost.Beast or Asio, or lie
# under one of the FOLDERS (relative to the current source folder), into `out_var`.
function(vexa_take_heavy_sources out_var sources_var)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  set(light)
  set(heavy)
  foreach(source IN LISTS ${sources_var})
    set(is_heavy FALSE)
    foreach(folder IN LISTS ARG_FOLDERS)
      if(source MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
        set(is_heavy TRUE)
      endif()
    endforeach()
    if(NOT is_heavy)
      file(STRINGS ${source} hits REGEX "#include <boost/(beast|asio)")
      if(hits)
        set(is_heavy TRUE)
      endif()
    endif()
    if(is_heavy)
      list(APPEND heavy ${source})
    else()
      list(APPEND light ${source})
    endif()
  endforeach()
  set(${sources_var} ${light} PARENT_SCOPE)
  set(${out_var} ${heavy} PARENT_SCOPE)
endfunction()

# vexa_heavy_pool(target): compile the target's sources in the heavy pool.
function(vexa_heavy_pool target)
  set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE vexa_heavy_compile)
endfunction()
