// Command-line words of one aqtool command: positional arguments and options.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A mistake in how the command was called (exit code 2, with the usage line).
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TArgs {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values; // "--title" -> "My Book"
    std::set<std::string> Flags;               // "--json"

    bool Has(const std::string& flag) const { return Flags.count(flag) > 0; }
    std::string Value(const std::string& option, const std::string& fallback = {}) const;
};

// Splits the words after the command name. Options not listed are refused;
// "--" ends the options.
TArgs ParseArgs(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
                const std::set<std::string>& flagOptions, size_t minPositional, size_t maxPositional);
