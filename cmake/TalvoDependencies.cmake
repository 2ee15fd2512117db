# Third-party libraries. On Linux they come from Debian's packages through
# pkg-config; on Windows from the vcpkg manifest (vcpkg.json), whose ports ship
# CMake configs and pkg-config files under the same names.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
if(WIN32)
  # A static libcrypto uses Winsock (its socket BIOs) and the certificate
  # store API; the imported target does not say so.
  set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32)
endif()

pkg_check_modules(SECP256K1 REQUIRED IMPORTED_TARGET libsecp256k1)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
find_package(OpenGL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

if(TALVO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TALVO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
