#pragma once
// A person at the generator's screen for the suite's own stories, which run
// the main program and the generator as two processes: the main program
// starts the generator itself, so nothing of the story's process can reach
// its window. When the environment variable KZ_REPORT_USER names a file, each
// run of the generator takes that file's first paragraph (its lines up to the
// first empty line), leaves the rest for the next run and, once the report is
// shown, carries out the paragraph's orders one after the other:
//   shown <file>    the report's workbook as shown, written to <file>
//   shot <file>     a picture of the window, written to <file>
//   waitfor <file>  waits until <file> exists; after two minutes closes the
//                   report instead
//   click <tool>    clicks the button of the tool on the window's band
//   answer yes|no [<file>]  answers the question the window asks (waiting
//                   for it as for a file), its text written to <file>
// Without the variable nothing happens.

namespace kz::report {

class ReportGen;

void followScriptedUser(ReportGen &window);

} // namespace kz::report
