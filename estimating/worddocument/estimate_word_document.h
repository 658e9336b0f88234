#pragma once
// The estimate's own written document. While the estimate is open the
// document is a working .docx of its window (one per window, in a folder of
// its own under the cache folder, so two open estimates of one name never
// share it), opened with the desktop's word processor; each save of the
// estimate copies it into the estimate (table WordTable, record 1), so the
// estimate file carries it; closing the window deletes the working file.
// The bill is written into it by the writer of bill_document.h, made from
// the master document through the options dialog the first time.
//
// What Word did by automation is done on the file: a change the user made
// in his word processor is found by the file's content when the estimate is
// saved or closed.

#include <QByteArray>
#include <QString>

namespace kz {

class EstimateContext;
namespace db {
class Database;
}

// What one window keeps of its document.
struct WordDocumentState
{
    QString workingFolder;     // the window's own folder under the cache folder
    QString linkedPath;        // the working file; empty until the document was opened
    QString letters;           // the option letters of the document
    QByteArray storedDigest;   // what the estimate holds of it (empty: nothing)
    bool storeFailed = false;  // the last copy into the estimate failed
};
WordDocumentState &wordDocumentState(EstimateContext &estimate);

// Record 1 of WordTable, the table made (and the record appended) when missing.
struct WordRecord
{
    QString status;            // the option letters; "" until the options dialog ran
    QByteArray document;       // the stored .docx; less than 100 bytes counts as none
    bool appended = false;     // the record (or the table) was just made
};
WordRecord readWordRecord(db::Database &database);          // throws db::Error
void writeWordStatus(db::Database &database, const QString &letters);
void writeWordDocument(db::Database &database, const QByteArray &bytes);
constexpr int kSmallestStoredDocument = 100;

// The working file of a window's document.
QString wordWorkingFile(EstimateContext &estimate);

// Whether the estimate has a document (a working file, or one stored).
bool EstimateHasWordDocument(EstimateContext &estimate);
// Opens the document: the working file, else the stored one, else a new one
// from the master document after the options dialog. `silent`: the desktop
// does not show it. False when there is no document open afterwards.
bool OpenEstimateWordDocument(EstimateContext &estimate, bool silent);
// Writes the bill into the document (see bill_document.h): `currentTaskOnly`
// the table of the task open in the minute, `mergeOnly` the merge fields.
void WriteEstimateIntoWordDocument(EstimateContext &estimate, bool silent, bool currentTaskOnly, bool mergeOnly);
// Copies the working file into the estimate when it changed; the estimate
// then needs saving. Called by the save before anything else.
void StoreWordDocumentInEstimate(EstimateContext &estimate);
// Asks, discards the document and makes a new one from the master document.
void NewWordDocumentForEstimate(EstimateContext &estimate);
// Whether the working file holds what the estimate does not.
bool LinkedWordDocChanged(EstimateContext &estimate);
// The window closes: the working file goes, unless the estimate could not
// take it (it then stays where the user is told).
void CloseWordOfWindow(EstimateContext &estimate);

// The bar's tools "ID_OpenAndFillWord", "ID_RefreshMsWord", "ID_KillMsWord",
// and the save's and close's hooks of the documents.
void registerWordDocumentCommands();

} // namespace kz
