# Builds JoinStub.exe with mingw in a sub-build of this tree (for size,
# nothing else in it) and sets KMR_JOIN_STUB_EXE to the program made.
# kmr_embed_stub(TARGET) gives a Windows program the image as resource
# "BinaryFile" 141, language 1033.
include(ExternalProject)

set(KMR_JOIN_STUB_DIR "${CMAKE_BINARY_DIR}/join_stub")
set(KMR_JOIN_STUB_EXE "${KMR_JOIN_STUB_DIR}/sfx/stub/JoinStub.exe")
# The name app/ knows the image by.
set(KMR_STUB_IMAGE_FILE "${KMR_JOIN_STUB_EXE}")
find_program(KMR_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT KMR_MINGW_CXX)
  message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix not found: the self-joining stub can not be built "
                      "(run scripts/bootstrap.sh)")
endif()

ExternalProject_Add(join_stub_build
  SOURCE_DIR "${CMAKE_SOURCE_DIR}"
  BINARY_DIR "${KMR_JOIN_STUB_DIR}"
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DKMR_STUB_ONLY=ON
    -DKMR_TESTS=OFF
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${KMR_JOIN_STUB_EXE}"
  USES_TERMINAL_BUILD ON)

function(kmr_embed_stub target)
  set(rc "${CMAKE_BINARY_DIR}/stub_image.rc")
  file(WRITE "${rc}.in"
    "// Generated: the self-joining stub carried by this program.\n"
    "LANGUAGE 9, 1\n"
    "141 BinaryFile \"${KMR_JOIN_STUB_EXE}\"\n")
  configure_file("${rc}.in" "${rc}" COPYONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${KMR_JOIN_STUB_EXE}")
  add_dependencies(${target} join_stub_build)
endfunction()
