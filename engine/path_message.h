// Message texts that name a file: the "%s" of a format replaced by a path.
#pragma once

#include <string>

// `format` with its first "%s" replaced by `path`; no other conversion is
// interpreted, so a path holding '%' is shown as it is.
std::string PathMessage(const char* format, const std::string& path);
