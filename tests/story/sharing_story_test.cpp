// A contractor shares an estimate out: he shows the owners' column of the
// tree, types who does what, sends Paul a copy of the estimate and sees the
// structure locked. Paul opens his copy, prices his foundations in their
// minute and saves. Back in the estimate, the contractor takes Paul's minutes
// back: the foundations carry Paul's lines, the walls (Marc's) keep theirs,
// and after a calculation, a save and a reopening the totals are Paul's.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/sharing_dialog.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

using namespace kz;

namespace {

class SharingStory : public Story
{
protected:
    QString villa()
    {
        const QString path = estimateFile(QStringLiteral("Villa.DEV"), {{"0100000000000000", 0, ""},
                                                                         {"0101000000000000", 1, "Gros oeuvre"},
                                                                         {"0101010000000000", 2, "Fondations"},
                                                                         {"0101020000000000", 3, "Murs"},
                                                                         {"0102000000000000", 4, "Toiture"}});
        addMinuteLines(path, {{"0101010000000000", 0, "", "", 0, 0},
                              {"0101010000000000", 1, "Béton", "B1", 2, 100},
                              {"0101020000000000", 0, "", "", 0, 0},
                              {"0101020000000000", 1, "Parpaings", "P1", 10, 11},
                              {"0102000000000000", 0, "", "", 0, 0},
                              {"0102000000000000", 1, "Tuiles", "T1", 4, 25}});
        return path;
    }

    // Opens the sharing dialog from the bar and, once its list is filled,
    // does `act` in it, then closes it.
    void inSharing(const std::function<void(Sharing &)> &act)
    {
        inNextModalWindow(
            [act](QWidget &window) {
                auto &dialog = static_cast<Sharing &>(window);
                // The list is filled a moment after the dialog shows; its
                // buttons (Close too) wait for it.
                EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.isReady(); }, 15000));
                act(dialog);
                dialog.closeButton()->click();
            },
            "kz::Sharing");
        click("ID_Partage");
    }

    static QStringList listed(const Sharing &dialog)
    {
        QStringList owners;
        for (int i = 0; i < dialog.owners()->count(); ++i)
            owners << dialog.owners()->item(i)->text();
        return owners;
    }

    static void selectOwner(Sharing &dialog, const QString &owner)
    {
        const QList<QListWidgetItem *> found = dialog.owners()->findItems(owner, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << owner.toStdString();
        dialog.owners()->setCurrentItem(found.front());
    }

    // The tree's node whose text holds `label`.
    QString node(const QString &label)
    {
        for (const QString &line : treeOutline())
            if (line.contains(label))
                return line.trimmed();
        return {};
    }

    void open(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    }

    void saveAndClose()
    {
        click("ID_Save");
        click("ID_Fermerdevis");
        ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    }

    const sheet::Workbook &book() { return window().estimate().quotation(); }
    QString messagesSeen() { return m_prompts->messageTexts().join(QLatin1Char('|')); }
};

} // namespace

