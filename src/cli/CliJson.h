// Writing JSON by hand where the key order is part of what scripts read.
#pragma once

#include <string>

// The text as a JSON string literal, quotes included.
std::string JsonQuote(const std::string& text);
