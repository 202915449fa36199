# The stamping service lives in Lib/libNavolt.so; the bar code comes from the
# rendering engine.
target_link_libraries(travesa_issuing PUBLIC Navolt travesa_rendering)
target_link_libraries(travesa_issuing PUBLIC travesa_company)
