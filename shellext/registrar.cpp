#include "shellext/registrar.h"

#include <cwctype>
#include <optional>

#include "shellext/reg_key.h"

namespace {

struct ScriptValue {
    std::wstring name;
    std::wstring data;
};

struct ScriptKey {
    std::wstring name;
    bool noRemove = false;
    bool forceRemove = false;
    std::optional<std::wstring> defaultValue;
    std::vector<ScriptValue> values;
    std::vector<ScriptKey> subkeys;
};

struct ScriptRoot {
    HKEY root;
    std::vector<ScriptKey> keys;
};

struct Token {
    enum Kind { Word, Quoted, Open, Close, Equals } kind;
    std::wstring text;
};

bool Tokenize(const std::wstring& script, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < script.size()) {
        wchar_t c = script[i];
        if (std::iswspace(c)) {
            ++i;
        } else if (c == L'{' || c == L'}' || c == L'=') {
            tokens.push_back({c == L'{' ? Token::Open : c == L'}' ? Token::Close : Token::Equals, {}});
            ++i;
        } else if (c == L'\'') {
            std::wstring text;
            for (++i;; ++i) {
                if (i >= script.size()) return false;
                if (script[i] == L'\'') {
                    if (i + 1 < script.size() && script[i + 1] == L'\'') {
                        text += L'\'';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    text += script[i];
                }
            }
            tokens.push_back({Token::Quoted, text});
        } else {
            size_t start = i;
            while (i < script.size() && !std::iswspace(script[i]) && script[i] != L'{' && script[i] != L'}' &&
                   script[i] != L'=' && script[i] != L'\'')
                ++i;
            tokens.push_back({Token::Word, script.substr(start, i - start)});
        }
    }
    return true;
}

// Replacement happens after tokenizing, so a value (a module path with a
// quote, say) can never change the script's structure.
bool Substitute(const std::wstring& text, const ScriptReplacements& replacements, std::wstring& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            out += text[i];
            continue;
        }
        size_t end = text.find(L'%', i + 1);
        if (end == std::wstring::npos) return false;
        std::wstring name = text.substr(i + 1, end - i - 1);
        if (name.empty()) {
            out += L'%';
        } else {
            bool found = false;
            for (const auto& [key, value] : replacements) {
                if (key == name) {
                    out += value;
                    found = true;
                    break;
                }
            }
            if (!found) return false;
        }
        i = end;
    }
    return true;
}

bool SameWord(const std::wstring& a, const wchar_t* b) { return ::lstrcmpiW(a.c_str(), b) == 0; }

class Parser {
public:
    Parser(std::vector<Token> tokens, const ScriptReplacements& replacements)
        : m_tokens(std::move(tokens)), m_replacements(replacements) {}

    bool ParseScript(std::vector<ScriptRoot>& roots) {
        while (m_next < m_tokens.size()) {
            std::wstring name;
            if (!Name(name)) return false;
            ScriptRoot root{};
            if (SameWord(name, L"HKCR") || SameWord(name, L"HKEY_CLASSES_ROOT"))
                root.root = HKEY_CLASSES_ROOT;
            else if (SameWord(name, L"HKCU") || SameWord(name, L"HKEY_CURRENT_USER"))
                root.root = HKEY_CURRENT_USER;
            else if (SameWord(name, L"HKLM") || SameWord(name, L"HKEY_LOCAL_MACHINE"))
                root.root = HKEY_LOCAL_MACHINE;
            else
                return false;
            if (!Take(Token::Open) || !Body(root.keys, nullptr)) return false;
            roots.push_back(std::move(root));
        }
        return !roots.empty();
    }

private:
    bool Peek(Token::Kind kind) const { return m_next < m_tokens.size() && m_tokens[m_next].kind == kind; }
    bool PeekWord(const wchar_t* word) const { return Peek(Token::Word) && SameWord(m_tokens[m_next].text, word); }

    bool Take(Token::Kind kind) {
        if (!Peek(kind)) return false;
        ++m_next;
        return true;
    }

    bool Name(std::wstring& out) {
        if (!Peek(Token::Word) && !Peek(Token::Quoted)) return false;
        return Substitute(m_tokens[m_next++].text, m_replacements, out) && !out.empty();
    }

    // "= s 'text'"
    bool StringData(std::wstring& out) {
        if (!Take(Token::Equals) || !PeekWord(L"s")) return false;
        ++m_next;
        if (!Peek(Token::Quoted)) return false;
        return Substitute(m_tokens[m_next++].text, m_replacements, out);
    }

