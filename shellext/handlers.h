// The two context-menu handler classes, known to the rest of the DLL only
// by their create functions (the class factories call them).
#pragma once

#include <windows.h>

HRESULT CreateSplitExtension(REFIID iid, void** object);
HRESULT CreateJoinExtension(REFIID iid, void** object);
