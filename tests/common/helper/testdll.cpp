// A tiny library that tests load to get a file the system keeps mapped.
extern "C" __declspec(dllexport) int TarrowTestValue() { return 42; }
