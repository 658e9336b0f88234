// A contractor's door group computes its lines by its calculation sheet (an
// IntelliGroup): the rail's quantity is twice the estimate's height. The
// group's stored lines are older than its sheet and still name a joint tape
// the sheet no longer has. The browser shows the lines of the sheet's second
// page, computed with the estimate's height; a line typed on that page in
// the sheet's editor appears in the lines grid at once; a quantity changed
// in the grid goes into the sheet, where the rail keeps its formula; the
// stored lines follow the sheet. Inserted into the minute, the group gives
// exactly those lines, priced; saved, closed and reopened, they are there.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/environment/environment_variables.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/group_database.h"
#include "common/pricedb/intelligroup.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>

namespace kz {
namespace {

class IntelliGroupLinesStory : public Story
{
protected:
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"},
                             {"Montant 48", "M48", "PL", "", "Placo", 2.4, "ml"},
                             {"Bande à joint", "BJ", "PL", "", "Placo", 0.4, "ml"}});
        // The door's stored lines predate its sheet: a joint tape it no longer has.
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                            {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 3, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Porte 83"), QStringLiteral("PO83"), QStringLiteral("u"), 0,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 4, QStringLiteral("Tarif.KZB")}}},
                           // The partition's stored lines lack the sub-group its sheet names.
                           {QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 2, QStringLiteral("Tarif.KZB")}}}});
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(doorGroupSheet(QStringLiteral("=Hauteur*2"))), QStringLiteral("Porte 83")});
        library.execute(
            QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
            {db::Value(groupSheetBytes({}, {{"1", "Bandes", "ZB", "", "", "", "1", "Cloisons.GRP", ""},
                                            {"2", "Rail 48", "R48", "", "", "", "1", "Tarif.KZB", msg(5171)}})),
             QStringLiteral("Cloison 72/48")});
    }
    QString partitionsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Cloisons"}}, "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose cloison existante", "DEP", 1, 150}});
        return path;
    }
    void useHeight(const char *height)
    {
        EnvironmentVariables &variables = environmentVariables(estimate());
        variables.EnvVarNames[0] = QStringLiteral("Hauteur");
        variables.EnvVarValues[0] = DotToDecimalSeparator(QString::fromLatin1(height));
        LoadENVVar(estimate());
    }
    // Quantity and description of the lines the browser shows.
    static QList<QStringList> shownLines(ListGroupMatrix &browser)
    {
        QList<QStringList> lines;
        for (int row = 1; row <= browser.linesBook().rowCount(); ++row)
            if (!browser.lineText(row, 2).isEmpty())
                lines << QStringList{QString::number(TextToDouble(browser.lineText(row, 1))), browser.lineText(row, 2)};
        return lines;
    }
    // Description, quantity and unit price of the minute rows shown, top down.
    QList<QStringList> minuteLines()
    {
        QList<QStringList> rows;
        const int quantity = columnHeaded(QStringLiteral("Quantité"));
        const int text = columnHeaded(msg(4441));
        const int price = columnHeaded(msg(5487));
        for (int row = 1; row < 60; ++row) {
            const QString description = shown(row, text);
            if (description.startsWith(QStringLiteral("Total de la minute")))
                break;
            if (!description.isEmpty())
                rows << QStringList{description, QString::number(TextToDouble(shown(row, quantity))),
                                    QString::number(TextToDouble(shown(row, price)))};
        }
        return rows;
    }
    // The door's sheet and lines as the library holds them.
    QByteArray storedSheet(const QString &group = QStringLiteral("Porte 83"))
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        db::Recordset row = library.openRecordset(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE GroupName = ?"),
                                                  {group});
        return row.eof() ? QByteArray() : row.value(0).toByteArray();
    }
    QStringList storedLines(const QString &group = QStringLiteral("Porte 83"))
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        db::Recordset row = library.openRecordset(
            QStringLiteral("SELECT a.ArticleDescription FROM ArticlesInGroup a, Groups g WHERE g.GroupName = ? AND "
                           "a.AuxGroupIndex = g.MasterGroupIndex ORDER BY a.ArticleOrder"),
            {group});
        QStringList lines;
        for (; !row.eof(); row.moveNext())
            lines << row.value(0).toString();
        return lines;
    }
    // The lines an insertion of `group` takes: those its sheet computes
    // (every row, as the check reads them), else its stored lines.
    QStringList insertedLines(const QString &group)
    {
        const QByteArray stored = storedSheet(group);
        if (stored.size() < kIntelliGroupSheetBytes)
            return storedLines(group);
        const std::optional<IntelliGroupSheet> sheet =
            readIntelliGroup(stored, {{QStringLiteral("Hauteur"), QStringLiteral("2.5")}}, true);
        QStringList lines;
        if (sheet)
            for (const GroupLine &line : sheet->lines)
                lines << line.description;
        return lines;
    }
    static QStringList shownDescriptions(ListGroupMatrix &browser)
    {
        QStringList lines;
        for (const QStringList &line : shownLines(browser))
            lines << line.at(1);
        return lines;
    }
};

