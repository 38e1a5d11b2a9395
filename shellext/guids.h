// The extension's identities. Generated once; never change them: installed
// copies, the registry and the type library all refer to them.
//
// Each identity is written once, as text. The IDL file and the registry
// scripts take the text; C++ turns it into a GUID at compile time.
#pragma once

#define KMR_APPID_TEXT "9AB89D65-E54C-45BB-80BF-56740FF08A27"
#define KMR_CLSID_JOIN_TEXT "8BAB8DA2-479E-474E-B0A8-7E977C9E2552"
#define KMR_CLSID_SPLIT_TEXT "5491E9FB-0DFC-4E55-9087-15136F004A66"
#define KMR_TYPELIB_TEXT "44BEA806-7139-4DC4-9DEC-D9A803F3B4DE"
#define KMR_IID_JOIN_TEXT "DE36E800-927F-40E1-B981-F6E4F6CFD275"
#define KMR_IID_SPLIT_TEXT "08619F42-86F1-42F7-A225-E0E3AA88DF08"

#ifndef __WIDL__

#include <windows.h>

namespace kmr_guid {

constexpr unsigned HexDigit(char c) {
    return c >= '0' && c <= '9'   ? unsigned(c - '0')
           : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
           : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                                  : throw "not a hexadecimal digit";
}

constexpr unsigned long Hex(const char* text, int first, int count) {
    unsigned long value = 0;
    for (int i = 0; i < count; ++i) value = value * 16 + HexDigit(text[first + i]);
    return value;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" to its GUID.
constexpr GUID Parse(const char (&text)[37]) {
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "not a GUID";
    GUID guid{};
    guid.Data1 = Hex(text, 0, 8);
    guid.Data2 = static_cast<unsigned short>(Hex(text, 9, 4));
    guid.Data3 = static_cast<unsigned short>(Hex(text, 14, 4));
    guid.Data4[0] = static_cast<unsigned char>(Hex(text, 19, 2));
    guid.Data4[1] = static_cast<unsigned char>(Hex(text, 21, 2));
    for (int i = 0; i < 6; ++i) guid.Data4[2 + i] = static_cast<unsigned char>(Hex(text, 24 + 2 * i, 2));
    return guid;
}

}  // namespace kmr_guid

constexpr GUID kAppId = kmr_guid::Parse(KMR_APPID_TEXT);
constexpr CLSID kClsidJoinExtension = kmr_guid::Parse(KMR_CLSID_JOIN_TEXT);
constexpr CLSID kClsidSplitExtension = kmr_guid::Parse(KMR_CLSID_SPLIT_TEXT);
constexpr GUID kTypeLibId = kmr_guid::Parse(KMR_TYPELIB_TEXT);
constexpr IID kIidJoinShellExtension = kmr_guid::Parse(KMR_IID_JOIN_TEXT);
constexpr IID kIidSplitShellExtension = kmr_guid::Parse(KMR_IID_SPLIT_TEXT);

// Type library version.
constexpr WORD kTypeLibMajor = 1;
constexpr WORD kTypeLibMinor = 0;

#endif
