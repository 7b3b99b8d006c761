#pragma once
// Text that comes from files (entry names, key owners, labels, signed text) is shown with
// its control characters replaced, so that it cannot move the cursor, retitle or clear the
// terminal.

#include <string>
#include <string_view>

namespace sarvel::cli {

// Every C0 control but the line feed, DEL, and C1 controls (as UTF-8 or as lone bytes)
// become "?". Everything else, including bytes that are not UTF-8, passes unchanged.
std::string DisplayText(std::string_view text);

// The same, with line feeds replaced too: for text that must stay on one line.
std::string DisplayLine(std::string_view text);

}  // namespace sarvel::cli
