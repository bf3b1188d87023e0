// The demo's extension library (the installer keeps a copy named CorvoX.zq).
#include <windows.h>

extern "C" __declspec(dllexport) int CorvoXVersion() { return 0x0A0107; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
