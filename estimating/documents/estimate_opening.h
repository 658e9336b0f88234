#pragma once
// Opening an estimate: turns an estimate file, an archive (".DVZ") or a plain
// database (".DEV"), into an open estimate window working on a private copy
// in the cache folder. The sequence prepares the estimates root, checks that
// the file may be opened (access, already open, locked by another program),
// makes the working copy and records its path in the file, takes up instead
// a working copy left behind by a run that did not end normally (after a
// dated copy of the file has been put in the recovery folder), asks the
// estimate's password, creates the window, reads its options, locks the file
// for as long as the window stays open and lets the window load itself.
//
// Every refusal shows its numbered message, frees the slot it had taken and
// enables the windows again; nothing is retried and no other window is touched.

#include <QString>

namespace kz {

// -1 while the file being opened is to be opened read-only.
extern qint16 ReadOnlyModeActive;
// -1 when the loading window must reset the layout of its quotation sheet.
extern qint16 ResetLayoutOnLoad;
// -1 once a conversion step changed the estimate (the window then marks itself modified).
extern qint16 EstimateWasConverted;
// The estimate's file while it is converted.
extern QString ConversionSourcePath;

struct OpeningRequest
{
    enum class Source {
        Dialog,          // the open dialog (main command 2)
        GivenPath,       // a path handed over: recent files, command line, hand-off (11 to 19)
        TenderImport,    // the estimate made by a tender-file import (100)
        NewEmpty,        // a new estimate just created as a plain database
        NewFromDefault,  // a new estimate copied from a default estimate
    };
    Source source = Source::GivenPath;
    QString path;
    bool configurationCall = false; // driven by the external configuration tool
};

// Runs the opening sequence; the slot of the new window, or -1 when nothing
// was opened.
int openEstimateFile(const OpeningRequest &request);

// The first steps of every opening and of a new estimate: the estimates root
// and its four folders exist, leftovers are deleted, and there is room (or the
// user accepts to go on without). False when the command must end.
bool prepareEstimatesRoot();

} // namespace kz
