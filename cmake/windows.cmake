# The Windows DLL: exports from toolaxis.def, host calls imported from
# libufun.dll and libugopenint.dll, C++ runtime linked in.
set_target_properties(toolaxis PROPERTIES PREFIX "" OUTPUT_NAME toolaxis)
target_sources(toolaxis PRIVATE ${PROJECT_SOURCE_DIR}/src/host/toolaxis.def)

# Import libraries: the host's own, or made from our list of its calls.
set(TOOLAXIS_HOST_LIB_DIR "" CACHE PATH
  "Folder with the host's libufun.lib and libugopenint.lib (empty: made from src/host/*.def)")
foreach(host_library libufun libugopenint)
  if(TOOLAXIS_HOST_LIB_DIR)
    target_link_libraries(toolaxis PRIVATE ${TOOLAXIS_HOST_LIB_DIR}/${host_library}.lib)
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
  add_dependencies(toolaxis ${host_library}_imports)
  target_link_libraries(toolaxis PRIVATE ${import_library})
endforeach()

if(MSVC)
  set_property(TARGET toolaxis PROPERTY MSVC_RUNTIME_LIBRARY MultiThreaded)
else()
  target_sources(toolaxis PRIVATE ${PROJECT_SOURCE_DIR}/src/host/no_unwind.cpp)
  target_link_options(toolaxis PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s
    -Wl,-Map,${CMAKE_BINARY_DIR}/toolaxis.map)
endif()

install(TARGETS toolaxis RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME toolaxis-${PROJECT_VERSION}-win64)
include(CPack)
