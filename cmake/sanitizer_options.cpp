// Linked into every program of a build with the sanitizers (VT_SANITIZE, cmake/VtTargets.cmake):
// the options the sanitizers' runtime asks for at start, so that a program run by hand finds
// what it finds under CTest. An option set in ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still
// wins.

extern "C" {

// A leak is a finding: the check runs at exit and a leak makes the exit status non-zero.
// Freed memory waits in a quarantine of 16 MB before it is handed out again (a use after free
// within that much later freeing is caught): the default of 256 MB made each test process touch
// hundreds of megabytes it never used, a third of the tests' time spent by the system on them.
const char* __asan_default_options() { return "detect_leaks=1:quarantine_size_mb=16"; }

// Undefined behaviour ends the program (-fno-sanitize-recover); the report says where it came from.
const char* __ubsan_default_options() { return "print_stacktrace=1"; }

// Leaks that are not ours to mend: memory that outside libraries allocate once and keep until the
// process ends, by their own design. Each line names the library (or its function) and why. Never
// a frame of this tree: a leak of our own code is mended, not suppressed.
const char* __lsan_default_suppressions() {
    // The D-Bus library keeps a message buffer it grows for the session bus that Qt's X platform
    // asks about the desktop's settings, until the process ends.
    return "leak:libdbus-1.so\n";
}

}  // extern "C"
