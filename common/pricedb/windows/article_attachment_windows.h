#pragma once
// The windows the article browser opens on an article's attachments: the
// text window and the calculation sheet window of the estimate windows,
// installed where the program is composed.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kz::db {
class Recordset;
}

namespace kz {

// What a stored calculation sheet computes for its article.
struct ArticleSheetResults
{
    bool labels = false; // A1, B1 and C1 hold the labels of the three results
    bool valid = false;  // and A2, B2, C2 numbers
    double price = 0, discount = 0, time = 0; // discount in percent
};

struct ArticleSheetAnswer
{
    QByteArray sheet;
    bool calculation = false; // its result block gives price, discount and time
    double price = 0, discount = 0, time = 0; // discount as a fraction
};

struct ArticleAttachmentWindows
{
    // Shows the text window (modal) on `document`, a ".docx" or an older
    // rich text; empty: a new text. The new ".docx" when the user saved a
    // changed text; nothing otherwise (the user told when the document
    // cannot be read).
    std::function<std::optional<QByteArray>(const QString &caption, const QByteArray &document, QWidget *parent)>
        editText;
    // Shows the calculation sheet window (modal) on `sheet` (empty: a new
    // one), read-only when `locked`. The sheet handed back, or nothing.
    std::function<std::optional<ArticleSheetAnswer>(const QString &caption, const QByteArray &sheet, bool locked,
                                                     QWidget *parent)>
        editSheet;
    // Computes a stored sheet (`sheet`, unzipped) with the fields of the
    // article `article` stands on as its names.
    std::function<ArticleSheetResults(const QByteArray &sheet, const db::Recordset &article)> evaluateSheet;
};

// The windows in use; all three must be installed before a browser opens one.
ArticleAttachmentWindows &articleAttachmentWindows();

} // namespace kz
