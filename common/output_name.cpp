#include "common/output_name.h"

#include <algorithm>
#include <cstring>

#include "common/paths.h"
#include "common/printable.h"
#include "common/text_rule.h"
#include "platform/file_identity.h"
#include "platform/platform.h"

namespace {

constexpr char kStandIn = '_';
constexpr const char* kUnnamed = "unnamed";
constexpr const char* kWindowsForbidden = "\\/:*?\"<>|";

// Windows also reserves COM and LPT with the superscript digits 1, 2 and 3.
bool SuperscriptDeviceStemMatches(const std::string& stem) {
    static const char* const kSuperscripts[] = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    if (stem.size() != 5 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
    for (const char* digit : kSuperscripts)
        if (stem.compare(3, 2, digit) == 0) return true;
    return false;
}

bool DeviceStemMatches(const std::string& stem) {
    static const char* const kFixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kFixed)
        if (stem == device) return true;
    if (SuperscriptDeviceStemMatches(stem)) return true;
    if (stem.size() != 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0))
        return false;
    const unsigned char digit = static_cast<unsigned char>(stem[3]);
    return digit >= '0' && digit <= '9';
}

bool OnlyDots(const std::string& name) { return !name.empty() && name.find_first_not_of('.') == std::string::npos; }

// The rules both systems share, on a plain name.
void ReplaceEverywhereUnusable(std::string& name) {
    std::replace_if(name.begin(), name.end(), IsControlCharacter, kStandIn);
    if (OnlyDots(name)) std::fill(name.begin(), name.end(), kStandIn);
}

void ApplyWindowsRules(std::string& name) {
    std::replace_if(name.begin(), name.end(), [](char c) { return std::strchr(kWindowsForbidden, c) != nullptr; },
                    kStandIn);
    // Windows drops them when it creates the file, which would then have
    // another name than the one reported.
    for (size_t i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); --i) name[i - 1] = kStandIn;
    if (IsReservedDeviceName(name)) {
        size_t stemEnd = name.find('.');
        if (stemEnd == std::string::npos) stemEnd = name.size();
        while (stemEnd > 0 && name[stemEnd - 1] == ' ') --stemEnd;
        name.insert(stemEnd, 1, kStandIn);
    }
}

// "stem (n).ext": the number before the last extension, as file managers
// number their copies; a name that starts with its only dot has no
// extension.
std::string Numbered(const std::string& name, unsigned n) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

std::string FreeName(const std::string& name, const NameTaken& taken) {
    if (!taken(name)) return name;
    // Bounded: a folder full of numbered copies is refused later, when the
    // last one cannot be created anew.
    for (unsigned n = 2; n < 10000; ++n) {
        std::string numbered = Numbered(name, n);
        if (!taken(numbered)) return numbered;
    }
    return Numbered(name, 10000);
}

}  // namespace

NameTaken NamesTakenIn(const std::string& folder) {
    return [folder](const std::string& name) {
        const std::string path = folder.empty() ? name : paths::Join(folder, name);
        return platform::QueryFileKind(path, false) != platform::FileKind::Missing;
    };
}

NameRules SystemNameRules() { return platform::kPathSeparator == '\\' ? NameRules::Windows : NameRules::Posix; }

bool IsReservedDeviceName(const std::string& name) {
    // Windows ignores everything from the first dot and trailing spaces.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    return DeviceStemMatches(paths::AsciiUpper(stem));
}

bool NoSystemCouldUse(const std::string& name) {
    return name.empty() || OnlyDots(name) || std::any_of(name.begin(), name.end(), IsControlCharacter);
}

OutputName OutputNameFor(const std::string& recorded, NameRules rules, const NameTaken& taken) {
    std::string name = recorded;
    if (rules == NameRules::Posix) {
        // Only '/' separates here: "backup 12:30.tar" and "a\b" are names.
        const size_t cut = name.rfind('/');
        if (cut != std::string::npos) name.erase(0, cut + 1);
    } else {
        ApplyWindowsRules(name);
    }
    ReplaceEverywhereUnusable(name);
    if (name.empty()) name = kUnnamed;
    const bool replaced = name != recorded;
    if (replaced && taken) name = FreeName(name, taken);
    return OutputName{name, replaced};
}

OutputName OutputNameForStored(const std::string& stored, NameRules rules, const NameTaken& taken) {
    const ReadText read = TextFromStored(stored);
    OutputName name = OutputNameFor(read.text, rules);
    // A name the text rule could not read exactly is a stand-in as well.
    name.replaced = name.replaced || !read.exact;
    if (name.replaced && taken) name.name = FreeName(name.name, taken);
    return name;
}
