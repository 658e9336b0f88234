#pragma once
// The merge of the management record into a document of the user's: the
// record's client, quotation, last version, the estimate's variables and its
// totals with VAT and amounts in words, as named fields. The bar's tool
// "ID_DocumentMsWord" asks for the user's .docx template, writes the fields as
// a two-row workbook beside it (for a merge the user runs himself) and fills
// the template's merge fields into a copy beside it, "<name>-fusion.docx",
// which the desktop opens; the template itself is never changed.

#include "estimate_record.h"

#include "platform/office/spreadsheet_files.h"

#include <QString>
#include <array>
#include <utility>
#include <vector>

class QWidget;

namespace kz {

class EstimateContext;

// What the fields are made of, read from the open estimate.
struct RecordMergeSource
{
    QString estimatePath;                 // the estimate's file as the user knows it
    EstimateRecord record;
    QString masterMoney;                  // the estimate's main currency
    std::array<QString, 100> variableNames, variableValues;
    QString totalText;                    // the bill's total as shown ("#N/A": prices out of date)
    double total = 0;                     // the bill's total before VAT
    double vatRate = 0;                   // percent
    QString languageCode;                 // of the message table: "FR", "DE", "IT", other
};

using MergeFields = std::vector<std::pair<QString, QString>>;

// The fields in their order, each named once; line breaks of the record ("\")
// become "\n".
MergeFields recordMergeFields(const RecordMergeSource &source);
// The version letters of a record state: "A" to "Z", "AA" to "XZ", "CLOTURE".
QString versionLettersOfState(int state);

// What the fields of the open estimate are made of.
RecordMergeSource recordMergeSourceOf(EstimateContext &estimate);
// The fields as a workbook for a merge the user runs himself: row 1 their
// names, row 2 their values; written beside `path` and renamed.
office::FileResult writeMergeDataWorkbook(const MergeFields &fields, const QString &path);

// The command: asks for the template, writes the data workbook and the merged
// copy beside it and opens the copy. Every failure is said to the user.
void MergeManagementRecordIntoWord(QWidget *owner = nullptr);

// Registers the bar's tool.
void registerRecordMergeCommand();

} // namespace kz
