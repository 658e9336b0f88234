#pragma once
// The external configuration tools called from an estimate window. A tool
// is an outside program described by a "KZV-*.INI" file of the Windows
// folder: its program, its arguments, its exchange folder and files, its
// rights. From the minute the user calls a tool (its entry of the Tools
// menu); the window runs it and waits (companion_wait.h); when it has ended,
// its exchange file becomes a locked block of minute lines at the cursor, or
// in place of the block it was called on, and its own binary files are
// zipped into the block's head line, so that "Trouver l'article" can open
// the block in its tool again later.
//
// The description file is outside input: the program is started from an
// argument vector (never a shell), the PATH it asks for goes into the
// child's environment only, file names it gives are bare names or checked
// paths, and the exchange folder it names is emptied only of its own
// regular files, never when it is the home, the root or a folder of the
// suite.

#include "common/pricedb/transfer_buffer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kz {

class IniFile;
class Poste;
class MinuteEditGrid;

// What a run needs of a tool's description.
struct ConfigToolSetup
{
    QString ini;               // the description file's name
    QString program;           // INSTALL program
    QString shortName;         // EXCHANGE shortname
    QString databaseName;      // UPGRADE databasename
    QString exchangeFolder;    // EXCHANGE exchangedir, with "/"
    QString exchangeFile;      // the folder + exchangefile
    std::array<QString, 5> binaryFiles; // the folder + binaryfileN; empty when not named or not used
    QString headerName;        // EXCHANGE headername
    bool allowChangeAll = false;
    bool allowChangeEmptyPrices = false;
};

// Empty when `folder` may be emptied for a tool, else why not (the home
// folder, the root, a folder of the suite, a link).
QString exchangeFolderRefusal(const QString &folder);
// Creates the exchange folder when missing and deletes its regular files
// (not its sub-folders, not through links). False after a message.
bool PrepareExchangeFolder(const IniFile &config, const QString &iniName);
// APPENDTOINI: appends its lines to the bare-named file of the Windows
// folder unless they are there already as one block. False after a message.
bool AppendLinesToIni(const IniFile &config);
// CREATEFIRST: writes its file anew (beside and renamed), never inside a
// folder of the suite. False after a message.
bool CreateFirstFile(const IniFile &config);
// The arguments of a command line text, quotes grouping blanks.
QStringList splitArguments(const QString &text);

// The transfer records of a tool's exchange file: the head record (the
// block's head line) and one record per article line, at most 501.
// `warnings` receives the message numbers of lines read with a fallback.
QList<TransferRecord> configResultRecords(const QByteArray &exchange, const ConfigToolSetup &setup,
                                          QList<int> *warnings = nullptr);

// A tool's result, its exchange file and files named by `setup`, taken back
// into the minute of `window` at the cursor: a locked block, the tool's
// files stored with its head line, its prices brought from the tool's
// database; the exchange files deleted. One undo step.
void TakeBackToolResult(Poste &window, const ConfigToolSetup &setup);

// A tool's "{SIS}" request: the new estimate made for it (the active
// window, still marked as made for a tool) shows the minute of its task and
// takes back the result the tool `iniName` left, `iniName` being one of the
// tools' description files of the Windows folder, never a path. A result or
// a file of the tool missing is said and nothing is taken back.
void TakeBackRequestedToolResult(const QString &iniName);

// The menu entry of a tool: its database installed, then the tool run on the
// active estimate window (or started alone when none is open).
void RunConfigToolFromMenu(const QString &iniName);

// "Trouver l'article" on a block a tool made: the block is selected and
// opened again in its tool, its files given back. `source` is the head
// line's database source ("09 - Kzv-test.CFG").
void reopenConfigBlock(Poste &window, MinuteEditGrid &grid, const QString &task, int headLine, const QString &source);

} // namespace kz
