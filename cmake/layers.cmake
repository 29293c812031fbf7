# The layering check. A folder may use only itself and the folders listed
# before it in MW_FOLDERS: its includes, its CMake links and the symbols its
# libraries leave undefined are all checked against that order by the
# "LayerCheck" test (cmake/check_layers.sh). Tests (tests/) may use anything.
#
# mw_layer_manifest(): call once, after every folder has been added. Writes
# layers.txt into the build folder: one "F <folder>" line per folder in order,
# then one "T <folder> <target> <archive or -> <linked targets>" line per target.
function(mw_layer_manifest)
  set(lines "")
  foreach(dir IN LISTS MW_FOLDERS)
    string(APPEND lines "F\t${dir}\n")
  endforeach()
  foreach(dir IN LISTS MW_FOLDERS)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(deps ${t} LINK_LIBRARIES)
      endif()
      set(linked "")
      foreach(d IN LISTS deps)
        if(TARGET ${d})
          list(APPEND linked ${d})
        endif()
      endforeach()
      list(JOIN linked " " linked)
      set(archive "-")
      if(type STREQUAL "STATIC_LIBRARY")
        set(archive "$<TARGET_FILE:${t}>")
      endif()
      string(APPEND lines "T\t${dir}\t${t}\t${archive}\t${linked}\n")
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${lines}")
  add_test(NAME LayerCheck
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/check_layers.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/layers.txt ${CMAKE_NM})
  add_test(NAME LayerCheckCases
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/layers/check_layers_test.sh ${CMAKE_SOURCE_DIR}/cmake/check_layers.sh
            ${CMAKE_C_COMPILER} ${CMAKE_NM})
  set_tests_properties(LayerCheck LayerCheckCases PROPERTIES LABELS unit)
endfunction()
