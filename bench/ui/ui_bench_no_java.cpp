// The benchmarks of the suite's screens run without a Java side: the frame stays in the frame
// buffer, and the configuration is the suite's own stores without the phone's. The natives'
// functions for both are wrapped (--wrap) by the benchmarks that link the natives.
extern "C" void __wrap_DevJavaRepaintBrowser() {}
extern "C" void __wrap__Z18DevConfigAvailablev() {}
