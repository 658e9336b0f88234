#pragma once
// The row memo of a task (WPRDataMemo): the texts and looks of the task's rows
// on the bill, kept in the task record because the workbook is rebuilt from
// the task table at every structural change.
//
// Text form: fields each followed by "|~|": the number N of bill rows, N blocks
// of 14 fields (the look of column 2 of each row), then the texts of column 1
// of rows 2 to N. Numbers carry a blank in front when not negative (" 2").
// A bill text may itself contain "|~|": every "~" of a text is written doubled,
// so no text field can hold the separator, and a single "~" read from an older
// memo stays as it is.
//
// Storage: the memo field holds the text in pieces of exactly 128 characters,
// the last padded with blanks; reading stops before the first all-blank piece.

#include <QString>
#include <QStringList>
#include <vector>

namespace kz {

// The look of column 2 of one bill row.
struct BillRowLook
{
    QString text = QStringLiteral(" ");
    int horizontalAlignment = 2;  // 2 left, 3 centred, 4 right
    int wordWrap = -1;
    int verticalAlignment = 3;    // 2 centred, 3 bottom
    int orientation = 0;
    QString fontName = QStringLiteral("Arial");
    int fontSize = 200;           // twentieths of a point
    int bold = 0, italic = 0, underline = 0, strikeOut = 0;
    int colour = 0;               // RGB
    int outline = 0, shadow = 0;

    bool operator==(const BillRowLook &) const = default;
};

struct RowMemo
{
    std::vector<BillRowLook> rows{BillRowLook()};
    QStringList firstColumnTexts; // rows 2 to N

    bool operator==(const RowMemo &) const = default;
};

inline constexpr int kRowMemoPieceLength = 128;
// A field longer than this is compacted when read.
inline constexpr int kRowMemoCompactionLength = 16383;

// The memo used whenever a task has none.
QString defaultRowMemoText();

QString formatRowMemo(const RowMemo &memo);
// Reads a memo text; a field that cannot be converted keeps its default, and
// an empty text gives the default memo.
RowMemo parseRowMemo(const QString &text);

// The pieces of 128 characters the memo field stores (the last padded with
// blanks); the default memo for a blank text.
QStringList rowMemoPieces(const QString &text);
// Those pieces joined: the text as the memo field stores it.
QString rowMemoField(QString text);
// The text of a stored field: its pieces up to the first all-blank one.
// `stoppedAtBlankPiece` tells whether a blank piece cut the reading.
QString joinRowMemoPieces(const QString &field, bool *stoppedAtBlankPiece = nullptr);

} // namespace kz
