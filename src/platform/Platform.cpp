// The platform layer: what the operating system held once per process for the design
// (display connection, event loop, preferences registry) lives in this shared object,
// so that the host and the core it loads share one copy.
extern "C" __attribute__((visibility("default"))) int TamboroPlatformVersion()
{
    return 1;
}
