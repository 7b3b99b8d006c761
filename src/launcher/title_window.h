#pragma once
// The fall-back for a workbench that does not answer on its channel (an older version, or
// a socket removed by a cleaner of the temporary folder): its main window is found on the X
// display by its program's class "sarvel3" and its title, "Sarvel 3.1" or a later version's
// "Sarvel 3.<n>", and minimised or asked to close through the window manager protocols.

#include <string_view>

namespace sarvel {

// "Sarvel 3" followed by one or more ".<digits>" groups.
bool IsWorkbenchTitle(std::string_view title);

// Minimises the first top-level window with a workbench title; false when none is found or
// there is no X display.
bool MinimizeTitledWorkbench();

// Sends that window the window manager's close request (as the close button does), so the
// workbench closes the ordinary way; false when none is found.
bool CloseTitledWorkbench();

}  // namespace sarvel
