# The stamping service lives in Lib/libNavolt.so.
target_link_libraries(travesa_issuing PUBLIC Navolt PkgConfig::LIBXML2)