// One table of groups: a plain one, one computed by its sheet, one whose
// sheet names a sub-group. Each shows, saves and inserts the same lines.
TEST_F(IntelliGroupLinesStory, EveryKindOfGroupShowsSavesAndInsertsTheSameLines)
{
    startProgram();
    libraries();
    const struct
    {
        QString group;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("Bandes"), {"Bande à joint"}},
        {QStringLiteral("Porte 83"), {"Rail 48", "Plaque BA13"}},
        {QStringLiteral("Cloison 72/48"), {"Bandes", "Rail 48"}},
    };
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    for (const auto &c : cases) {
        selectGroup(browser, c.group);
        EXPECT_EQ(shownDescriptions(browser), c.lines) << c.group.toStdString();
        // A reference typed again: the group is saved as the user leaves it.
        const QString reference = browser.lineText(1, 3);
        typeInCell(browser.linesBook(), 1, 3, QStringLiteral("X"));
        typeInCell(browser.linesBook(), 1, 3, reference);
        selectGroup(browser, c.group == cases[0].group ? cases[1].group : cases[0].group);
        selectGroup(browser, c.group);
        EXPECT_EQ(shownDescriptions(browser), c.lines) << c.group.toStdString();
    }
    clickTool(browser, "ID_Large");
    ASSERT_EQ(browser.SharedModeEdit, 0);
    for (const auto &c : cases) {
        EXPECT_EQ(storedLines(c.group), c.lines) << c.group.toStdString();
        EXPECT_EQ(insertedLines(c.group), c.lines) << c.group.toStdString();
    }
    browser.close();
    settle();
}

TEST_F(IntelliGroupLinesStory, TheLinesOfTheSheetAreTheLinesShownEditedAndInserted)
{
    startProgram();
    libraries();
    m_prompts->queueFile(partitionsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    useHeight("2.5");
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ASSERT_TRUE(waitForWindow());

    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    selectGroup(browser, QStringLiteral("Porte 83"));
    // The sheet's lines, the rail computed with the estimate's height.
    EXPECT_EQ(shownLines(browser), (QList<QStringList>{{"5", "Rail 48"}, {"1", "Plaque BA13"}}));

    // A stud typed on the second page of the sheet.
    bool edited = false;
    inNextModalWindow([&](QWidget &editor) {
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *sheetGrid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(sheetGrid);
        edited = true;
        sheetGrid->setFocus();
        sheetGrid->setSheet(2);
        // The rail computed with the estimate's height, as it will be inserted.
        EXPECT_EQ(sheetGrid->workbook()->number(2, 3, 1), 5);
        typeAt(*sheetGrid, 5, 1, QStringLiteral("2"));
        typeAt(*sheetGrid, 5, 2, QStringLiteral("Montant 48"));
        typeAt(*sheetGrid, 5, 3, QStringLiteral("M48"));
        typeAt(*sheetGrid, 5, 7, QStringLiteral("1"));
        typeAt(*sheetGrid, 5, 8, QStringLiteral("Tarif.KZB"));
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(browser, "ID_CalcEditor");
    ASSERT_TRUE(edited);
    EXPECT_EQ(shownLines(browser),
              (QList<QStringList>{{"5", "Rail 48"}, {"1", "Plaque BA13"}, {"2", "Montant 48"}}));
    snapshotOf(browser, "intelligroup_lines_from_sheet");

    // The plates changed in the lines grid; another group shown saves the door.
    typeInCell(browser.linesBook(), 2, 1, QStringLiteral("3"));
    selectGroup(browser, QStringLiteral("Bandes"));
    EXPECT_EQ(shownLines(browser), (QList<QStringList>{{"3", "Bande à joint"}}));
    selectGroup(browser, QStringLiteral("Porte 83"));
    EXPECT_EQ(shownLines(browser),
              (QList<QStringList>{{"5", "Rail 48"}, {"3", "Plaque BA13"}, {"2", "Montant 48"}}));

    // Browsing again (the library no longer held for writing): the rail
    // keeps its formula, the stored lines follow the sheet.
    clickTool(browser, "ID_Large");
    ASSERT_EQ(browser.SharedModeEdit, 0);
    {
        sheet::Workbook kept;
        ASSERT_EQ(kept.fromBytes(storedSheet()), sheet::SheetError::None);
        EXPECT_EQ(kept.formula(2, 3, 1), "Hauteur*2");
        EXPECT_EQ(kept.number(2, 4, 1), 3);
        EXPECT_EQ(kept.text(2, 5, 2), "Montant 48");
    }
    EXPECT_EQ(storedLines(), (QStringList{"Rail 48", "Plaque BA13", "Montant 48"}));

    // The door goes into the minute above the removal.
    selectGroup(browser, QStringLiteral("Bandes"));
    selectGroup(browser, QStringLiteral("Porte 83"));
    m_prompts->clear();
    clickTool(browser, "ID_InsertGroup");
    ASSERT_TRUE(waitForWindow());
    browser.close();
    settle();
    const QList<QStringList> expected = {{"Rail 48", "5", "3.1"},
                                         {"Plaque BA13", "3", "6.9"},
                                         {"Montant 48", "2", "2.4"},
                                         {"Dépose cloison existante", "1", "150"}};
    QList<QStringList> inserted = minuteLines();
    ASSERT_FALSE(inserted.isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    const QString head = inserted.takeFirst().first();
    EXPECT_EQ(inserted, expected) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("intelligroup_lines_inserted");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison Dupont.DVZ"))));
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    inserted = minuteLines();
    ASSERT_FALSE(inserted.isEmpty());
    EXPECT_EQ(inserted.takeFirst().first(), head);
    EXPECT_EQ(inserted, expected);
}

} // namespace
} // namespace kz
