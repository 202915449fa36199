# The engine tests open companies, which loads the invoice store library;
# the restore test runs the backup tool's engine over a program folder.
function(travesa_issuing_tests_need_store)
  foreach(t issuing_tests issuing_forms_tests)
    if(TARGET Kestrom AND TARGET ${t})
      add_dependencies(${t} Kestrom)
    endif()
  endforeach()
  if(TARGET travesa_backup AND TARGET issuing_tests)
    target_link_libraries(issuing_tests PRIVATE travesa_backup)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL travesa_issuing_tests_need_store)
