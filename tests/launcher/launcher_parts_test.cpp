// The launcher's pure parts: the e-mail command line split into words, and the window titles
// the fall-back takes for the workbench.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/command_words.h"
#include "launcher/title_window.h"

namespace sarvel {
namespace {

using Words = std::vector<std::string>;

// An empty optional in words means the line must fail to split.
struct SplitCase {
    const char* line;
    std::optional<Words> words;
};

// Quotes join with neighbouring text, backslash escapes inside double quotes only before a quote
// or a dollar sign, and single quotes keep everything literally. Tilde is expanded only as a whole
// word or before a slash, and $HOME, * and | stay as they are. An unclosed quote gives nullopt.
TEST(SplitCommandWords, SplitsLikeAShellWithoutExpanding) {
    const SplitCase cases[] = {
        {"thunderbird", Words{"thunderbird"}},
        {"  /usr/bin/mail   -s  x ", Words{"/usr/bin/mail", "-s", "x"}},
        {"", Words{}},
        {"'/opt/My Mail/run' --compose", Words{"/opt/My Mail/run", "--compose"}},
        {"\"/opt/My Mail/run\"", Words{"/opt/My Mail/run"}},
        {R"(/opt/My\ Mail/run)", Words{"/opt/My Mail/run"}},
        {R"(a"b c"'d e'f)", Words{"ab cd ef"}},
        {R"("say \"hi\" \$HOME \n")", Words{R"(say "hi" $HOME \n)"}},
        {R"('it''s' 'a\b')", Words{"its", R"(a\b)"}},
        {"'' x", Words{"", "x"}},
        {"$HOME/mail *.txt | cat > out", Words{"$HOME/mail", "*.txt", "|", "cat", ">", "out"}},
        {"~/bin/mail ~ a~ '~/x' ~user", Words{"/home/u/bin/mail", "/home/u", "a~", "~/x", "~user"}},
        {"'unclosed", std::nullopt},
        {"\"unclosed \\\"", std::nullopt},
    };
    for (const SplitCase& c : cases) {
        // "/home/u" is the home folder used for tilde expansion.
        EXPECT_EQ(c.words, SplitCommandWords(c.line, "/home/u")) << c.line;
    }
}

TEST(IsWorkbenchTitle, TakesThisAndLaterVersionsOnly) {
    // A title is accepted only when it is exactly the prefix, a 3, a dot and digits, optionally
    // followed by more dotted digits; a trailing space, a bare "3" or "3." and "31" are all
    // refused.
    for (const char* title : {"Sarvel 3.1", "Sarvel 3.12", "Sarvel 3.2.1"}) {
        EXPECT_TRUE(IsWorkbenchTitle(title)) << title;
    }
    for (const char* title : {"Sarvel 3", "Sarvel 3.", "Sarvel 3.1 ", "Sarvel 3.x", "Sarvel 31",
                              "Sarvel Configuration", "Sarvel Help", "Qexmail error", ""}) {
        EXPECT_FALSE(IsWorkbenchTitle(title)) << title;
    }
}

}  // namespace
}  // namespace sarvel
