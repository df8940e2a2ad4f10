# The load module, linked in two steps: first the code, then the code with the signature made from it.
file(GLOB controller_sources CONFIGURE_DEPENDS platform/controller/*.cpp)
set(linker_script ${PROJECT_SOURCE_DIR}/embedded/module.ld)

function(add_relocatable name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${linker_script})
  target_link_options(${name} PRIVATE
    -r -nostdlib -no-pie -flinker-output=nolto-rel -T ${linker_script}
    LINKER:--force-group-allocation LINKER:--build-id=none)
endfunction()

add_relocatable(unsigned_module ${module_sources} ${controller_sources} embedded/lmcon.cpp)

# A target, and so run by every build: SOURCE_DATE_EPOCH may have changed though no file has.
add_custom_target(build_stamp
  COMMAND ${CMAKE_COMMAND} -DCODE=$<TARGET_FILE:unsigned_module> -DOUTPUT=BuildStamp.h
          "-DCOMPILER=${CMAKE_CXX_COMPILER_ID} C++ ${CMAKE_CXX_COMPILER_VERSION}"
          -P ${PROJECT_SOURCE_DIR}/cmake/BuildStamp.cmake
  BYPRODUCTS BuildStamp.h
  VERBATIM)

add_relocatable(nand_algorithm embedded/algo_sig.cpp)
add_dependencies(nand_algorithm build_stamp)
target_include_directories(nand_algorithm PRIVATE ${PROJECT_BINARY_DIR})
target_link_libraries(nand_algorithm PRIVATE $<TARGET_FILE:unsigned_module>)
