# The engine tests open companies, which loads the invoice store library.
function(travesa_issuing_tests_need_store)
  if(TARGET Kestrom AND TARGET issuing_tests)
    add_dependencies(issuing_tests Kestrom)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL travesa_issuing_tests_need_store)