TEST_F(SharingStory, AnOwnersCopyGoesOutAndHisMinutesComeBack)
{
    startProgram();
    open(villa());
    ASSERT_EQ(window().TheWhereAmI(), View::A);

    // No owner yet: an empty list, nothing to send; the owners' column shown.
    inSharing([](Sharing &dialog) {
        EXPECT_TRUE(dialog.isReady());
        EXPECT_EQ(dialog.owners()->count(), 0);
        EXPECT_FALSE(dialog.sendButton()->isEnabled());
        EXPECT_FALSE(dialog.takeBackButton()->isEnabled());
        dialog.showColumns()->click();
    });
    EXPECT_FALSE(book().isColumnHidden(kTreeSheet, TreeColumn::Owner));
    const int fondations = rowOfTask(QStringLiteral("Fondations"));
    const int murs = rowOfTask(QStringLiteral("Murs"));
    const int toiture = rowOfTask(QStringLiteral("Toiture"));
    ASSERT_GT(fondations, 0);
    typeInto(fondations, TreeColumn::Owner, QStringLiteral(" paul "));
    typeInto(murs, TreeColumn::Owner, QStringLiteral("Marc"));
    typeInto(toiture, TreeColumn::Owner, QStringLiteral("Paul"));

    // Paul's copy sent: the estimate saved first, its structure locked.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inSharing([](Sharing &dialog) {
        EXPECT_EQ(listed(dialog), (QStringList{"MARC", "PAUL"}));
        selectOwner(dialog, QStringLiteral("PAUL"));
        EXPECT_EQ(dialog.sendButton()->text(), msg(262) + QStringLiteral(" PAUL"));
        EXPECT_EQ(dialog.takeBackButton()->text(), msg(254) + QStringLiteral(" PAUL"));
        dialog.sendButton()->click();
        EXPECT_TRUE(dialog.closeButton()->isVisible());
    });
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(6750) + QStringLiteral("\r\r") + msg(2100)}));
    const QString copy = dataFile(QStringLiteral("Villa {paul}.dvz"));
    ASSERT_TRUE(QFileInfo::exists(copy)) << messagesSeen().toStdString();
    m_prompts->clear();
    clickTask(node(QStringLiteral("Murs")));
    click("ID_Détruireposte");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(1437) + QStringLiteral("\n\n") + msg(6954)}));
    EXPECT_GT(rowOfTask(QStringLiteral("Murs")), 0);
    saveAndClose();

    // Paul, on his copy, prices his foundations.
    open(copy);
    priceByMinute(node(QStringLiteral("Fondations")), "Béton armé", "3", "120");
    saveAndClose();

    // Back in the estimate: Paul's minutes taken back, Marc's left alone.
    open(dataFile(QStringLiteral("Villa.DVZ")));
    m_prompts->clear();
    inSharing([](Sharing &dialog) {
        selectOwner(dialog, QStringLiteral("PAUL"));
        dialog.takeBackButton()->click();
    });
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(6382)})) << messagesSeen().toStdString();
    click("ID_SommePR");
    EXPECT_EQ(pricesShown(QStringLiteral("Fondations")).value(0), QStringLiteral("360"));
    EXPECT_EQ(pricesShown(QStringLiteral("Murs")).value(0), QStringLiteral("110"));
    EXPECT_EQ(pricesShown(QStringLiteral("Toiture")).value(0), QStringLiteral("100"));

    // No copy for Marc: the estimate's own file is no copy to take from.
    // The calculation changed the estimate: it is saved first.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueFile(dataFile(QStringLiteral("Villa.DVZ")));
    inSharing([](Sharing &dialog) {
        selectOwner(dialog, QStringLiteral("MARC"));
        dialog.takeBackButton()->click();
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 3) << messagesSeen().toStdString();
    EXPECT_EQ(m_prompts->messageTexts().at(0), msg(6751) + QStringLiteral("\r\r") + msg(2100));
    EXPECT_EQ(m_prompts->messageTexts().at(1), msg(4121) + QStringLiteral(" ") + dataFile(QStringLiteral("Villa {MARC}.dvz"))
                                                   + QStringLiteral(" ") + msg(2600) + QStringLiteral("\r\r") + msg(2096));
    EXPECT_EQ(m_prompts->messageTexts().at(2), msg(4162));
    saveAndClose();

    // Saved, closed, opened again: Paul's lines and the totals are there.
    const QList<QStringList> lines = archiveRows(
        dataFile(QStringLiteral("Villa.DVZ")),
        QStringLiteral("SELECT TaskIndex, Description, Quantity FROM Minute WHERE LineNumber = 1 ORDER BY TaskIndex"));
    EXPECT_EQ(lines, (QList<QStringList>{{"0101010000000000", "Béton armé", "3"},
                                         {"0101020000000000", "Parpaings", "10"},
                                         {"0102000000000000", "Tuiles", "4"}}));
    open(dataFile(QStringLiteral("Villa.DVZ")));
    EXPECT_EQ(pricesShown(QStringLiteral("Fondations")).value(0), QStringLiteral("360"));
    EXPECT_EQ(pricesShown({}).value(0), QStringLiteral("570"));
}

