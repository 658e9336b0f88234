#pragma once
// Where the environment workbook of an estimate comes from and goes to. It
// lives in memory while the window is open and is stored with the estimate
// in record 1 of table EnvironTable when the estimate is saved.
//
// Loading, when the window opens:
// - an empty or missing record: the template, as a new estimate has it, with
//   the formulas of the estimate's selling-price mode;
// - option "Dont_Load_Env" set (a save that could not store it): message
//   1138 and the template;
// - a record that cannot be read: messages 3876 and 5693 and the template;
//   the unreadable bytes are copied aside, beside the estimate, and the
//   record itself is left as it is until the user saves.
// The template replacing the estimate's own (unreadable or refused)
// workbook puts it in selling-price mode 0.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// Reads the template "ZivuZazu.VTS" of the program folder into `book`; when
// it is missing or unreadable the template is built in memory.
void LoadEnvironmentTemplate(sheet::Workbook &book);

// The bytes of `book` in the workbook file format; empty on failure (the
// temporary file it goes through could not be written: a full disk).
QByteArray workbookBytes(const sheet::Workbook &book);
// "Impossible d'écrire le classeur": what a store says when those bytes could not be made.
inline constexpr int kWorkbookNotWritten = 3307;
// Reads `bytes` into `book`; false when they are no readable workbook (the
// workbook is then left empty).
bool readWorkbookBytes(sheet::Workbook &book, const QByteArray &bytes);
// Replaces `book` by the workbook in `bytes` when they hold a whole one (two
// sheets at least); false otherwise, the book then left as it was.
bool takeWorkbookBytes(sheet::Workbook &book, const QByteArray &bytes);

// The estimate's environment workbook, from record 1 or from the template
// (above); `dontLoad` is the estimate's option "Dont_Load_Env". The record's
// "CurrentSheet" becomes the sheet shown.
void LoadStoredEnvironmentWorkbook(EstimateContext &estimate, bool dontLoad);
// Stores the environment workbook into record 1 of EnvironTable; an error
// text, empty on success (the record is then unchanged).
QString StoreEnvironmentWorkbook(EstimateContext &estimate);

// The calculation settings of the window's two workbooks: the environment
// recalculates at once and iterates (with the count and change of the
// iteration dialog), the quotation recalculates at once and iterates at most
// 100 times, to a change of 0.001. Applied when the window opens, when view E
// shows the environment, when the environment is stored and when another
// estimate's environment is taken.
void SetEnvironmentBookCalcOptions(EstimateContext &estimate);
void SetQuotationBookCalcOptions(EstimateContext &estimate);

// The environment of another estimate's file, as it stores it.
struct OtherEnvironment
{
    QByteArray bytes;      // the stored workbook; empty when it never stored one
    int currentSheet = 0;  // the sheet it showed
    int mode = 0;          // its selling-price mode ("Envir_Mode")
    qint32 SecondEnvirWord = 0, ThirdEnvirWord = 0; // its sheet-visibility words
};
// Reads the environment of the estimate file `path` (".DEV", or ".DVZ" whose
// database is taken out into a private temporary folder): the file itself
// is only read, through a private copy that is deleted at the end. False
// with `error` (the message to show) when it cannot be read. The options
// dialog's loading of another estimate's parameters uses it too.
bool ReadEnvironmentOfEstimateFile(const QString &path, OtherEnvironment &other, QString &error);

// ELoadFullSheetMnu_Click: the user chooses another estimate, whose
// environment replaces the window's once it is read whole and was made for
// the same selling-price mode; otherwise he is told why and nothing changes.
// True when the environment was replaced.
bool ELoadFullSheetMnu_Click(EstimateContext &estimate);

} // namespace kz
