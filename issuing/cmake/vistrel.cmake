# The invoice's PDF comes from Lib/libVistrel.so.
target_link_libraries(travesa_issuing PUBLIC Vistrel)
