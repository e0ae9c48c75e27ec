# One interface target carries the standard, warnings and defines for every target.
add_library(tavrel_options INTERFACE)
target_compile_features(tavrel_options INTERFACE cxx_std_20)
if(MSVC)
  target_compile_options(tavrel_options INTERFACE /W4 /utf-8 /permissive-)
  target_compile_definitions(tavrel_options INTERFACE NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)
else()
  target_compile_options(tavrel_options INTERFACE -Wall -Wextra -Wpedantic)
endif()
target_compile_definitions(tavrel_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)

if(TAVREL_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "TAVREL_SANITIZE needs GCC or Clang")
  endif()
  target_compile_options(tavrel_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tavrel_options INTERFACE -fsanitize=address,undefined)
endif()

if(TAVREL_TSAN)
  if(MSVC)
    message(FATAL_ERROR "TAVREL_TSAN needs GCC or Clang")
  endif()
  if(TAVREL_SANITIZE OR TAVREL_FUZZ)
    message(FATAL_ERROR "TAVREL_TSAN cannot be combined with TAVREL_SANITIZE or TAVREL_FUZZ")
  endif()
  target_compile_options(tavrel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tavrel_options INTERFACE -fsanitize=thread)
endif()

# Every library a fuzz target links is instrumented for coverage and checked by ASan and UBSan;
# only the fuzz executables themselves link the fuzzer's main (fuzz/CMakeLists.txt).
if(TAVREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVREL_FUZZ needs Clang (CC=clang CXX=clang++)")
  endif()
  if(TAVREL_SANITIZE)
    message(FATAL_ERROR "TAVREL_FUZZ already builds with ASan + UBSan; leave TAVREL_SANITIZE off")
  endif()
  target_compile_options(tavrel_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(tavrel_options INTERFACE -fsanitize=address,undefined)
endif()
