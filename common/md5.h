// MD5 (RFC 1321), used to turn a password into a Blowfish key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest Md5(const void* data, size_t length);
Md5Digest PasswordDigest(const char* password);
