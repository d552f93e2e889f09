# The options every target of the tree is built with, in one place: the
# language standard, the warnings, the sanitizers, the hardening Debian's
# build flags give, and the sections the linker may drop.
# zarvek_set_options(TARGET) applies them; every library, program, test,
# benchmark and fuzz target of the tree is made through it.

include(CheckPIESupported)
check_pie_supported()

# Whether the C library's checked calls are in (1 or 0, a generator
# expression): they need an optimised build (glibc warns otherwise), and the
# sanitizers check the same accesses themselves.
set(ZARVEK_FORTIFIED "$<AND:$<NOT:$<CONFIG:Debug>>,$<NOT:$<BOOL:${ZARVEK_SANITIZE}>>>")

function(zarvek_set_options target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    # Nothing of its own is compiled.
    target_compile_features(${target} INTERFACE cxx_std_20)
    return()
  endif()

  set_target_properties(${target} PROPERTIES
    CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
    # Every program is a position-independent executable (PIE), so its
    # addresses are laid out anew at each start.
    POSITION_INDEPENDENT_CODE ON)

  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZARVEK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()

  # Hardening. The password gate runs set-user-id: a stack smash ends the
  # program, the C library checks the sizes it can see, and the relocations
  # are read-only before the first line of ours runs.
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  target_compile_options(${target} PRIVATE
    $<${ZARVEK_FORTIFIED}:-U_FORTIFY_SOURCE> $<${ZARVEK_FORTIFIED}:-D_FORTIFY_SOURCE=2>)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
  endif()

  # Each function and object in a section of its own, so that the linker's
  # --gc-sections drops what no program reaches (the libraries are shared by
  # programs that use different parts of them). Not for the fuzzers, whose
  # coverage sections are kept by the sanitizer's own rules.
  if(NOT ZARVEK_FUZZ)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -Wl,--gc-sections)
    endif()
  endif()

  if(ZARVEK_FUZZ)
    # Coverage for the fuzzers in every library they reach.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(ZARVEK_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
