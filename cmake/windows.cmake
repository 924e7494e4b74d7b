# The Windows DLL: exports from toolaxis.def, host calls imported from
# libufun.dll and libugopenint.dll, C++ runtime linked in.
set_target_properties(toolaxis PROPERTIES PREFIX "" OUTPUT_NAME toolaxis)
target_sources(toolaxis PRIVATE ${PROJECT_SOURCE_DIR}/src/host/toolaxis.def)

if(MSVC)
  # A native build links the host's own import libraries.
  set(TOOLAXIS_HOST_LIB_DIR "" CACHE PATH "Folder holding the host's libufun.lib and libugopenint.lib")
  if(NOT TOOLAXIS_HOST_LIB_DIR)
    message(FATAL_ERROR "Set TOOLAXIS_HOST_LIB_DIR to the folder with the host's import libraries")
  endif()
  target_link_libraries(toolaxis PRIVATE ${TOOLAXIS_HOST_LIB_DIR}/libufun.lib ${TOOLAXIS_HOST_LIB_DIR}/libugopenint.lib)
  set_property(TARGET toolaxis PROPERTY MSVC_RUNTIME_LIBRARY MultiThreaded)
  return()
endif()

# Import libraries made from our own list of the host calls.
foreach(host_library libufun libugopenint)
  set(import_library ${CMAKE_BINARY_DIR}/${host_library}.imports.a)
  add_custom_command(OUTPUT ${import_library}
    COMMAND ${CMAKE_DLLTOOL} -d ${PROJECT_SOURCE_DIR}/src/host/${host_library}.def -l ${import_library}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/host/${host_library}.def)
  add_custom_target(${host_library}_imports DEPENDS ${import_library})
  add_dependencies(toolaxis ${host_library}_imports)
  target_link_libraries(toolaxis PRIVATE ${import_library})
endforeach()
target_sources(toolaxis PRIVATE ${PROJECT_SOURCE_DIR}/src/host/no_unwind.cpp)
target_link_options(toolaxis PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s
  -Wl,-Map,${CMAKE_BINARY_DIR}/toolaxis.map)

install(TARGETS toolaxis RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME toolaxis-${PROJECT_VERSION}-win64)
include(CPack)
