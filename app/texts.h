// Texts only the windows show (the main window, the pages' hover texts, the
// SFX Options dialog), spelled exactly as
// the program shows them.
#pragma once

#include "resources/splitter_ids.h"

namespace texts {

inline constexpr const char* kQuitWhileSplitting = "You are currently splitting a file\nAre you sure you want to quit?";
inline constexpr const char* kQuitWhileJoining = "You are currently joining a file\nAre you sure you want to quit?";

inline constexpr const char* kChooseFolderTitle = "Choose A Directory";

// The SFX Options checks on OK (the dialog stays open after each).
inline constexpr const char* kIconFileMissing = "The icon file could not be found! Please choose an existing .ico file.";
inline constexpr const char* kIconFileNotIcon =
    "The icon file is not an icon file (.ico)! Please choose another one.";
inline constexpr const char* kIconFileEmpty = "No icon file chosen! Please choose an .ico file or untick 'Change default splitter Icon?'.";
inline constexpr const char* kIconFilter = "Icon files (*.ico)";

// The hover texts of the Split and Join pages' controls.
struct HoverText {
    int id;
    const char* text;
};

inline constexpr HoverText kSplitHoverTexts[] = {
    {IDC_SOURCE, "Enter the source file name (File to be split)"},
    {IDC_DESTINATION, "Enter the destination folder (where the split files are to be saved)"},
    {IDC_BASE_NAME, "Enter the destination split 'base' filename"},
    {IDC_SIZE_OR_COUNT, "Enter the size of each single split file (in KiloBytes)"},
    {IDC_BY_SIZE, "Check if you want to split by file size"},
    {IDC_BY_NUMBER, "Check if you want to split to a fixed number of files"},
    {IDC_SELF_JOINING,
     "Check if you want to generate a self merging file (can merge split files not needing this software)"},
    {IDC_ENCRYPT, "Check if you want to encrypt the split files"},
    {IDC_SPLIT_PASSWORD, "Enter the encryption password"},
    {IDC_SPLIT_BUTTON, "Click to split the file in 'Source file'"},
    {IDC_COMPRESS, "Check if you want to compress the file as it is being split"},
};

inline constexpr HoverText kJoinHoverTexts[] = {
    {IDC_SOURCE, "Enter the source file name (First file of the files to be joined)"},
    {IDC_DESTINATION, "Enter the destination folder (where the merged file is to be saved)"},
};

}  // namespace texts
