// Options of the sanitizer build's test binaries (only they carry this file).
//
// Leak checking is off here: Qt's widgets (QPdfView's scroller threads) and the
// ODBC drivers that unixODBC loads and unloads keep memory they never free,
// and a driver already unloaded at exit cannot even be named in a suppression.
// Memory errors and undefined behaviour still end a test; the fuzz targets
// check leaks in the readers of outside input.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

// Kept for runs that switch leak checking back on (ASAN_OPTIONS=detect_leaks=1).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libQt6\n";
}
