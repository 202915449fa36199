# Invoices are mailed over SMTP with libcurl; tickets draw the bar code of
# libKodrix.so.
target_link_libraries(travesa_rendering PRIVATE CURL::libcurl)
target_link_libraries(travesa_rendering PUBLIC Kodrix)
