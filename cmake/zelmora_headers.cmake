# zelmora_export_headers(<target> <folder>...)
#
# Lets <target>, and whatever links it, include the headers of exactly these folders, spelled
# from the repository root ("server/src/domain/money.h"). Each target gets its own include
# directory under the build tree holding one link per exported folder, so a file can include a
# header only if its target links the library that owns that header: a wrong include between
# layers fails to compile. Never add the repository root itself as an include directory.
function(zelmora_export_headers target)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${folder}")
      message(FATAL_ERROR "zelmora_export_headers(${target}): no folder ${folder}")
    endif()
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${root}/${folder}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endif()
  endforeach()
  # A header-only (INTERFACE) library can only pass its include directory on.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
