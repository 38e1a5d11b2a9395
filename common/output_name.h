// The name a join gives its file: the recorded original name wherever the
// joining system can use it, a stand-in only where it cannot, so that a set
// split here always joins back here, under the name it went with.
#pragma once

#include <functional>
#include <string>

// Whose file names: Windows forbids devices, \ / : * ? " < > | and trailing
// dots and spaces; POSIX only the separator '/'.
enum class NameRules { Posix, Windows };
// The rules of the system this program runs on.
NameRules SystemNameRules();

struct OutputName {
    std::string name;       // a plain file name the system can create
    bool replaced = false;  // not the recorded name: a stand-in
};

// Whether a file (of any kind) has this name in the destination folder.
using NameTaken = std::function<bool(const std::string& name)>;

// The joined file's name for the recorded `recorded`. POSIX drops folder
// parts (everything up to the last '/'); Windows replaces each character
// it forbids with '_', and the dots and spaces it would strip from the end,
// and puts '_' behind a device name's stem (con.txt: con_.txt). On both, a
// control character becomes '_', a name of dots only '_' for each dot and
// an empty name "unnamed". Never empty. A stand-in never names a file that
// is there (`taken`): several names fall onto one stand-in, and only the
// recorded name itself may replace a file. It then gets the first free
// "stem (2).ext", "stem (3).ext", ... beside it.
OutputName OutputNameFor(const std::string& recorded, NameRules rules = SystemNameRules(),
                         const NameTaken& taken = nullptr);

// The joined file's name for the bytes a record stores (`stored`), read
// by the text rule (common/text_rule.h); a byte no character stands for is
// a stand-in too.
OutputName OutputNameForStored(const std::string& stored, NameRules rules = SystemNameRules(),
                               const NameTaken& taken = nullptr);

// `taken` for the files in `folder` (empty: the working folder).
NameTaken NamesTakenIn(const std::string& folder);

// A name no system could use for a file: empty, dots only, or with a
// control character. The split records no such name.
bool NoSystemCouldUse(const std::string& name);

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and the superscript digits), CONIN$,
// CONOUT$, CLOCK$; in any case, with or without an extension.
bool IsReservedDeviceName(const std::string& name);
