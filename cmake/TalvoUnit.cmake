# talvo_add_unit(<name> [SUBFOLDERS <folders...>] [DEPS <targets...>])
#
# One static library per source folder src/<name>, target talvo_<name>.
# Every .cpp of the folder belongs to it, and every .cpp of the SUBFOLDERS
# named (a large unit's rooms); platform-specific files end in _win.cpp or
# _posix.cpp and only the one for the current system is built. A main.cpp
# (and its entry twins main_win.cpp, main_posix.cpp) is the program and stays
# out of the library.
function(talvo_add_unit name)
  cmake_parse_arguments(ARG "" "" "SUBFOLDERS;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder ${ARG_SUBFOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  list(FILTER sources EXCLUDE REGEX "/main(_win|_posix)?\\.cpp$")
  if(sources)
    add_library(talvo_${name} STATIC ${sources})
    target_include_directories(talvo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(talvo_${name} PUBLIC ${ARG_DEPS})
  else()
    # A unit whose first sources have not landed yet still exists as a target.
    add_library(talvo_${name} INTERFACE)
    target_include_directories(talvo_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(talvo_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# talvo_add_tests(<name> [DEPS <targets...>] [PROPERTIES <test properties...>]
#                 [POSIX_ONLY <files...>])
#
# One GoogleTest executable per test folder tests/<name>, target
# talvo_<name>_tests, built from every *_test.cpp there. Tests are discovered
# when ctest runs, so a build never executes them. PROPERTIES are added to
# every discovered test (for example RESOURCE_LOCK for a fixed port).
# POSIX_ONLY names test files left out of the Windows build, for tests of
# things that exist only there (Linux programs, shell scripts, X11).
function(talvo_add_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;PROPERTIES;POSIX_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(WIN32)
    foreach(file ${ARG_POSIX_ONLY})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(talvo_${name}_tests ${sources})
  target_link_libraries(talvo_${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(talvo_${name}_tests PRIVATE
    TALVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TALVO_BINARY_DIR="${PROJECT_BINARY_DIR}"
    TALVO_EXECUTABLE_SUFFIX="${CMAKE_EXECUTABLE_SUFFIX}")
  gtest_discover_tests(talvo_${name}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${name} ${ARG_PROPERTIES})
endfunction()
