# The bar code image is written by the QR Code writer in Lib/.
target_link_libraries(travesa_rendering PUBLIC QRCodeLib)
