#pragma once
// What a sheet transfer asks of the window that runs it: to show the row
// reached (and let the user's events run, so that a stop can be asked), and
// whether the user asked to stop. The transfers test the stop after each row.

namespace kz::maint {

class TransferObserver
{
public:
    virtual ~TransferObserver() = default;
    // Row `row` of the sheet is about to be read; `lastRow` is the sheet's last used row.
    virtual void rowReached(int row, int lastRow)
    {
        (void)row;
        (void)lastRow;
    }
    virtual bool stopRequested() { return false; }
};

// How a transfer ended.
struct TransferOutcome
{
    bool opened = false;      // false: the target could not be opened, nothing written
    bool refusedRows = false; // a row was refused (its status says why)
    bool stopped = false;     // the user stopped it between two rows
    int rowsWritten = 0;      // articles, or groups and lines, stored
};

} // namespace kz::maint
