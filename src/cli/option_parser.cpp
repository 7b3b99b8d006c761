/*
 * Parses one command's arguments in a single left-to-right pass. Each argument is treated as a
 * positional, the "--" end marker, a long option, or a group of short letters, and names are
 * looked up only among the allowed options. Every match appends an (id, value) pair to found_ in
 * the order given. has(), value() and values() scan that list afterwards. parse() stops at the
 * first error with error_ set, and pairs found before the error stay in found_.
 */
#include "cli/option_parser.h"

#include <cstdio>

namespace sarvel::cli {

// The shortName != 0 test keeps a NUL character in an argument from matching options that have no
// short form. When the set holds two options with the same letter, the first one listed wins.
const OptionDefinition* OptionParser::findShort(char name) const {
    for (Opt id : allowed_) {
        const OptionDefinition& definition = Definition(id);
        if (definition.shortName != 0 && definition.shortName == name) return &definition;
    }
    return nullptr;
}

// Long names must match exactly, with no abbreviations, so "--algo" is reported as unknown.
const OptionDefinition* OptionParser::findLong(const std::string& name) const {
    for (Opt id : allowed_) {
        const OptionDefinition& definition = Definition(id);
        if (name == definition.longName) return &definition;
    }
    return nullptr;
}

bool OptionParser::parse(const Arguments& arguments) {
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Empty arguments, a lone "-", words without a leading dash and everything after "--" all
        // become positionals.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positionals_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            // For "--algorithm=pc1", equals is 11, so the substring length is 11 - 2 = 9, giving
            // "algorithm". Without '=', npos as the length takes the rest of the argument.
            const size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const OptionDefinition* definition = findLong(name);
            if (definition == nullptr) {
                error_ = "unknown option '--" + name + "'";
                return false;
            }
            if (definition->valueName == nullptr) {
                // A flag rejects any "=", even an empty "--force=".
                if (equals != std::string::npos) {
                    error_ = "option '--" + name + "' takes no value";
                    return false;
                }
                found_.emplace_back(definition->id, "");
            } else if (equals != std::string::npos) {
                found_.emplace_back(definition->id, arg.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken as the value whatever it looks like, so "--output
                // --help" sets OUTPUT to "--help".
                found_.emplace_back(definition->id, arguments[++i]);
            } else {
                error_ = "option '--" + name + "' needs a value";
                return false;
            }
            continue;
        }
        // Letters are handled in turn until one takes a value. That option takes the rest of the
        // argument or the next argument, and the break ends the group. For "-zmpc1", z is a flag
        // and m gets "pc1".
        for (size_t k = 1; k < arg.size(); ++k) {
            const OptionDefinition* definition = findShort(arg[k]);
            if (definition == nullptr) {
                error_ = std::string("unknown option '-") + arg[k] + "'";
                return false;
            }
            if (definition->valueName == nullptr) {
                // Flags are stored with an empty value, so value() on a given flag yields ""
                // rather than nothing.
                found_.emplace_back(definition->id, "");
                continue;
            }
            if (k + 1 < arg.size()) {
                found_.emplace_back(definition->id, arg.substr(k + 1));
            } else if (i + 1 < arguments.size()) {
                found_.emplace_back(definition->id, arguments[++i]);
            } else {
                error_ = std::string("option '-") + arg[k] + "' needs a value";
                return false;
            }
            break;
        }
    }
    return true;
}

bool OptionParser::has(Opt option) const {
    for (const auto& [id, value] : found_) {
        if (id == option) return true;
    }
    return false;
}

// Later pairs overwrite earlier ones, so "-m cast -m pc1" yields "pc1".
std::optional<std::string> OptionParser::value(Opt option) const {
    std::optional<std::string> last;
    for (const auto& [id, value] : found_) {
        if (id == option) last = value;
    }
    return last;
}

std::vector<std::string> OptionParser::values(Opt option) const {
    std::vector<std::string> all;
    for (const auto& [id, value] : found_) {
        if (id == option) all.push_back(value);
    }
    return all;
}

// Only the bare forms "--name" and "-x" match. "--name=v" and "-xv" already hold their value in
// the same argument.
bool TakesValue(OptionSet allowed, const std::string& argument) {
    for (Opt id : allowed) {
        const OptionDefinition& definition = Definition(id);
        if (definition.valueName == nullptr) continue;
        if (argument == std::string("--") + definition.longName) return true;
        if (definition.shortName != 0 && argument == std::string("-") + definition.shortName)
            return true;
    }
    return false;
}

int usageError(const char* command, const std::string& message) {
    std::fprintf(stderr, "sarvel %s: %s\nTry 'sarvel %s --help'.\n", command, message.c_str(),
                 command);
    return 2;
}

}  // namespace sarvel::cli
