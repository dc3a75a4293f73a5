/*
 * Keeps the startup instance handle; before it is set, the executable's own module handle is
 * returned.
 */
#include "sys/AppInstance.h"

namespace {
HINSTANCE g_instance = nullptr;
}

void SetAppInstance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE GetAppInstance() { return g_instance ? g_instance : ::GetModuleHandleW(nullptr); }
