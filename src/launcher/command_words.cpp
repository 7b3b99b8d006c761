/*
 * Walks the line once, building the current word one character at a time. inWord records that a
 * word has begun even when nothing was added, so '' still yields an empty word. Quoted and
 * unquoted pieces that touch join into one word: ab'c d'e gives "abc de".
 */
#include "launcher/command_words.h"

namespace sarvel {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::optional<std::vector<std::string>> SplitCommandWords(std::string_view line,
                                                          std::string_view home) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (isBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        // Expands only at a word's start, before the end, '/' or a blank, and only with a known
        // home. With home /home/u, ~/bin/mail gives /home/u/bin/mail, while ~user and a~ stay as
        // written.
        if (!inWord && c == '~' && !home.empty() &&
            (i + 1 == line.size() || line[i + 1] == '/' || isBlank(line[i + 1]))) {
            word = home;
            inWord = true;
            ++i;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            // A backslash before a line break joins the lines; at the very end it is kept.
            if (i + 1 == line.size()) {
                word += c;
            } else if (line[i + 1] != '\n') {
                word += line[i + 1];
            }
            i += 2;
        } else if (c == '\'') {
            const size_t close = line.find('\'', i + 1);
            // Single quotes allow no escapes, and an unclosed one rejects the whole line.
            if (close == std::string_view::npos) return std::nullopt;
            word += line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return std::nullopt;
                const char d = line[i];
                if (d == '"') break;
                // A backslash before any other character is kept along with it, so "a\b" keeps
                // both. A backslash as the last character is kept, and then the missing closing
                // quote fails the line.
                if (d == '\\' && i + 1 < line.size()) {
                    const char next = line[i + 1];
                    if (next == '"' || next == '\\' || next == '$' || next == '`') {
                        word += next;
                        i += 2;
                        continue;
                    }
                    if (next == '\n') {
                        i += 2;
                        continue;
                    }
                }
                word += d;
                ++i;
            }
            ++i;
        } else {
            word += c;
            ++i;
        }
    }
    // A line of only blanks gives an empty list, not nothing.
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace sarvel
