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
    // Room for `length` characters (zeros) for an OS call to fill in; then
    // Resize() keeps as many as it wrote.
    char* WritableBuffer(size_t length);
    // Keeps the first `length` characters (never grows).
    void Resize(size_t length);
    // Overwrites the whole buffer, then empties it.
    void Wipe();

private:
    void CopyFrom(const std::string& text);
    void Grow(size_t capacity);

    std::string m_text;
};
