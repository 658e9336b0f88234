#pragma once
// The start-up of the main estimating program KZ6, in its fixed order.

class QApplication;

namespace kz {

// Runs the whole start-up, then the event loop; returns the exit code.
int runMainProgram(QApplication &app);

} // namespace kz
