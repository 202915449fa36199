# The default page backgrounds (templates.xml) are drawn by a small tool at
# build time, into the program folder beside the layout from data/.
add_executable(make_templates ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_templates.cpp)
target_link_libraries(make_templates PRIVATE travesa_core)
travesa_warnings(make_templates)
add_custom_command(
  OUTPUT ${TRAVESA_PROGRAM_DIR}/templates.xml
  COMMAND make_templates ${TRAVESA_PROGRAM_DIR}/templates.xml
  DEPENDS make_templates
  COMMENT "Drawing the default page backgrounds (templates.xml)")
add_custom_target(templates_xml ALL DEPENDS ${TRAVESA_PROGRAM_DIR}/templates.xml)
# Everything that needs the program folder's data files gets this one too.
add_dependencies(program_data templates_xml)
