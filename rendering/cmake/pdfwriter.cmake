# The PDF writer compresses page contents and images with zlib.
target_link_libraries(travesa_rendering PUBLIC ZLIB::ZLIB)

# The /Producer of the writer's documents: the organisation that builds the suite.
set(TRAVESA_PDF_PRODUCER "Travesa" CACHE STRING "Producer written into the PDF documents")
target_compile_definitions(travesa_rendering PRIVATE TRAVESA_PDF_PRODUCER="${TRAVESA_PDF_PRODUCER}")
