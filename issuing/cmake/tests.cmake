# The engine tests open companies, which loads the invoice store library.
function(travesa_issuing_tests_need_store)
  foreach(t issuing_tests issuing_forms_tests)
    if(TARGET Kestrom AND TARGET ${t})
      add_dependencies(${t} Kestrom)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL travesa_issuing_tests_need_store)
