/*
 * Builds a one-sheet order form in a workbook and saves it to a folder. makeServiceOrderForm lays
 * the rows out from top to bottom with heading for the section titles and field for the cells to
 * fill in, then protects the sheet. writeServiceOrderForm runs it on a new workbook and writes the
 * file. Row numbers are fixed by hand, so a taller field or an added one means moving the rows
 * after it.
 */
#include "service_order_form.h"

#include "platform/sheet/workbook.h"

#include <QFile>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;

constexpr int kSheet = 1;

void caption(sheet::Workbook &book, int row, const QString &text)
{
    book.setText(kSheet, row, 1, text);
}

// A line to fill in: its caption in A, the cells B to D merged and unlocked.
void field(sheet::Workbook &book, int row, const QString &text, int rows = 1)
{
    caption(book, row, text);
    // A field at row 22 with 5 rows covers rows 22 to 26, columns 2 to 4; the caption stays in the
    // first row.
    const Area area{row, 2, row + rows - 1, 4};
    book.mergeCells(kSheet, area);
    book.changeFormat(kSheet, area, [rows](CellFormat &format) {
        // Unlocking matters once the sheet is protected: these cells then remain open to typing
        // while the captions do not.
        format.locked = false;
        format.bottom.style = 1;
        format.left.style = format.right.style = 1;
        format.top.style = 1;
        // A field of several rows takes running text, so it wraps and starts at the top; a single
        // row keeps its text at the bottom.
        format.wrapText = rows > 1;
        format.vertical = rows > 1 ? sheet::VerticalAlignment::Top : sheet::VerticalAlignment::Bottom;
    });
}

void heading(sheet::Workbook &book, int row, const QString &text)
{
    book.setText(kSheet, row, 1, text);
    // The rule runs under all four columns although the text is in the first alone.
    book.changeFormat(kSheet, Area{row, 1, row, 4}, [](CellFormat &format) {
        format.bold = true;
        format.bottom.style = 2;
    });
}

} // namespace

void makeServiceOrderForm(sheet::Workbook &book)
{
    // Starts from an empty workbook, so nothing left in the one passed in shows through.
    book.clear();
    book.setSheetName(kSheet, QStringLiteral("Bon de commande"));
    book.setColumnWidth(kSheet, 1, 1, 34);
    book.setColumnWidth(kSheet, 2, 4, 22);
    book.setText(kSheet, 2, 1, QStringLiteral("BON DE COMMANDE DE PRESTATION"));
    book.mergeCells(kSheet, Area{2, 1, 2, 4});
    book.changeFormat(kSheet, Area{2, 1, 2, 4}, [](CellFormat &format) {
        format.bold = true;
        format.fontSize = 280;
        format.horizontal = sheet::HorizontalAlignment::Center;
    });
    book.setRowHeight(kSheet, 2, 2, 420);
    book.setText(kSheet, 3, 1, QStringLiteral("Saisie d'un dossier d'appel d'offres en fichier d'échange"));
    book.mergeCells(kSheet, Area{3, 1, 3, 4});
    book.changeFormat(kSheet, Area{3, 1, 3, 4},
                      [](CellFormat &format) { format.horizontal = sheet::HorizontalAlignment::Center; });

    heading(book, 5, QStringLiteral("Votre entreprise"));
    field(book, 6, QStringLiteral("Raison sociale"));
    field(book, 7, QStringLiteral("Adresse"));
    field(book, 8, QStringLiteral("Code postal et ville"));
    field(book, 9, QStringLiteral("Téléphone"));
    field(book, 10, QStringLiteral("Courriel"));
    field(book, 11, QStringLiteral("Personne à contacter"));
    field(book, 12, QStringLiteral("Numéro de client"));

    heading(book, 14, QStringLiteral("Le dossier à saisir"));
    field(book, 15, QStringLiteral("Référence de l'appel d'offres"));
    field(book, 16, QStringLiteral("Maître d'ouvrage"));
    field(book, 17, QStringLiteral("Intitulé de l'opération"));
    field(book, 18, QStringLiteral("Lots à saisir"));
    field(book, 19, QStringLiteral("Nombre de pages du bordereau"));
    field(book, 20, QStringLiteral("Date limite de remise des offres"));
    field(book, 21, QStringLiteral("Date de livraison souhaitée"));
    // Takes rows 22 to 26; row 27 stays empty before the next heading.
    field(book, 22, QStringLiteral("Observations"), 5);

    heading(book, 28, QStringLiteral("Envoi des pièces"));
    // Takes rows 29 to 31, so the next field must start at 32 or lower.
    field(book, 29, QStringLiteral("Pièces jointes (DPGF, CCTP...)"), 3);
    field(book, 32, QStringLiteral("Mode d'envoi"));

    heading(book, 34, QStringLiteral("Commande"));
    field(book, 35, QStringLiteral("Fait à"));
    field(book, 36, QStringLiteral("Le"));
    field(book, 37, QStringLiteral("Nom et qualité du signataire"));
    // Takes rows 38 to 43, which leaves row 44 empty above the closing note.
    field(book, 38, QStringLiteral("Signature et cachet"), 6);

    book.setText(kSheet, 45, 1,
                 QStringLiteral("Le dossier saisi vous est renvoyé sous forme d'un fichier d'échange à importer "
                                "par « Importer un fichier d'appel d'offres »."));
    // The note is one long text, so it is merged over three rows and wrapped to be readable.
    book.mergeCells(kSheet, Area{45, 1, 47, 4});
    book.changeFormat(kSheet, Area{45, 1, 47, 4}, [](CellFormat &format) {
        format.wrapText = true;
        format.italic = true;
        format.vertical = sheet::VerticalAlignment::Top;
    });
    book.setMaxRow(kSheet, 55);
    book.setMaxColumn(kSheet, 4);
    // Puts the locked and unlocked states of the cells into effect.
    book.setSheetProtected(kSheet, true);
}

bool writeServiceOrderForm(const QString &folder)
{
    sheet::Workbook book;
    makeServiceOrderForm(book);
    // The folder and the name are simply joined, so the folder must end with its separator.
    const QString path = folder + kServiceOrderFormName;
    if (book.write(path, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None)
        return false;
    // Everyone may read the form and its owner may also write it. The outcome is not checked: the
    // result tells only whether the file was written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

} // namespace kz
