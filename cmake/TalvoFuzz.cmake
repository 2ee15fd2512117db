# Compiler settings of the fuzz build (-DTALVO_BUILD_FUZZ=ON), a build of its
# own: every unit is compiled with libFuzzer's coverage hooks and with
# AddressSanitizer and UndefinedBehaviorSanitizer, so the fuzz targets see and
# check the product code itself. Needs clang (Debian: clang-16 and
# libclang-rt-16-dev).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TALVO_BUILD_FUZZ needs clang, e.g. -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined -g -O1)
add_link_options(-fsanitize=address,undefined)

# libstdc++ 12 declares std::expected only when __cpp_concepts reports C++20's
# final concepts (202002). Clang before 19 implements what <expected> uses
# (conditionally trivial special members) but still reports 201907.
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wno-builtin-macro-redefined>"
                      "$<$<COMPILE_LANGUAGE:CXX>:-U__cpp_concepts>"
                      "$<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L>")
endif()
