# Batched compilation, for CI: each library and program compiles its sources a batch at a time, so the
# headers every file includes are compiled once a batch instead of once a file (a whole dev build in
# about 40% of the time). Off by default: a developer's build compiles each file alone, with only what
# it includes, and rebuilds one file when one changes.
#
# A name at file scope (an anonymous namespace's helper, a using-declaration) is seen by the files after
# it in the same batch. A file whose names meet a sibling's is compiled alone: kestrel_compile_alone.
option(KESTREL_UNITY "Compile each library and program in batches of sources (CI)" OFF)
if(KESTREL_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
  # GCC warns of a class whose member's type is in an anonymous namespace when the class is not in the
  # main file, meant for headers; in a batch every source is an included file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# kestrel_compile_alone(FILE...): these sources (relative to the calling folder) take no part in a batch.
function(kestrel_compile_alone)
  if(KESTREL_UNITY)
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
