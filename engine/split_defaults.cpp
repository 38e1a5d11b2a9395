/*
 * Derives a base name from a path and serves a fixed preset table, built on first use.
 */
#include "engine/split_defaults.h"

#include "common/paths.h"

std::string DefaultBaseName(const std::string& path) {
    const std::string name = paths::FileName(path);
    // Without a dot, find returns npos and the whole name stays; "a.tar.gz" gives "S_a",
    // ".profile" only "S_".
    return "S_" + name.substr(0, name.find('.'));
}

const std::vector<SizePreset>& SizePresets() {
    static const std::vector<SizePreset> presets = {
        {"1.44 MB Floppy", "floppy", "1350", true}, {"100 MB ZIP", "zip100", "98", false},
        {"250 MB ZIP", "zip250", "245", false},      {"4.7 GB DVD", "dvd", "4800", false},
        {"650 MB CD-R", "cd650", "648", false},      {"700 MB CD-R", "cd700", "699", false},
    };
    return presets;
}
