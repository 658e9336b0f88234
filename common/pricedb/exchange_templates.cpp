/*
 * Builds the article and group workbooks in memory, each with a list sheet and a tree sheet, and
 * writes both to a folder. Each maker empties its workbook, makes sure of two sheets, then fills
 * in titles, headings, widths and the end-of-list row through shared helpers. The positions must
 * agree with the constants of the sheet layout, since the transfers find the data by row and
 * column and not by the heading texts placed here.
 */
#include "exchange_templates.h"

#include "common/pricedb/exchange_sheet_layout.h"
#include "platform/sheet/workbook.h"

#include <QFile>
#include <utility>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;

constexpr QRgb kHeadingFill = 0xffc0c0c0;

void title(sheet::Workbook &book, int sheet, int row, const QString &text)
{
    book.setText(sheet, row, 1, text);
    book.changeFormat(sheet, Area{row, 1, row, 1}, [](CellFormat &format) {
        format.bold = true;
        format.fontSize = 280;
    });
}

// A heading row: bold, centred, wrapped, silver, thin borders.
void headings(sheet::Workbook &book, int sheet, int row, const QStringList &texts, int firstColumn = 1)
{
    for (int i = 0; i < texts.size(); ++i)
        book.setText(sheet, row, firstColumn + i, texts.at(i));
    // The last column is included, hence the -1: 17 texts from column 1 format columns 1 to 17. An
    // empty text still gets its fill and borders, so the row shows no gap.
    const Area area{row, firstColumn, row, firstColumn + int(texts.size()) - 1};
    book.changeFormat(sheet, area, [](CellFormat &format) {
        format.bold = true;
        format.horizontal = sheet::HorizontalAlignment::Center;
        format.vertical = sheet::VerticalAlignment::Center;
        format.wrapText = true;
        format.pattern = 1;
        format.patternForeground = kHeadingFill;
        for (sheet::Border *border : {&format.left, &format.right, &format.top, &format.bottom})
            border->style = 1;
    });
}

// The position in this list is the column number of the article sheet: the empty fourteenth text
// keeps column N, the status, without a visible heading, and "Commentaire" falls on column 17.
// Adding or removing an entry shifts the headings after it away from their data.
QStringList articleHeadings()
{
    return {QStringLiteral("Désignation"), QStringLiteral("Référence"), QStringLiteral("Unité"),
            QStringLiteral("Prix"), QStringLiteral("Remise"), QStringLiteral("Devise"),
            QStringLiteral("Nature de fourniture"), QStringLiteral("Temps"), QStringLiteral("Type de main d'oeuvre"),
            QStringLiteral("Prix de vente forcé"), QStringLiteral("Famille"), QStringLiteral("Fournisseur"),
            QStringLiteral("Champ utilisateur"), QString(), QStringLiteral("Coeff. MT"),
            QStringLiteral("Coeff. WF"), QStringLiteral("Commentaire")};
}

void treeSheet(sheet::Workbook &book, int sheet, const QStringList &columns, bool treeModes)
{
    title(book, sheet, 1, QStringLiteral("Arborescence"));
    // The column headings stand in row 5, directly above the first tree row, 6.
    headings(book, sheet, 5, columns);
    book.setColumnWidth(sheet, 1, 1, 40);
    book.setColumnWidth(sheet, 2, 2, 20);
    // Only the article tree has a mode: the labels go in D6 to D9, and the bordered cells E6 to E9
    // beside them take the marks. The order of the four labels fixes which row means which mode.
    if (treeModes) {
        book.setText(sheet, 5, 4, QStringLiteral("Mode de l'arborescence"));
        book.setText(sheet, 6, 4, QStringLiteral("Familles"));
        book.setText(sheet, 7, 4, QStringLiteral("Fournisseurs"));
        book.setText(sheet, 8, 4, QStringLiteral("Champ utilisateur"));
        book.setText(sheet, 9, 4, QStringLiteral("Références"));
        book.setColumnWidth(sheet, 4, 4, 24);
        book.changeFormat(sheet, Area{6, 5, 9, 5}, [](CellFormat &format) {
            format.horizontal = sheet::HorizontalAlignment::Center;
            for (sheet::Border *border : {&format.left, &format.right, &format.top, &format.bottom})
                border->style = 1;
        });
    }
}

} // namespace