    // Items up to and including the closing brace. Values are allowed only
    // inside a key.
    bool Body(std::vector<ScriptKey>& keys, std::vector<ScriptValue>* values) {
        while (!Take(Token::Close)) {
            if (m_next >= m_tokens.size()) return false;
            if (PeekWord(L"val")) {
                ++m_next;
                ScriptValue value;
                if (values == nullptr || !Name(value.name) || !StringData(value.data)) return false;
                values->push_back(std::move(value));
                continue;
            }
            ScriptKey key;
            if (PeekWord(L"NoRemove")) {
                key.noRemove = true;
                ++m_next;
            } else if (PeekWord(L"ForceRemove")) {
                key.forceRemove = true;
                ++m_next;
            }
            if (!Name(key.name)) return false;
            if (Peek(Token::Equals)) {
                std::wstring data;
                if (!StringData(data)) return false;
                key.defaultValue = std::move(data);
            }
            if (Take(Token::Open) && !Body(key.subkeys, &key.values)) return false;
            keys.push_back(std::move(key));
        }
        return true;
    }

    std::vector<Token> m_tokens;
    const ScriptReplacements& m_replacements;
    size_t m_next = 0;
};

bool Missing(LONG error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

LONG SetString(HKEY key, const wchar_t* name, const std::wstring& data) {
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

LONG WriteKey(HKEY parent, const ScriptKey& key) {
    if (key.forceRemove) {
        LONG error = ::RegDeleteTreeW(parent, key.name.c_str());
        if (error != ERROR_SUCCESS && !Missing(error)) return error;
    }
    RegKey opened;
    LONG error = ::RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                   nullptr, opened.Out(), nullptr);
    if (error != ERROR_SUCCESS) return error;
    if (key.defaultValue && (error = SetString(opened.Get(), nullptr, *key.defaultValue)) != ERROR_SUCCESS)
        return error;
    for (const auto& value : key.values)
        if ((error = SetString(opened.Get(), value.name.c_str(), value.data)) != ERROR_SUCCESS) return error;
    for (const auto& subkey : key.subkeys)
        if ((error = WriteKey(opened.Get(), subkey)) != ERROR_SUCCESS) return error;
    return ERROR_SUCCESS;
}

// Goes on after a failure, so that as much as possible is removed; returns
// the first failure.
LONG RemoveKey(HKEY parent, const ScriptKey& key) {
    if (!key.noRemove) {
        LONG error = ::RegDeleteTreeW(parent, key.name.c_str());
        return Missing(error) ? ERROR_SUCCESS : error;
    }
    RegKey opened;
    LONG error = ::RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, opened.Out());
    if (error != ERROR_SUCCESS) return Missing(error) ? ERROR_SUCCESS : error;
    LONG first = ERROR_SUCCESS;
    auto note = [&first](LONG e) {
        if (first == ERROR_SUCCESS && e != ERROR_SUCCESS && !Missing(e)) first = e;
    };
    for (const auto& value : key.values) note(::RegDeleteValueW(opened.Get(), value.name.c_str()));
    for (const auto& subkey : key.subkeys) note(RemoveKey(opened.Get(), subkey));
    return first;
}

bool LoadScript(HMODULE module, int id, std::wstring& script) {
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
    if (found == nullptr) return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    DWORD size = ::SizeofResource(module, found);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0) return false;
    int count = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, static_cast<const char*>(bytes),
                                      static_cast<int>(size), nullptr, 0);
    if (count <= 0) return false;
    script.resize(static_cast<size_t>(count));
    ::MultiByteToWideChar(CP_UTF8, 0, static_cast<const char*>(bytes), static_cast<int>(size), script.data(), count);
    return true;
}

}  // namespace

HRESULT RunRegistryScript(HMODULE module, int id, const ScriptReplacements& replacements, ScriptAction action) {
    std::wstring script;
    std::vector<Token> tokens;
    std::vector<ScriptRoot> roots;
    if (!LoadScript(module, id, script) || !Tokenize(script, tokens) ||
        !Parser(std::move(tokens), replacements).ParseScript(roots))
        return E_UNEXPECTED;

    LONG first = ERROR_SUCCESS;
    for (const auto& root : roots) {
        for (const auto& key : root.keys) {
            if (action == ScriptAction::Register) {
                LONG error = WriteKey(root.root, key);
                if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
            } else {
                LONG error = RemoveKey(root.root, key);
                if (first == ERROR_SUCCESS) first = error;
            }
        }
    }
    return HRESULT_FROM_WIN32(first);
}
