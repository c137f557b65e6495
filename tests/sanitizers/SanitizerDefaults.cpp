// Settings every program of the checked build starts with (the sanitizers' runtimes ask for
// them at start-up; ASAN_OPTIONS and the like in the environment still override them).
extern "C" {

const char* __asan_default_options() {
    return "detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:"
           "check_initialization_order=1:detect_invalid_pointer_pairs=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks in libraries we do not build: each keeps process-wide caches (fonts, the platform
// plugin, the speech engine's voice data, the Speech Tools' regular expressions, the sound server's
// connection) that it never frees.
// libspeechd drops the messages it formats (vasprintf) when it fails to start the speech
// service; its frames cannot be walked, so the leak is known by the formatting function alone.
const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Widgets.so\n"
           "leak:libespeak-ng.so\n"
           "leak:libestools.so\n"
           "leak:libpulse.so\n"
           "leak:libpulsecommon\n"
           "leak:libasound.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libspeechd.so\n"
           "leak:__vasprintf_internal\n";
}

} // extern "C"
