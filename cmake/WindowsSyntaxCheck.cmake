# On a Linux build with the MinGW-w64 cross compiler installed, every source
# of the program as the Windows build has it (the *_win.cpp twins instead of
# *_posix.cpp) is compiled with -fsyntax-only as a build step of its own
# (scripts/windows-syntax-check.sh): in parallel with the build, again only
# when the source or one of its headers changed, and never under a test's
# time limit. Headers come from TALVO_WIN64_PREFIX when it names the Windows
# dependency prefix (scripts/build-windows-deps.sh), else from the host.
find_program(TALVO_MINGW_CXX x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(NOT TALVO_MINGW_CXX OR WIN32)
  return()
endif()
set(TALVO_WIN64_PREFIX "" CACHE PATH "Windows dependency prefix (scripts/build-windows-deps.sh)")

file(GLOB_RECURSE _talvo_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER _talvo_sources EXCLUDE REGEX "_posix\\.cpp$")
set(_talvo_folder ${PROJECT_BINARY_DIR}/windows-syntax)
set(_talvo_stamps)
foreach(source IN LISTS _talvo_sources)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${source})
  set(stamp ${_talvo_folder}/${relative}.ok)
  add_custom_command(OUTPUT ${stamp}
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-syntax-check.sh ${TALVO_MINGW_CXX} ${PROJECT_SOURCE_DIR}
            "${TALVO_WIN64_PREFIX}" ${_talvo_folder}/include ${source} ${stamp}
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/scripts/windows-syntax-check.sh
    DEPFILE ${stamp}.d
    COMMENT "Checking src/${relative} for Windows"
    VERBATIM)
  list(APPEND _talvo_stamps ${stamp})
endforeach()
add_custom_target(talvo_windows_syntax ALL DEPENDS ${_talvo_stamps})
