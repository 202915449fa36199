// Memory that system libraries keep for the life of the process and never
// free (font configuration read by Qt); the leak checker of the sanitizer
// build is told to pass over it. Only test binaries of that build carry this.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
