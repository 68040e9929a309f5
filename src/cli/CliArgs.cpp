/*
 * Sorts one command's words into positional arguments, options that take the next word as their
 * value, and flags, throwing EUsage for any mistake. Each command passes the options it accepts,
 * and Value and Has read the result.
 */
#include "CliArgs.h"

// Returns the fallback only when the option is absent; an option given an empty value returns that
// empty string.
std::string TArgs::Value(const std::string& option, const std::string& fallback) const {
    auto it = Values.find(option);
    return it == Values.end() ? fallback : it->second;
}

TArgs ParseArgs(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
                const std::set<std::string>& flagOptions, size_t minPositional, size_t maxPositional) {
    TArgs args;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A word counts as an option only if it starts with "--". So "-x" or a lone "-" is
        // positional, and so is every word after "--".
        if (optionsEnded || w.size() < 2 || w.rfind("--", 0) != 0) {
            args.Positional.push_back(w);
        } else if (w == "--") {
            optionsEnded = true;
        } else if (valueOptions.count(w)) {
            if (i + 1 >= words.size()) throw EUsage("option " + w + " needs a value");
            // The next word is taken as the value even if it starts with "--". If an option is
            // repeated, the last value wins.
            args.Values[w] = words[++i];
        } else if (flagOptions.count(w)) {
            args.Flags.insert(w);
        } else {
            throw EUsage("unknown option " + w);
        }
    }
    // The counts are checked only after every word has been read, so a bad option is reported
    // before a missing argument.
    if (args.Positional.size() < minPositional) throw EUsage("missing argument");
    if (args.Positional.size() > maxPositional) throw EUsage("too many arguments");
    return args;
}
