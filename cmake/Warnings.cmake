# Warning flags shared by every target of ours.
add_library(kestrel_warnings INTERFACE)
target_compile_options(kestrel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
# GCC's own spelling; clang (the fuzz preset) has no -Wshadow=local.
target_compile_options(kestrel_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(KESTREL_WERROR)
  target_compile_options(kestrel_warnings INTERFACE -Werror)
endif()
