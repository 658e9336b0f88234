#pragma once
// The report layout's header rows: sheet 1 of the profile workbook describes
// the report's columns in its first six rows (captions, formulas or cost
// codes, sample formats, total words). A layout without them gets them; the
// nine bill columns get their fixed captions; a profile recorded in another
// language has its cost codes, total words and header names turned into this
// language's texts, which the report engine recognises.

#include <QString>

namespace kz::db {
class Database;
}
namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct CaptionTranslation
{
    bool translated = false;  // the profile was recorded in another language
    bool rowsInserted = false; // the layout got its six header rows
    int TitleRowCount = 0;     // layout rows below the header rows (0: left as it was)
};

// Lays out and translates the header rows of `profile` (sheet 1; settings
// on sheet 2). With `onlyTheMinutes` no rows are inserted. Header names are
// translated with the estimate's values defined again in both workbooks.
CaptionTranslation TranslateColumnCaptions(sheet::Workbook &profile, sheet::Workbook &source, bool onlyTheMinutes,
                                           const QString &displayFileName, db::Database &estimate,
                                           bool simpleRegisterMode);

} // namespace kz::report
