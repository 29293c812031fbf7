# Shared build helpers: one library target per subsystem folder, one test
# executable per test folder.

find_package(PkgConfig REQUIRED)
pkg_check_modules(ALLEGRO4 IMPORTED_TARGET allegro)

# mw_library(NAME [DEPS targets...]): every .cpp/.c of the calling folder
# becomes library NAME; the repository root is on its include path. A folder
# of headers only becomes an interface target, so that what uses it still
# names it as a dependency (and the layering check sees the link).
function(mw_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# mw_test(NAME [DEPS targets...] [LABELS labels...]): every *_test.cpp of the
# calling folder, plus any other .cpp there as helpers, becomes one GoogleTest
# executable NAME whose cases are registered with CTest. Tests run from the
# build folder; MW_SOURCE_DIR and MW_BINARY_DIR tell them where things are.
function(mw_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    MW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MW_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # A test that hangs (a stuck X client, say) fails after ten minutes
  # instead of holding the whole run for CTest's default of 25.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
endfunction()
