// Peers that flood requests make a server allocate and free replies without end, and the
// resident memory that the hostile-peer rows assert counts the sanitizer's quarantine of freed
// memory with what the server holds: at the quarantine's default size that churn alone passes
// their bound. The executables carry the setting themselves, so a run by hand or under a
// debugger measures what the suite's run measures; ASAN_OPTIONS given at run time still override
// the flags they name.
extern "C" {
__attribute__((visibility("default"), used)) const char* __asan_default_options();

const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}
}
