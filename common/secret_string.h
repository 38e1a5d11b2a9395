// A password held in memory: overwritten before its memory is given back,
// on every way out. Copies and moves wipe what they leave behind too.
#pragma once

#include <cstddef>
#include <string>

class SecretString {
public:
    SecretString();
    explicit SecretString(const std::string& text);
    explicit SecretString(const char* text);
    ~SecretString();
    SecretString(const SecretString& other);
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(SecretString&& other) noexcept;

    const char* c_str() const { return m_text.c_str(); }
    size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    bool operator==(const char* text) const { return m_text == text; }
    bool operator!=(const char* text) const { return m_text != text; }

    void Append(char c);
    // Overwrites the whole buffer, then empties it.
    void Wipe();

private:
    void CopyFrom(const std::string& text);

    std::string m_text;
};
