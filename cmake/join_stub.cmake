# JoinStub.exe is built by its own small project (joinstub/), for size, with
# the toolchain file KMR_STUB_TOOLCHAIN; KMR_JOIN_STUB_EXE is the program it
# makes: 32-bit x86, so that it runs on every Windows a recipient has.
# kmr_embed_stub(TARGET) makes a program carry that image: on Windows as
# resource "BinaryFile" 141, language 1033, elsewhere linked in as bytes.
include(ExternalProject)

set(KMR_STUB_TOOLCHAIN "${KMR_SOURCE_DIR}/cmake/mingw-w64-i686.cmake" CACHE FILEPATH
    "Toolchain file the self-joining program is built with")
# Build trees from when the stub was 64-bit cached that toolchain.
if(KMR_STUB_TOOLCHAIN STREQUAL "${KMR_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake")
  set(KMR_STUB_TOOLCHAIN "${KMR_SOURCE_DIR}/cmake/mingw-w64-i686.cmake" CACHE FILEPATH
      "Toolchain file the self-joining program is built with" FORCE)
endif()
if(NOT EXISTS "${KMR_STUB_TOOLCHAIN}")
  message(FATAL_ERROR "KMR_STUB_TOOLCHAIN: ${KMR_STUB_TOOLCHAIN} does not exist")
endif()
# The compiler the toolchain names must be there, or no build can carry a stub.
file(STRINGS "${KMR_STUB_TOOLCHAIN}" kmr_stub_cxx_line REGEX "^set\\(CMAKE_CXX_COMPILER ")
string(REGEX REPLACE "^set\\(CMAKE_CXX_COMPILER ([^ )]+).*" "\\1" kmr_stub_cxx "${kmr_stub_cxx_line}")
find_program(KMR_STUB_CXX "${kmr_stub_cxx}")
if(NOT KMR_STUB_CXX)
  message(FATAL_ERROR "${kmr_stub_cxx} not found: the self-joining stub can not be built "
                      "(run scripts/bootstrap.sh)")
endif()

# Not join_stub/: build trees from before the stub had a project of its own
# hold a cache of the whole tree there.
set(KMR_JOIN_STUB_DIR "${CMAKE_BINARY_DIR}/joinstub")
set(KMR_JOIN_STUB_EXE "${KMR_JOIN_STUB_DIR}/JoinStub.exe")
set(KMR_STUB_IMAGE_ID 141)
include(${KMR_SOURCE_DIR}/cmake/stub_ceiling.cmake)
set(KMR_STUB_IMAGE_LANGUAGE 1033)

ExternalProject_Add(join_stub_build
  SOURCE_DIR "${KMR_SOURCE_DIR}/joinstub"
  BINARY_DIR "${KMR_JOIN_STUB_DIR}"
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${KMR_STUB_TOOLCHAIN}"
    -DCMAKE_BUILD_TYPE=MinSizeRel
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${KMR_JOIN_STUB_EXE}"
  USES_TERMINAL_BUILD ON)

# The image and the engine's access to it (EmbeddedStubImage), built once
# for every program that carries it.
if(WIN32)
  math(EXPR kmr_primary "${KMR_STUB_IMAGE_LANGUAGE} & 1023")
  math(EXPR kmr_sub "${KMR_STUB_IMAGE_LANGUAGE} >> 10")
  set(KMR_STUB_IMAGE_RC "${CMAKE_BINARY_DIR}/stub_image.rc")
  file(CONFIGURE OUTPUT "${KMR_STUB_IMAGE_RC}" CONTENT "// Generated: the self-joining stub carried by this program.
LANGUAGE ${kmr_primary}, ${kmr_sub}
${KMR_STUB_IMAGE_ID} BinaryFile \"${KMR_JOIN_STUB_EXE}\"
")
  kmr_library(kmr_stub_image SOURCES "${KMR_SOURCE_DIR}/engine/sfx/stub_image_resource.cpp" LINKS kmr_engine)
else()
  set(kmr_stub_image_data "${CMAKE_BINARY_DIR}/stub_image_data.cpp")
  add_custom_command(OUTPUT "${kmr_stub_image_data}"
    COMMAND ${CMAKE_COMMAND} "-DINPUT=${KMR_JOIN_STUB_EXE}" "-DOUTPUT=${kmr_stub_image_data}"
            -P "${KMR_SOURCE_DIR}/cmake/embed_file.cmake"
    DEPENDS "${KMR_JOIN_STUB_EXE}" join_stub_build "${KMR_SOURCE_DIR}/cmake/embed_file.cmake"
    COMMENT "Embedding the stub image"
    VERBATIM)
  kmr_library(kmr_stub_image SOURCES "${KMR_SOURCE_DIR}/engine/sfx/stub_image_linked.cpp" "${kmr_stub_image_data}"
              LINKS kmr_engine)
endif()
target_compile_definitions(kmr_stub_image PRIVATE KMR_STUB_IMAGE_ID=${KMR_STUB_IMAGE_ID}
                           KMR_STUB_IMAGE_LANGUAGE=${KMR_STUB_IMAGE_LANGUAGE})
add_dependencies(kmr_stub_image join_stub_build)

function(kmr_embed_stub target)
  target_link_libraries(${target} PRIVATE kmr_stub_image)
  if(WIN32)
    # The resource goes into the program itself, where the reader looks.
    target_sources(${target} PRIVATE "${KMR_STUB_IMAGE_RC}")
    set_source_files_properties("${KMR_STUB_IMAGE_RC}" PROPERTIES OBJECT_DEPENDS "${KMR_JOIN_STUB_EXE}")
  endif()
  add_dependencies(${target} join_stub_build)
endfunction()
