#include "cli/option_parser.h"

#include <cstdio>
#include <cstring>

namespace sarvel::cli {

const OptionSpec* OptionParser::findShort(char name) const {
    for (const OptionSpec& definition : specs_) {
        if (definition.shortName != 0 && definition.shortName == name) return &definition;
    }
    return nullptr;
}

const OptionSpec* OptionParser::findLong(const std::string& name) const {
    for (const OptionSpec& definition : specs_) {
        if (name == definition.longName) return &definition;
    }
    return nullptr;
}

bool OptionParser::parse(const Arguments& arguments) {
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positionals_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const OptionSpec* definition = findLong(name);
            if (definition == nullptr) {
                error_ = "unknown option '--" + name + "'";
                return false;
            }
            if (!definition->takesValue) {
                if (equals != std::string::npos) {
                    error_ = "option '--" + name + "' takes no value";
                    return false;
                }
                found_.emplace_back(definition->longName, "");
            } else if (equals != std::string::npos) {
                found_.emplace_back(definition->longName, arg.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                found_.emplace_back(definition->longName, arguments[++i]);
            } else {
                error_ = "option '--" + name + "' needs a value";
                return false;
            }
            continue;
        }
        for (size_t k = 1; k < arg.size(); ++k) {
            const OptionSpec* definition = findShort(arg[k]);
            if (definition == nullptr) {
                error_ = std::string("unknown option '-") + arg[k] + "'";
                return false;
            }
            if (!definition->takesValue) {
                found_.emplace_back(definition->longName, "");
                continue;
            }
            if (k + 1 < arg.size()) {
                found_.emplace_back(definition->longName, arg.substr(k + 1));
            } else if (i + 1 < arguments.size()) {
                found_.emplace_back(definition->longName, arguments[++i]);
            } else {
                error_ = std::string("option '-") + arg[k] + "' needs a value";
                return false;
            }
            break;
        }
    }
    return true;
}

bool OptionParser::has(const char* longName) const {
    for (const auto& [name, value] : found_) {
        if (name == longName) return true;
    }
    return false;
}

std::optional<std::string> OptionParser::value(const char* longName) const {
    std::optional<std::string> last;
    for (const auto& [name, value] : found_) {
        if (name == longName) last = value;
    }
    return last;
}

std::vector<std::string> OptionParser::values(const char* longName) const {
    std::vector<std::string> all;
    for (const auto& [name, value] : found_) {
        if (name == longName) all.push_back(value);
    }
    return all;
}

int usageError(const char* command, const std::string& message) {
    std::fprintf(stderr, "sarvel %s: %s\nTry 'sarvel %s --help'.\n", command, message.c_str(),
                 command);
    return 2;
}

}  // namespace sarvel::cli
