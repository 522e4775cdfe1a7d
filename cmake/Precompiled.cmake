# Precompiled headers. nlohmann/json alone costs about six seconds of every translation unit that
# includes it (most of ours do, through the scene's field readers), GoogleTest and GoogleMock a few more in
# every test file: each library and test program compiles them once instead. Programs of a single
# source file take none, since there the header would be compiled twice.
option(KESTREL_PCH "Precompile the heaviest headers once per library and test program" ON)

set(KESTREL_PCH_HEADERS <nlohmann/json.hpp> <algorithm> <functional> <map> <memory> <optional> <string>
    <string_view> <unordered_map> <vector>)

# kestrel_precompile(TARGET [HEADER...]): the common headers, and the given ones, precompiled for TARGET.
function(kestrel_precompile target)
  if(KESTREL_PCH)
    target_precompile_headers(${target} PRIVATE ${KESTREL_PCH_HEADERS} ${ARGN})
  endif()
endfunction()
