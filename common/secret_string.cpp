#include "common/secret_string.h"

namespace {

// Room for the longest password the prompts accept, so appending a typed
// character never leaves an unwiped old buffer behind.
constexpr size_t kReserved = 128;

}  // namespace

SecretString::SecretString() { m_text.reserve(kReserved); }

SecretString::SecretString(const std::string& text) : SecretString() { CopyFrom(text); }

SecretString::SecretString(const char* text) : SecretString() { CopyFrom(text); }

SecretString::~SecretString() { Wipe(); }

SecretString::SecretString(const SecretString& other) : SecretString() { CopyFrom(other.m_text); }

SecretString::SecretString(SecretString&& other) noexcept : SecretString() {
    CopyFrom(other.m_text);
    other.Wipe();
}

SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) {
        Wipe();
        CopyFrom(other.m_text);
    }
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        Wipe();
        CopyFrom(other.m_text);
        other.Wipe();
    }
    return *this;
}

void SecretString::CopyFrom(const std::string& text) {
    // Grown once, before any secret byte is in the buffer.
    if (text.size() > m_text.capacity()) m_text.reserve(text.size());
    m_text.assign(text);
}

// Moves to a bigger buffer by hand, so that the old one is wiped.
void SecretString::Grow(size_t capacity) {
    if (capacity <= m_text.capacity()) return;
    SecretString bigger;
    bigger.m_text.reserve(capacity);
    bigger.m_text.assign(m_text);
    Wipe();
    m_text.swap(bigger.m_text);
}

void SecretString::Append(char c) {
    if (m_text.size() == m_text.capacity()) Grow(m_text.capacity() * 2);
    m_text.push_back(c);
}

char* SecretString::WritableBuffer(size_t length) {
    Grow(length);
    Wipe();
    m_text.resize(length);
    return &m_text[0];
}

void SecretString::Resize(size_t length) {
    if (length >= m_text.size()) return;
    for (size_t i = length; i < m_text.size(); ++i) m_text[i] = '\0';
    m_text.resize(length);
}

void SecretString::Wipe() {
    m_text.resize(m_text.capacity());
    volatile char* bytes = &m_text[0];
    for (size_t i = 0; i < m_text.size(); ++i) bytes[i] = '\0';
    m_text.clear();
}
