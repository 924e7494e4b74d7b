# The Windows DLLs: exports from their .def files, host calls imported from
# libufun.dll and libugopenint.dll, C++ runtime linked in.

# Import libraries: the host's own, or made from our list of its calls.
set(TOOLAXIS_HOST_LIB_DIR "" CACHE PATH
  "Folder with the host's libufun.lib and libugopenint.lib (empty: made from src/host/*.def)")
set(host_import_libraries)
foreach(host_library libufun libugopenint)
  if(TOOLAXIS_HOST_LIB_DIR)
    list(APPEND host_import_libraries ${TOOLAXIS_HOST_LIB_DIR}/${host_library}.lib)
    continue()
  endif()
  set(def ${PROJECT_SOURCE_DIR}/src/host/${host_library}.def)
  set(import_library ${CMAKE_BINARY_DIR}/${host_library}.imports${CMAKE_STATIC_LIBRARY_SUFFIX})
  if(MSVC)
    set(make_import ${CMAKE_AR} /nologo /machine:x64 /def:${def} /out:${import_library})
  else()
    set(make_import ${CMAKE_DLLTOOL} -d ${def} -l ${import_library})
  endif()
  add_custom_command(OUTPUT ${import_library} COMMAND ${make_import} DEPENDS ${def})
  add_custom_target(${host_library}_imports DEPENDS ${import_library})
  list(APPEND host_import_libraries ${import_library})
  list(APPEND host_import_targets ${host_library}_imports)
endforeach()

foreach(library toolaxis toolaxis_inverse)
  set_target_properties(${library} PROPERTIES PREFIX "" OUTPUT_NAME ${library})
  target_sources(${library} PRIVATE ${PROJECT_SOURCE_DIR}/src/host/${library}.def)
  target_link_libraries(${library} PRIVATE ${host_import_libraries})
  if(host_import_targets)
    add_dependencies(${library} ${host_import_targets})
  endif()
  if(MSVC)
    set_property(TARGET ${library} PROPERTY MSVC_RUNTIME_LIBRARY MultiThreaded)
  else()
    target_sources(${library} PRIVATE ${PROJECT_SOURCE_DIR}/src/host/no_unwind.cpp)
    target_link_options(${library} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s
      -Wl,-Map,${CMAKE_BINARY_DIR}/${library}.map)
  endif()
endforeach()

# The command: one file, the C++ runtime linked in, shell32 for the wide
# command line.
if(MSVC)
  set_property(TARGET toolaxis_command PROPERTY MSVC_RUNTIME_LIBRARY MultiThreaded)
else()
  target_link_options(toolaxis_command PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s)
endif()
target_link_libraries(toolaxis_command PRIVATE shell32)

install(TARGETS toolaxis toolaxis_inverse toolaxis_command RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.txt ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/examples/sample.cls
  DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/machines DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME toolaxis-${PROJECT_VERSION}-win64)
include(CPack)
