// Applies the registry scripts kept as REGISTRY resources of the module.
//
// A script names keys under a root (HKCR, HKCU, HKLM) in nested braces:
//
//     HKCR
//     {
//         NoRemove CLSID
//         {
//             ForceRemove '%CLSID%' = s 'Some Class'
//             {
//                 InprocServer32 = s '%MODULE%'
//                 {
//                     val ThreadingModel = s 'Apartment'
//                 }
//             }
//         }
//     }
//
// "name = s 'text'" sets a key's default value, "val name = s 'text'" a named
// value. Registering creates every key and value; a ForceRemove key is first
// deleted with all its contents, so that it is replaced whole. Removing
// deletes every key with its contents, except NoRemove keys, of which only
// the listed values and subkeys go. %NAME% in a name or text is replaced by
// the caller's value for NAME ('%%' is a percent sign).
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

using ScriptReplacements = std::vector<std::pair<std::wstring, std::wstring>>;

enum class ScriptAction { Register, Remove };

// Runs script resource `id` (type REGISTRY) of `module`. Returns S_OK, or the
// first failure (a script that does not parse gives E_UNEXPECTED). Removing a
// key or value that is not there is not a failure.
HRESULT RunRegistryScript(HMODULE module, int id, const ScriptReplacements& replacements, ScriptAction action);
