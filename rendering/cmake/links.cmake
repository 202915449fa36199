# The bar code image is written by the QR Code writer in Lib/.
target_link_libraries(travesa_rendering PUBLIC QRCodeLib)
# The renderer reads CFDIs and the company's data.
target_link_libraries(travesa_rendering PUBLIC travesa_company)
