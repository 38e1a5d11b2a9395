// What the split front ends propose: the base name for a source and the
// removable-media size presets.
#pragma once

#include <string>
#include <vector>

// "S_" and the file name of `path` cut before its first '.'.
std::string DefaultBaseName(const std::string& path);

// The presets in list order: the Split page shows `label`, the command line
// takes `name`.
struct SizePreset {
    const char* label;
    const char* name;
    const char* sizeText;
    bool unitKb;
};
const std::vector<SizePreset>& SizePresets();
