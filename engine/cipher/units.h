// The cipher units the table lists. Each is an object at namespace scope
// of its file: a function's own static would bring its guard (and with it
// the exception support) into the self-joining program.
#pragma once

#include "engine/cipher/cipher.h"

const Cipher& BlowfishCipher();
const Cipher& SimpleCipher();
const Cipher& StrongCipher();
