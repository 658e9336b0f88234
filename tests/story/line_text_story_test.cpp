// A mason writes a text for the line "Treillis": the line takes it and shows
// its marker; opened again it reads as written, and a look without change
// stores nothing. Saved, closed and reopened, the text is still there; a text
// whose line vanished while it was written is kept in a file he is told of.
// He then takes four rows of his supplier's price list "tarifs.xlsx" as
// new lines, naming one column himself; an unreadable workbook is refused
// with a message.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/row_text_window.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/db/database.h"
#include "platform/office/zip_package.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

using namespace kz;

namespace {

// Covers two ways of filling a minute line from outside the grid: a text document attached to it,
// and rows imported from a workbook. The tests act through the windows and then read the Minute
// table, decoding the attachment where there is one, so that display and storage are checked
// apart. Files and answers the program will ask for are queued before the click that makes it ask,
// and window callbacks are registered the same way. Line numbers matter throughout: deleting or
// inserting a line changes which row the later checks read.
class LineTextStory : public Story
{
protected:
    // Shared by the first opening and the reopening after a save. It ends in the minute of the
    // task "Dalle" with no line chosen, so onLine has to follow before a line's tool is used.
    void openInMinute(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        clickTask(QStringLiteral("Dalle"));
        click("ID_Minutes");
        ASSERT_EQ(window().TheWhereAmI(), View::M);
    }

    // Finds the row by its text and not by its number, since rows move when lines are inserted or
    // deleted. The wait is needed because the tools are brought up to date for the newly chosen
    // line after the click.
    void onLine(const char *description)
    {
        const int row = minuteRowShowing(QString::fromUtf8(description));
        ASSERT_GT(row, 0) << description;
        clickCell(row, columnHeaded(msg(4441)));
        waitForLineTools();
    }

    // Takes the line number as well, as these tests look at several lines of the task. If the line
    // does not exist, the value stays default-constructed.
    db::Value lineValue(const char *field, int line)
    {
        db::Value value;
        estimate().WPRObject().readRows(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?").arg(QLatin1String(field)),
            {QString::fromLatin1(kSlab), line}, [&value](const db::RowValues &row) { value = row.value(0); });
        return value;
    }

    // The text the line's document holds.
    QString storedText(const db::Value &field)
    {
        const std::optional<LineAttachments> kept = readLineAttachments(field);
        // A line without a document and a document that cannot be read give two different texts,
        // so a failed comparison shows which of the two happened.
        if (!kept || kept->document.isEmpty())
            return QStringLiteral("(none)");
        const std::optional<office::WordDocument> document = readStoredDocument(kept->document);
        return document ? document->plainText() : QStringLiteral("(unreadable)");
    }