TEST_F(SharingStory, ACopyWhoseTasksDifferIsNotTakenBackAndAMatchingOneIsTakenWhole)
{
    // Paul's first copy lost the roof and gained a task in its place: nothing
    // of it is taken. His second copy has the estimate's tasks: his leaf
    // minutes come back, a parent he owns keeps its minute and a stored
    // share mark does not hide the owner.
    startProgram();
    const QString master = villa();
    const QString theirs = estimateFile(QStringLiteral("Copie de Paul.DEV"), {{"0100000000000000", 0, ""},
                                                                            {"0101000000000000", 1, "Gros oeuvre"},
                                                                            {"0101010000000000", 2, "Fondations"},
                                                                            {"0101020000000000", 3, "Murs"},
                                                                            {"0103000000000000", 4, "Charpente"}});
    const QString matching = estimateFile(QStringLiteral("Copie 2 de Paul.DEV"), {{"0100000000000000", 0, ""},
                                                                                {"0101000000000000", 1, "Gros oeuvre"},
                                                                                {"0101010000000000", 2, "Fondations"},
                                                                                {"0101020000000000", 3, "Murs"},
                                                                                {"0102000000000000", 4, "Toiture"}});
    for (const QString &path : {theirs, matching})
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Installation", "I1", 1, 500},
                              {"0101010000000000", 0, "", "", 0, 0},
                              {"0101010000000000", 1, "Béton de Paul", "B2", 5, 100},
                              {"0101020000000000", 0, "", "", 0, 0},
                              {"0101020000000000", 1, "Briques de Paul", "P2", 10, 30}});
    for (const QString &path : {master, theirs, matching}) {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE WordProc SET TheTaskOwner = 'Paul' WHERE WPRLabel <> 'Murs' "
                                        "AND WPRLabel <> 'Toiture'"));
        database.execute(QStringLiteral("UPDATE WordProc SET TheTaskOwner = 'Paul[\\01' WHERE WPRLabel = 'Murs'"));
        database.close();
    }
    open(master);
    const auto linesOfTheEstimate = [this] {
        QList<QStringList> lines;
        db::Recordset rows = window().estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT TaskIndex, Description FROM Minute WHERE LineNumber = 1 ORDER BY TaskIndex"), {},
            db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext())
            lines << QStringList{rows.value(0).toString(), rows.value(1).toString()};
        return lines;
    };
    const QList<QStringList> before = linesOfTheEstimate();
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueFile(theirs);
    inSharing([](Sharing &dialog) {
        EXPECT_EQ(listed(dialog), (QStringList{"PAUL"}));
        dialog.takeBackButton()->click();
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << messagesSeen().toStdString();
    EXPECT_EQ(m_prompts->messageTexts().at(1),
              msg(3695) + QStringLiteral(" ") + theirs + QStringLiteral(" ") + msg(4864));
    EXPECT_EQ(linesOfTheEstimate(), before) << "nothing of a copy whose tasks differ is taken";

    // The copy is looked for under another name than his usual one.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueFile(matching);
    inSharing([](Sharing &dialog) { dialog.takeBackButton()->click(); });
    saveAndClose();
    const QList<QStringList> lines = archiveRows(
        dataFile(QStringLiteral("Villa.DVZ")),
        QStringLiteral("SELECT TaskIndex, Description FROM Minute WHERE LineNumber = 1 ORDER BY TaskIndex"));
    EXPECT_EQ(lines, (QList<QStringList>{{"0101010000000000", "Béton de Paul"},
                                         {"0101020000000000", "Briques de Paul"},
                                         {"0102000000000000", "Tuiles"}}));
}

// An owner typed as a path ("../SOUS-TRAITANT") would put his copy outside
// the estimate's folder: sending and taking back are refused with a word,
// and no file is written.
TEST_F(SharingStory, AnOwnerNamedLikeAPathIsRefused)
{
    startProgram();
    open(villa());
    inSharing([](Sharing &dialog) { dialog.showColumns()->click(); });
    typeInto(rowOfTask(QStringLiteral("Murs")), TreeColumn::Owner, QStringLiteral("../sous-traitant"));
    const QStringList before = QDir(dataFile(QString())).entryList(QDir::Files);
    const QStringList above = QDir(dataFile(QStringLiteral(".."))).entryList(QDir::Files);

    m_prompts->clear();
    inSharing([](Sharing &dialog) {
        selectOwner(dialog, QStringLiteral("../SOUS-TRAITANT"));
        dialog.sendButton()->click();
        dialog.takeBackButton()->click();
    });
    const QString refused = msg(8643).arg(QStringLiteral("../SOUS-TRAITANT"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({refused, refused}));
    EXPECT_EQ(QDir(dataFile(QString())).entryList(QDir::Files), before);
    EXPECT_EQ(QDir(dataFile(QStringLiteral(".."))).entryList(QDir::Files), above);
}

// The working file refuses to let the walls' lines go: the foundations taken
// before are given back too, the estimate stays as it was, and he is told.
TEST_F(SharingStory, ATakeBackTheDatabaseRefusesHalfWayTakesNothing)
{
    startProgram();
    const QString master = villa();
    const QString copy = estimateFile(QStringLiteral("Copie de Paul.DEV"), {{"0100000000000000", 0, ""},
                                                                          {"0101000000000000", 1, "Gros oeuvre"},
                                                                          {"0101010000000000", 2, "Fondations"},
                                                                          {"0101020000000000", 3, "Murs"},
                                                                          {"0102000000000000", 4, "Toiture"}});
    addMinuteLines(copy, {{"0101010000000000", 0, "", "", 0, 0},
                          {"0101010000000000", 1, "Béton de Paul", "B2", 5, 100},
                          {"0101020000000000", 0, "", "", 0, 0},
                          {"0101020000000000", 1, "Briques de Paul", "P2", 10, 30}});
    for (const QString &path : {master, copy}) {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE WordProc SET TheTaskOwner = 'Paul' WHERE WPRLabel IN ('Fondations', 'Murs')"));
        database.close();
    }
    open(master);
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(window().estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER refused BEFORE DELETE ON Minute WHEN OLD.TaskIndex = '0101020000000000' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);

    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueFile(copy);
    inSharing([](Sharing &dialog) { dialog.takeBackButton()->click(); });
    const QStringList told = m_prompts->messageTexts();
    ASSERT_EQ(told.size(), 2) << messagesSeen().toStdString();
    EXPECT_TRUE(told.at(1).startsWith(msg(4121))) << told.at(1).toStdString();
    QStringList descriptions;
    db::Recordset rows = window().estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT Description FROM Minute WHERE LineNumber = 1 ORDER BY TaskIndex"), {},
        db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext())
        descriptions << rows.value(0).toString();
    EXPECT_EQ(descriptions, (QStringList{"Béton", "Parpaings", "Tuiles"}));
}
