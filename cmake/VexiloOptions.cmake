option(VEXILO_BUILD_TESTS "Build the GoogleTest suites" ON)
option(VEXILO_BUILD_BENCH "Build the Google Benchmark programs" ON)
option(VEXILO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(VEXILO_SANITIZE "" CACHE STRING "Sanitizer build: '', 'address' (ASan+UBSan) or 'thread'")

add_compile_options(-Wall -Wextra)

if(VEXILO_SANITIZE STREQUAL "address")
  # Conversions of out-of-range floating-point values to integers are not in
  # g++'s "undefined" group (signed overflow is); values read from files reach
  # both, so both are checked.
  set(VEXILO_UB_CHECKS undefined,float-cast-overflow)
  add_compile_options(-fsanitize=address,${VEXILO_UB_CHECKS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,${VEXILO_UB_CHECKS} -fno-sanitize-recover=all)
elseif(VEXILO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VEXILO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown VEXILO_SANITIZE value '${VEXILO_SANITIZE}'")
endif()

if(VEXILO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VEXILO_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# g++ marks some template statics STB_GNU_UNIQUE, which pins a shared object in
# memory and keeps dlclose from unloading it; the host relies on a real unload.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VEXILO_NO_UNIQUE -fno-gnu-unique)
else()
  set(VEXILO_NO_UNIQUE "")
endif()

# Adds every subfolder of DIR that has a CMakeLists.txt, so each area owns its own list.
function(vexilo_add_subdirectories dir)
  file(GLOB children RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${dir}/${child} AND EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()