void makeArticleSheetTemplate(sheet::Workbook &book)
{
    book.clear();
    // With one sheet this inserts one sheet at position 2. Both sheets must exist before they are
    // named and filled below.
    if (book.sheetCount() < 2)
        book.insertSheets(book.sheetCount() + 1, 2 - book.sheetCount());
    book.setSheetName(1, QStringLiteral("Articles"));
    book.setSheetName(2, QStringLiteral("Arborescence"));
    title(book, 1, 1, QStringLiteral("Liste d'articles"));
    book.setText(1, 2, 1, QStringLiteral("ARTICLES"));
    const QStringList texts = articleHeadings();
    headings(book, 1, 3, texts);
    // Row 4 repeats the 17 headings of row 3 and goes on with the extended fields: "Extended01"
    // falls on column 18 and "Extended60" on column 77 (BY). The two-digit padding is part of the
    // field name.
    QStringList keys = texts;
    for (int n = 1; n <= 60; ++n)
        keys << QStringLiteral("Extended%1").arg(n, 2, 10, QLatin1Char('0'));
    headings(book, 1, 4, keys);
    book.setRowHeight(1, 3, 3, 600);
    book.setColumnWidth(1, 1, 1, 40);
    book.setColumnWidth(1, 2, 2, 16);
    book.setColumnWidth(1, 3, 13, 10);
    // Widens columns 11 to 13, which the line above has just set to 10, so it has to come after
    // it.
    book.setColumnWidth(1, 11, 13, 14);
    book.setColumnWidth(1, 17, 17, 30);
    // The marker in row 7 leaves rows 5 and 6 free for data: lastListRow gives 6 for an untouched
    // template. The rest of the row must stay empty, or the marker would be read as an article.
    book.setText(1, 7, 1, exchange::kEndOfListText);
    book.changeFormat(1, Area{7, 1, 7, 1}, [](CellFormat &format) { format.italic = true; });
    treeSheet(book, 2, {QStringLiteral("Texte"), QStringLiteral("Code de famille")}, true);
    book.setCurrentSheet(1);
}

void makeGroupSheetTemplate(sheet::Workbook &book)
{
    book.clear();
    if (book.sheetCount() < 2)
        book.insertSheets(book.sheetCount() + 1, 2 - book.sheetCount());
    book.setSheetName(1, QStringLiteral("Groupes"));
    book.setSheetName(2, QStringLiteral("Arborescence"));
    title(book, 1, 1, QStringLiteral("Groupes"));
    book.setText(1, 2, 1, QStringLiteral("GROUPES"));
    // The group sheet has one heading row, 4, where the article sheet has two. The empty tenth
    // text keeps column J for the status. The four headings after it, K to N, lie beyond the
    // columns that the sheet layout names for groups.
    headings(book, 1, 4,
             {QStringLiteral("Nom du groupe"), QStringLiteral("Référence du groupe"), QStringLiteral("Unité"),
              QStringLiteral("Prix de vente"), QStringLiteral("Référence de l'article"), QStringLiteral("Quantité"),
              QStringLiteral("Base"), QStringLiteral("Dossier"), QStringLiteral("Prix actuel"), QString(),
              QStringLiteral("Désignation"), QStringLiteral("Famille"), QStringLiteral("Fournisseur"),
              QStringLiteral("Champ utilisateur")});
    book.setRowHeight(1, 4, 4, 600);
    book.setColumnWidth(1, 1, 1, 30);
    book.setColumnWidth(1, 2, 2, 16);
    book.setColumnWidth(1, 5, 5, 16);
    book.setColumnWidth(1, 7, 7, 20);
    book.setColumnWidth(1, 11, 11, 36);
    book.setText(1, 7, 1, exchange::kEndOfListText);
    book.changeFormat(1, Area{7, 1, 7, 1}, [](CellFormat &format) { format.italic = true; });
    treeSheet(book, 2, {QStringLiteral("Nom"), QStringLiteral("Référence")}, false);
    book.setCurrentSheet(1);
}

bool writeExchangeTemplates(const QString &folder)
{
    sheet::Workbook articles;
    makeArticleSheetTemplate(articles);
    sheet::Workbook groups;
    makeGroupSheetTemplate(groups);
    // The articles are written first, and the first failure ends the loop: when the group workbook
    // fails, the article workbook is already in the folder. The name is simply appended to the
    // folder, which is why the folder must end with "/".
    for (const auto &[book, name] : {std::pair{&articles, kArticleSheetTemplateName}, std::pair{&groups, kGroupSheetTemplateName}}) {
        if (book->write(folder + name, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None)
            return false;
        // Installed beside the programs: readable by every user.
        QFile::setPermissions(folder + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

} // namespace kz
