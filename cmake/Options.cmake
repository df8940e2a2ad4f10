# Compiler and linker options: first those of every build, then those of each.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

include_directories(${PROJECT_SOURCE_DIR})
# A designated initialiser names only the fields that matter.
add_compile_options(-Wall -Wextra -Wshadow -Wformat=2 -Werror -Wno-missing-field-initializers -Wno-psabi)

if(NAND_BUILD STREQUAL "optimised")
  # Link-time optimisation is what makes a simulated register access cheap.
  add_compile_options(-O2 -g1 -flto=auto)
  add_link_options(-O2 -flto=auto)
elseif(NAND_BUILD STREQUAL "sanitized")
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer ${sanitizers})
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(${sanitizers})
  find_program(LLD ld.lld)
  if(LLD)
    add_link_options(-fuse-ld=lld)
  endif()
elseif(NAND_BUILD STREQUAL "ppc")
  add_compile_options(-O2 -fno-pie)
  add_link_options(-static)
elseif(NAND_BUILD STREQUAL "module")
  # Link-time optimisation turns each register access into a bare load or store. Code is generated, and
  # frames are measured, at the link, so that needs the options too.
  set(controller_options
      -mcpu=860 -msoft-float -mstrict-align -msdata=none -fno-pie -fno-stack-protector -fno-threadsafe-statics
      -fno-use-cxa-atexit -O2 -flto=auto -fconserve-stack
      -Werror -Wframe-larger-than=2048 -Wstack-usage=2048)
  add_compile_options(${controller_options})
  # In one piece: GCC 12 crashes while inlining in some of the partitions that it would choose.
  add_link_options(${controller_options} -flto-partition=one)
else()
  message(FATAL_ERROR "Unknown NAND_BUILD \"${NAND_BUILD}\"")
endif()

# With paths made relative, all checkouts on a machine share one cache.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()
