#pragma once
// How a page runs a modal key window: exec() in the workbench, a script in the tests.

#include <functional>

class QDialog;

namespace sarvel {

// Runs the dialog modally and returns its result code.
using ModalRun = std::function<int(QDialog&)>;

}  // namespace sarvel