    // Clicks on an import grid, as on the estimate's.
    static void clickIn(sheet::SheetView &view, int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        view.setFocus();
        const sheet::RangeRect rect = view.rangeToTwips({row, column, row, column});
        // The rectangle comes in twips and the click needs pixels: at 96 dots per inch a pixel is
        // 1440 / 96 = 15 twips. A cell 900 twips wide starting at 1500 is clicked at (1500 + 450)
        // / 15 = 130 pixels, its middle.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                          QPoint((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15));
        QCoreApplication::processEvents();
    }
    // The height is worked out as for a cell, but the click lands 2 pixels from the left edge,
    // inside the row headings. That selects the whole row instead of one cell.
    static void clickRowHeadingIn(sheet::SheetView &view, int row, bool shift)
    {
        view.setFocus();
        const sheet::RangeRect rect = view.rangeToTwips({row, 1, row, 1});
        QTest::mouseClick(view.viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                          QPoint(2, (rect.top + rect.height / 2) / 15));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(LineTextStory, ATextWrittenForALineIsKeptInItAndReopensAsWritten)
{
    startProgram();
    openInMinute(slabEstimate());
    onLine("Treillis");
    // Creating and editing are separate tools, and the line enables one or the other depending on
    // whether it already has a text.
    ASSERT_TRUE(toolEnabled("ID_CreateRowText")) << "the line has no text yet";
    EXPECT_FALSE(toolEnabled("ID_EditRowText"));

    bool shown = false;
    inNextModalWindow([&](QWidget &textWindow) {
        const auto closeLeft = qScopeGuard([&textWindow] { textWindow.close(); });
        shown = textWindow.objectName() == QStringLiteral("RowText");
        ASSERT_TRUE(shown);
        auto *editor = textWindow.findChild<QTextEdit *>(QStringLiteral("rowText"));
        ASSERT_TRUE(editor);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("Treillis soude ST25, "));
        // Nothing is selected, so bold applies to what is typed from here on. The first paragraph
        // thus gets two runs, a plain one and a bold one, which the stored document is checked for
        // below.
        clickBandTool(textWindow, "ID_Bold");
        QTest::keyClicks(editor, QStringLiteral("recouvrement 20 cm"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("sur cales"));
        snapshotOf(textWindow, "text-1-window");
        // Saving has to happen inside the callback; the guard that follows only closes the window.
        clickBandTool(textWindow, "ID_Save");
    });
    click("ID_CreateRowText");
    ASSERT_TRUE(shown) << m_prompts->messageTexts().join('|').toStdString();

    // The line holds the document, zipped under its name, and shows its marker.
    const db::Value stored = lineValue("DataTextString", 2);
    // plainText() ends each paragraph with a line break, the last one included. The editor's
    // toPlainText() puts breaks only between paragraphs, which is why the text seen on reopening
    // is compared without the final one.
    EXPECT_EQ(storedText(stored), QStringLiteral("Treillis soude ST25, recouvrement 20 cm\nsur cales\n"));
    // "W" at index 8 of FreeField marks a line with a text.
    EXPECT_EQ(lineValue("FreeField", 2).toString().mid(8, 1), QStringLiteral("W"));
    const std::optional<LineAttachments> kept = readLineAttachments(stored);
    ASSERT_TRUE(kept);
    const std::optional<office::WordDocument> written = readStoredDocument(kept->document);
    ASSERT_TRUE(written);
    ASSERT_GE(written->paragraphs.size(), 1u);
    // The count is asserted before runs[1] is read, as an index past the end would be undefined.
    ASSERT_EQ(written->paragraphs[0].runs.size(), 2u);
    EXPECT_TRUE(written->paragraphs[0].runs[1].bold) << "the second part was typed in bold";
    EXPECT_EQ(lineValue("Description", 2).toString(), QStringLiteral("Treillis")) << "the line itself is unchanged";

    // Elsewhere, then back: the tools follow the line; the text reopens as written.
    onLine("Dalle béton");
    // This line has no text, so the edit tool must be off here even though it is on for the line
    // with the text.
    EXPECT_FALSE(toolEnabled("ID_EditRowText"));
    onLine("Treillis");
    ASSERT_TRUE(toolEnabled("ID_EditRowText"));
    EXPECT_TRUE(toolEnabled("ID_KillRowText"));
    QString seen;
    inNextModalWindow([&](QWidget &textWindow) {
        const auto closeLeft = qScopeGuard([&textWindow] { textWindow.close(); });
        auto *editor = textWindow.findChild<QTextEdit *>(QStringLiteral("rowText"));
        ASSERT_TRUE(editor);
        seen = editor->toPlainText();
        clickBandTool(textWindow, "ID_Save"); // saved without a change
    });
    click("ID_EditRowText");
    EXPECT_EQ(seen, QStringLiteral("Treillis soude ST25, recouvrement 20 cm\nsur cales"));
    // Compared with the bytes read after the first save: rewriting the document could change them
    // even if the text were the same.
    EXPECT_EQ(lineValue("DataTextString", 2).toByteArray(), stored.toByteArray()) << "nothing stored for no change";

    // Saved, closed, reopened: the text is the same, byte for byte.
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    // The saved estimate may carry the .DVZ name; the original .DEV file is reopened only when
    // there is no such file.
    const QString savedFile = dataFile(QStringLiteral("Dalle.DVZ"));
    openInMinute(QFile::exists(savedFile) ? savedFile : dataFile(QStringLiteral("Dalle.DEV")));
    EXPECT_EQ(lineValue("DataTextString", 2).toByteArray(), stored.toByteArray());
    EXPECT_EQ(lineValue("FreeField", 2).toString().mid(8, 1), QStringLiteral("W"));

    // A text whose line is removed meanwhile is kept in a file, and the user told where.
    onLine("Dalle béton");
    m_prompts->clear();
    inNextModalWindow([&](QWidget &textWindow) {
        const auto closeLeft = qScopeGuard([&textWindow] { textWindow.close(); });
        auto *editor = textWindow.findChild<QTextEdit *>(QStringLiteral("rowText"));
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QStringLiteral("Dosage 350 kg"));
        // Deletes the line behind the open window, directly in the estimate's database, so that
        // the save on the next step finds no line to write to.
        estimate().WPRObject().execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"),
                                       {QString::fromLatin1(kSlab)});
        clickBandTool(textWindow, "ID_Save");
    });
    click("ID_CreateRowText");
    const QString told = m_prompts->messageTexts().join('|');
    EXPECT_TRUE(told.startsWith(msg(2524))) << told.toStdString();
    // Takes the path out of the message: what follows "fichier " up to ".docx" and the full stop
    // ending the sentence. The file is then read from that very path, so the place the user is
    // told must be the real one.
    const QRegularExpressionMatch where = QRegularExpression(QStringLiteral("fichier (.+\\.docx)\\.")).match(told);
    ASSERT_TRUE(where.hasMatch()) << told.toStdString();
    office::WordDocument keptDocument;
    ASSERT_TRUE(office::readWordDocument(where.captured(1), &keptDocument).ok()) << where.captured(1).toStdString();
    EXPECT_EQ(keptDocument.plainText(), QStringLiteral("Dosage 350 kg\n"));

