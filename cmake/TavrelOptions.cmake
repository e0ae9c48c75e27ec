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
