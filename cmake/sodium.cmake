# libsodium: Debian's libsodium natively; for Windows compiled here from the
# source package that scripts/bootstrap.sh unpacks into .deps/libsodium.
# Only what the strong cipher calls is built (Argon2id, XChaCha20-Poly1305,
# BLAKE2b, random bytes, the library's start) with the portable code of
# each: the self-joining program carries all of it.
# KMR_SODIUM_FOR_SIZE, set before this file is read, builds it for size (the
# self-joining program) but for the code whose speed shows.
if(WIN32)
  set(KMR_SODIUM_SOURCE_DIR "${KMR_SOURCE_DIR}/.deps/libsodium" CACHE PATH "Unpacked libsodium source")
  set(kmr_na "${KMR_SODIUM_SOURCE_DIR}/src/libsodium")
  if(NOT EXISTS "${kmr_na}/crypto_pwhash/argon2/argon2.c")
    message(FATAL_ERROR "libsodium source not found in ${KMR_SODIUM_SOURCE_DIR}; run scripts/bootstrap.sh")
  endif()
  file(STRINGS "${KMR_SODIUM_SOURCE_DIR}/configure.ac" kmr_na_init REGEX "^AC_INIT\\(")
  string(REGEX MATCH "\\[([0-9.]+)\\]" kmr_na_version "${kmr_na_init}")
  set(VERSION "${CMAKE_MATCH_1}")
  file(STRINGS "${KMR_SODIUM_SOURCE_DIR}/configure.ac" kmr_na_major REGEX "^SODIUM_LIBRARY_VERSION_MAJOR=")
  file(STRINGS "${KMR_SODIUM_SOURCE_DIR}/configure.ac" kmr_na_minor REGEX "^SODIUM_LIBRARY_VERSION_MINOR=")
  string(REGEX REPLACE ".*=" "" SODIUM_LIBRARY_VERSION_MAJOR "${kmr_na_major}")
  string(REGEX REPLACE ".*=" "" SODIUM_LIBRARY_VERSION_MINOR "${kmr_na_minor}")
  set(SODIUM_LIBRARY_MINIMAL_DEF "")
  set(kmr_na_generated "${CMAKE_BINARY_DIR}/sodium_include")
  configure_file("${kmr_na}/include/sodium/version.h.in" "${kmr_na_generated}/sodium/version.h" @ONLY)

  set(kmr_na_sources
    sodium/core.c sodium/runtime.c sodium/utils.c sodium/version.c sodium/codecs.c
    randombytes/randombytes.c randombytes/sysrandom/randombytes_sysrandom.c
    crypto_verify/sodium/verify.c
    crypto_generichash/crypto_generichash.c crypto_generichash/blake2b/generichash_blake2.c
    crypto_generichash/blake2b/ref/blake2b-ref.c crypto_generichash/blake2b/ref/blake2b-compress-ref.c
    crypto_generichash/blake2b/ref/generichash_blake2b.c
    crypto_pwhash/crypto_pwhash.c crypto_pwhash/argon2/argon2.c crypto_pwhash/argon2/argon2-core.c
    crypto_pwhash/argon2/argon2-encoding.c crypto_pwhash/argon2/argon2-fill-block-ref.c
    crypto_pwhash/argon2/blake2b-long.c crypto_pwhash/argon2/pwhash_argon2i.c
    crypto_pwhash/argon2/pwhash_argon2id.c
    crypto_core/hchacha20/core_hchacha20.c
    crypto_stream/chacha20/stream_chacha20.c crypto_stream/chacha20/ref/chacha20_ref.c
    crypto_stream/xchacha20/stream_xchacha20.c
    crypto_onetimeauth/crypto_onetimeauth.c crypto_onetimeauth/poly1305/onetimeauth_poly1305.c
    crypto_onetimeauth/poly1305/donna/poly1305_donna.c
    crypto_aead/xchacha20poly1305/sodium/aead_xchacha20poly1305.c
    crypto_aead/chacha20poly1305/sodium/aead_chacha20poly1305.c)
  if(KMR_SODIUM_FOR_SIZE)
    list(REMOVE_ITEM kmr_na_sources crypto_generichash/blake2b/ref/blake2b-compress-ref.c)
  endif()
  list(TRANSFORM kmr_na_sources PREPEND "${kmr_na}/")
  if(KMR_SODIUM_FOR_SIZE)
    # BLAKE2b's compression with its rounds as loops: 20 KB less of code,
    # on work that is a few dozen calls per key.
    list(APPEND kmr_na_sources "${KMR_SOURCE_DIR}/cmake/sodium_blake2b_rolled.c")
  endif()
  add_library(sodium STATIC ${kmr_na_sources} "${KMR_SOURCE_DIR}/cmake/sodium_unbuilt.c")
  # The generated version header includes its neighbours by their bare names.
  target_include_directories(sodium PUBLIC "${kmr_na_generated}" "${kmr_na}/include" "${kmr_na}/include/sodium")
  target_include_directories(sodium PRIVATE "${kmr_na_generated}/sodium")
  target_compile_definitions(sodium PUBLIC SODIUM_STATIC PRIVATE CONFIGURED=1 NATIVE_LITTLE_ENDIAN=1)
  target_compile_options(sodium PRIVATE -O2 -w)
  if(KMR_SODIUM_FOR_SIZE)
    # The stream's cipher and authenticator run over every byte of a strong
    # set and keep -O2; the key derivation's memory filling, once per key,
    # is built for size with the rest.
    target_compile_options(sodium PRIVATE -Os)
    set_source_files_properties("${kmr_na}/crypto_stream/chacha20/ref/chacha20_ref.c"
      "${kmr_na}/crypto_onetimeauth/poly1305/donna/poly1305_donna.c"
      PROPERTIES COMPILE_OPTIONS -O2)
    target_include_directories(sodium PRIVATE "${kmr_na}/crypto_generichash/blake2b/ref")
  endif()
  # The system's random numbers (RtlGenRandom).
  target_link_libraries(sodium PUBLIC advapi32)
  add_library(Sodium::sodium ALIAS sodium)
else()
  find_path(SODIUM_INCLUDE_DIR sodium.h REQUIRED)
  find_library(SODIUM_LIBRARY NAMES sodium REQUIRED)
  add_library(Sodium::sodium UNKNOWN IMPORTED)
  set_target_properties(Sodium::sodium PROPERTIES
    IMPORTED_LOCATION "${SODIUM_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${SODIUM_INCLUDE_DIR}")
endif()
