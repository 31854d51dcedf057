// SPDX-License-Identifier: MIT
// Sanitizer settings built into every sanitized executable.
//
// They hold wherever a test starts a program, also where it is given a clean
// environment (the end-to-end harness keeps only PATH and TRENDLN_DISPLAY).
// A sanitizer report exits with a status of its own, 86, which no run of the
// program gives (it ends with 0, 1, 129 to 139 or 255), so a report can never
// pass for an expected failure; every report halts at once. ASAN_OPTIONS and
// UBSAN_OPTIONS in the environment still override these.
//
// Leaks are looked for in our code only: the libraries that SDL2 loads when
// a window is tried keep allocations for the life of the process on purpose
// (libdbus's connection state, which SDL_Quit does not give back).

//
// The runtime's interception of __tls_get_addr is off: this compiler's
// runtime takes a thread-local block that happens to start 16 bytes past a
// page for one with the header of glibc before 2.25, reads the two words
// before it as an address and a size, and the leak check's tracer then dies
// at exit ("Tracer caught signal 11"), now and then, in a run that has loaded
// the window's libraries. Since glibc 2.25 those blocks come from malloc, so
// the leak check still sees what they point to.

// The names are the sanitizers' interface, so they cannot follow our style.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "exitcode=86:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:"
         "check_initialization_order=1:strict_init_order=1:strict_string_checks=1:"
         "intercept_tls_get_addr=0";
}

extern "C" const char* __ubsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "exitcode=86:halt_on_error=1:print_stacktrace=1";
}

// A suppressed leak must leave the standard error as it was: tests compare it.
extern "C" const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "print_suppressions=0";
}

extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libdbus-1.so\n";
}
