// What the handlers need of the DLL: its handle and its lock count (each
// live object and each server lock holds one).
#pragma once

#include <windows.h>

HMODULE ModuleHandle();
void LockModule();
void UnlockModule();
