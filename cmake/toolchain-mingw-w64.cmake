# Cross-compiles for Windows x86-64 with Debian's MinGW-w64 (posix threads, so
# std::thread works) against static libraries in one prefix, the one that
# scripts/build-windows-deps.sh fills. The programs link their runtime
# statically, so an .exe needs nothing beyond the system DLLs; tests run under
# Wine through the emulator.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
#         -DTALVO_WIN64_PREFIX=<prefix>        (or TALVO_WIN64_PREFIX in the environment)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVO_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TALVO_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TALVO_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# The prefix travels into try_compile projects through the environment.
if(NOT TALVO_WIN64_PREFIX)
  set(TALVO_WIN64_PREFIX "$ENV{TALVO_WIN64_PREFIX}")
endif()
if(NOT TALVO_WIN64_PREFIX)
  message(FATAL_ERROR "set TALVO_WIN64_PREFIX to the prefix scripts/build-windows-deps.sh printed")
endif()
set(ENV{TALVO_WIN64_PREFIX} "${TALVO_WIN64_PREFIX}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALVO_WIN64_PREFIX)

# Libraries, headers and packages come from the prefix (and the compiler's own
# sysroot), never from the host; programs run during the build are host ones.
# The prefix's real path too: its .pc files may name it rather than a link to it.
file(REAL_PATH "${TALVO_WIN64_PREFIX}" _talvo_win64_prefix_real)
set(CMAKE_FIND_ROOT_PATH "${TALVO_WIN64_PREFIX}" "${_talvo_win64_prefix_real}" /usr/${TALVO_MINGW_TRIPLE})
set(CMAKE_PREFIX_PATH "${TALVO_WIN64_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the prefix, and static linking needs Libs.private too.
set(ENV{PKG_CONFIG_LIBDIR} "${TALVO_WIN64_PREFIX}/lib/pkgconfig:${TALVO_WIN64_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# Self-contained executables: no libgcc/libstdc++/winpthread DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine, through a wrapper that names the status of a program that failed.
set(CMAKE_CROSSCOMPILING_EMULATOR sh "${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh")
