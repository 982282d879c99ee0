// Base64, as the terminal protocols carry binary data: pictures, the clipboard.
#pragma once

#include <string>
#include <string_view>

// The bytes in base64 with padding, 4 characters for every 3 bytes begun.
std::string base64(std::string_view bytes);
