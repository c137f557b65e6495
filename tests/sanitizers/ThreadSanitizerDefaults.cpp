// Settings every program of the race-checked build starts with (TSAN_OPTIONS in the environment
// still overrides them): every report is fatal.
extern "C" {

const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1";
}

// Qt, libpulse and libspeechd are not built with ThreadSanitizer: the atomics their own threads
// (Qt's thread pool, libpulse's loop thread, libspeechd's reader) synchronise with are invisible to
// it, so it reports races inside them that are not there. Races in our own code are still reported.
const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n"
           "race:libpulse.so\n"
           "race:libpulsecommon\n"
           "race:libspeechd.so\n";
}

} // extern "C"