    // Removing the text leaves the line without attachment.
    onLine("Treillis");
    // The answer is queued first because the tool asks for confirmation before it removes the
    // text.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_KillRowText");
    EXPECT_TRUE(lineValue("DataTextString", 2).isNull());
    // The marker's place is filled with a blank and not cut out, so the characters after it keep
    // their positions.
    EXPECT_EQ(lineValue("FreeField", 2).toString().mid(8, 1), QStringLiteral(" "));
    EXPECT_TRUE(toolEnabled("ID_CreateRowText"));
}

TEST_F(LineTextStory, RowsOfAPriceListWorkbookBecomeLinesOfTheTask)
{
    startProgram();
    // The supplier's list: a title row, then articles; the fifth column holds references.
    sheet::Workbook list;
    const struct { const char *article, *unit; double quantity, price; const char *reference; } rows[] = {
        {"Article", "Unité", 0, 0, "Réf."},
        {"Ciment CEM II", "sac", 10, 8.9, "CIM-35"},
        {"Sable 0/4", "t", 2, 31, "SAB-04"},
        {"Gravier 4/20", "t", 3, 27.5, "GRA-20"},
        {"Acier HA10", "barre", 12, 6.4, "HA-10"},
        {"Fil recuit", "rouleau", 1, 4.2, "FIL-01"},
    };
    // The workbook counts rows from 1 and the array from 0, hence rows[r - 1].
    for (int r = 1; r <= int(std::size(rows)); ++r) {
        list.setText(1, r, 1, QString::fromUtf8(rows[r - 1].article));
        list.setText(1, r, 2, QString::fromUtf8(rows[r - 1].unit));
        // The zeros of the title row only fill the struct. Its cells C1 and D1 are left empty, so
        // no 0 shows up in the title.
        if (r > 1) {
            list.setNumber(1, r, 3, rows[r - 1].quantity);
            list.setNumber(1, r, 4, rows[r - 1].price);
        }
        list.setText(1, r, 5, QString::fromUtf8(rows[r - 1].reference));
    }
    list.changeFormat(1, {4, 1, 4, 1}, [](sheet::CellFormat &f) { f.bold = true; });
    const QString tarifs = dataFile(QStringLiteral("tarifs.xlsx"));
    ASSERT_EQ(list.write(tarifs, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);

    openInMinute(slabEstimate());
    onLine("Treillis");

    bool imported = false;
    QString headingsSeen;
    inNextModalWindow([&](QWidget &importWindow) {
        const auto closeLeft = qScopeGuard([&importWindow] { importWindow.close(); });
        ASSERT_EQ(importWindow.objectName(), QStringLiteral("GetXLArticles"));
        auto *grid = importWindow.findChild<sheet::SheetView *>(QStringLiteral("importGrid"));
        ASSERT_TRUE(grid);
        const sheet::Workbook &book = *grid->workbook();
        // Read before the user renames a column, so this records the headings the window proposes
        // by itself.
        headingsSeen = QStringList{book.text(1, 1, 1), book.text(1, 1, 2), book.text(1, 1, 3), book.text(1, 1, 4),
                                   book.text(1, 1, 5)}
                           .join(QLatin1Char('|'));
        // The window's row 1 holds the headings, so each row of the workbook sits one lower in
        // this grid: its row 1 is seen at row 2.
        EXPECT_EQ(book.text(1, 2, 1), QStringLiteral("Article")) << "the workbook's rows are under the headings";
        // Column E holds references: the user names it so.
        clickIn(*grid, 1, 5);
        // Registered before the button is clicked, as the pick list opens during that click and
        // the click returns only once it is closed.
        inNextModalWindow([&](QWidget &pickList) {
            const auto closePick = qScopeGuard([&pickList] { pickList.close(); });
            auto *fields = pickList.findChild<QListWidget *>(QStringLiteral("fields"));
            ASSERT_TRUE(fields);
            const QList<QListWidgetItem *> found = fields->findItems(msg(705), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            fields->setCurrentItem(found.front());
            QTest::mouseClick(pickList.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        });
        QTest::mouseClick(importWindow.findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
        EXPECT_EQ(book.text(1, 1, 5), msg(705));
        // A heading cell is no whole row, and the heading row is no article: refused, the window stays.
        QPushButton *insert = importWindow.findChild<QPushButton *>(QStringLiteral("Command1"));
        QTest::mouseClick(insert, Qt::LeftButton);
        // The last message is the one that answers this click. value() gives an empty string when
        // there is no message, where an index would be out of range.
        EXPECT_EQ(m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1), msg(3178));
        clickRowHeadingIn(*grid, 1, false);
        QTest::mouseClick(insert, Qt::LeftButton);
        EXPECT_EQ(m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1), msg(3895));
        ASSERT_TRUE(importWindow.isVisible());
        // Minimised, the window says it cannot be and comes back as it was.
        importWindow.setWindowState(importWindow.windowState() | Qt::WindowMinimized);
        // The wait below compares a message with this text, so an empty text would prove nothing.
        EXPECT_FALSE(msg(1414).isEmpty());
        // Both conditions are awaited together, because the message and the return to the former
        // window state may not have taken place when setWindowState returns.
        EXPECT_TRUE(waitUntil([&] {
            return m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1) == msg(1414)
                   && !(importWindow.windowState() & Qt::WindowMinimized);
        }));
        ASSERT_TRUE(importWindow.isVisible());
        // The workbook's rows 3 to 5, clicked on their cells, and with Ctrl its row 6.
        clickIn(*grid, 4, 2);
        clickIn(*grid, 6, 3, Qt::ShiftModifier);
        clickIn(*grid, 7, 1, Qt::ControlModifier);
        snapshotOf(importWindow, "import-1-window");
        QTest::mouseClick(insert, Qt::LeftButton);
        // Read before the guard runs: only here does a hidden window mean that the import accepted
        // the rows and closed itself.
        imported = !importWindow.isVisible();
    });
    m_prompts->queueFile(tarifs);
    click("ID_InsertXLArticles");
    ASSERT_TRUE(imported) << m_prompts->messageTexts().join('|').toStdString();
    // The fifth heading is still the proposed one, msg(684), and not the msg(705) chosen
    // afterwards.
    EXPECT_EQ(headingsSeen, QStringList({msg(654), msg(716), msg(700), msg(647), msg(684)}).join(QLatin1Char('|')));

    // Four new lines where the cursor stood, in the order chosen, the rest moved down.
    const struct { int line; const char *description, *unit; double quantity, price; const char *reference; } lines[] = {
        {1, "Dalle béton", "u", 1, 0, ""},
        {2, "Sable 0/4", "t", 2, 31, "SAB-04"},
        {3, "Gravier 4/20", "t", 3, 27.5, "GRA-20"},
        {4, "Acier HA10", "barre", 12, 6.4, "HA-10"},
        {5, "Fil recuit", "rouleau", 1, 4.2, "FIL-01"},
        {6, "Treillis", "u", 2, 10, ""},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        EXPECT_EQ(lineValue("Description", l.line).toString(), QString::fromUtf8(l.description));
        EXPECT_EQ(lineValue("Unit", l.line).toString(), QString::fromUtf8(l.unit));
        EXPECT_DOUBLE_EQ(lineValue("Quantity", l.line).toDouble(), l.quantity);
        EXPECT_DOUBLE_EQ(lineValue("PricePerUnit", l.line).toDouble(), l.price);
        EXPECT_EQ(lineValue("Reference", l.line).toString(), QString::fromUtf8(l.reference));
    }
    // Bold is kept as "X" at index 5 of FreeField, apart from the attachment marker at index 8.
    EXPECT_EQ(lineValue("FreeField", 3).toString().mid(5, 1), QStringLiteral("X")) << "a bold article is bold";
    // 3 x 27.5 = 82.5. The workbook holds no total, so this one was calculated after the import.
    EXPECT_DOUBLE_EQ(lineValue("TotalSupply", 3).toDouble(), 82.5) << "the task is calculated";
    EXPECT_GT(minuteRowShowing(QStringLiteral("Acier HA10")), 0) << "the grid shows the new lines";
    snapshot("import-2-minute");

    // The headings are remembered for the next workbook.
    QFile remembered(dataFile(QStringLiteral("XLColsOrder.TMP")));
    ASSERT_TRUE(remembered.open(QIODevice::ReadOnly));
    // The file keeps one heading per text line in column order, so index 4 is the fifth column,
    // the one renamed by hand.
    EXPECT_EQ(QString::fromUtf8(remembered.readAll()).split(QLatin1Char('\n')).value(4), msg(705));
    remembered.close();

    // Saved, closed and reopened, the lines are there.
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString savedFile = dataFile(QStringLiteral("Dalle.DVZ"));
    openInMinute(QFile::exists(savedFile) ? savedFile : dataFile(QStringLiteral("Dalle.DEV")));
    EXPECT_EQ(lineValue("Description", 4).toString(), QStringLiteral("Acier HA10"));
    EXPECT_EQ(lineValue("Reference", 4).toString(), QStringLiteral("HA-10"));

    // A file that is no workbook is refused with its message, and nothing changes.
    const QString broken = dataFile(QStringLiteral("casse.xlsx"));
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    // The content begins with the signature of a zip entry, as a real .xlsx does, but no archive
    // follows, so a look at the first bytes alone would not reject it. The blank after \x04 is
    // needed: without it the "c" of "ceci" would be read as part of the hexadecimal escape.
    brokenFile.write("PK\x03\x04 ceci n'est pas un classeur");
    brokenFile.close();
    onLine("Treillis");
    m_prompts->clear();
    m_prompts->queueFile(broken);
    click("ID_InsertXLArticles");
    EXPECT_EQ(m_prompts->messageTexts(),
              QStringList({msg(3458) + QLatin1Char(' ') + broken + QStringLiteral("\r\n\r\n") + msg(1082)}));
    EXPECT_EQ(lineValue("Description", 6).toString(), QStringLiteral("Treillis"));
    EXPECT_EQ(openWindows(), 1);
}

// A supplier's list written by another program holds its articles as inline
// texts, a quantity between blanks and a price the spreadsheet program could
// not find (#N/A); its sheets were reordered, the list now shown first. The
// import window shows each cell as the workbook holds it, on its sheet.
TEST_F(LineTextStory, AForeignPriceListShowsEachCellAsTheWorkbookHoldsIt)
{
    startProgram();
    // This is the old list. Its text is the one that would be seen if sheets were taken by part
    // name instead of by the order in the workbook.
    const QByteArray sheet1 = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ancienne liste</t></is></c></row>";
    // Row 2 leaves out B2, so cells must be placed by their reference and not by counting. C2 has
    // blanks around its number. D2 stores the error with a formula on a sheet "Prix" that the
    // workbook does not contain, so the stored #N/A is what there is to show.
    const QByteArray sheet2 =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Article</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>B\xc3\xa9ton C25</t></is></c><c r=\"C2\"><v> 3 </v></c>"
        "<c r=\"D2\" t=\"e\"><f>VLOOKUP(A2,Prix!A:B,2,0)</f><v>#N/A</v></c></row>";
    // Both sheets differ only in their rows, so the surrounding XML is written once.
    const auto worksheet = [](const QByteArray &rows) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet "
               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            + rows + "</sheetData></worksheet>";
    };
    const QString tarifs = dataFile(QStringLiteral("fournisseur.xlsx"));
    // The package is put together by hand because a workbook written by the program itself would
    // not have these features. In the workbook part, "Liste" comes first and points through rId2
    // to sheet2.xml, so the first tab is not the first worksheet part.
    ASSERT_TRUE(office::writeZipPackage(tarifs, {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"Liste\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"Ancienne\" sheetId=\"1\" r:id=\"rId1\"/>"
         "</sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), worksheet(sheet1)},
        {QStringLiteral("xl/worksheets/sheet2.xml"), worksheet(sheet2)},
    }).ok());

    openInMinute(slabEstimate());
    onLine("Treillis");
    QStringList seen;
    inNextModalWindow([&](QWidget &importWindow) {
        const auto closeLeft = qScopeGuard([&importWindow] { importWindow.close(); });
        auto *grid = importWindow.findChild<sheet::SheetView *>(QStringLiteral("importGrid"));
        ASSERT_TRUE(grid);
        const sheet::Workbook &book = *grid->workbook();
        // The window's first row holds the headings, the workbook's rows follow.
        seen = QStringList{book.text(1, 2, 1), book.text(1, 3, 1), book.text(1, 3, 3), book.text(1, 3, 4)};
        snapshotOf(importWindow, "foreign-list-window");
    });
    m_prompts->queueFile(tarifs);
    click("ID_InsertXLArticles");
    // The quantity is expected without its blanks and the error as its own text. If the window
    // never opened, the list is empty and this fails too.
    EXPECT_EQ(seen, QStringList({QStringLiteral("Article"), QStringLiteral("Béton C25"), QStringLiteral("3"),
                                 QStringLiteral("#N/A")}));
}
