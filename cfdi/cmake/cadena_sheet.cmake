# The SHA-256 of the cadena stylesheet the installation ships: while the
# program folder holds exactly that file, the cadena is written by the
# compiled-in builder that gives the same text (see CadenaBuilder.h).
set(_cadena_sheet ${CMAKE_SOURCE_DIR}/data/ostring.xsl)
file(SHA256 ${_cadena_sheet} _cadena_sheet_sha256)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_cadena_sheet})
target_compile_definitions(travesa_cfdi PRIVATE TRAVESA_CADENA_SHEET_SHA256="${_cadena_sheet_sha256}")
