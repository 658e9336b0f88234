// The estimate's own written document. A contractor opens the school
// estimate, asks for a new Word document, ticks the minute tables and the
// merge in the options dialog; his word processor opens a document with a
// heading per task, the tables, the contents and the client "Dupont SA". He
// writes a paragraph under "2.1 Charpente" and saves it. In the estimate he
// renames that task, deletes another and prices a line in a third, then
// refreshes the document: the heading reads the new name, the deleted task's
// heading is gone, the new line has its table and his paragraph is still
// there. Saved, closed (the working file goes), reopened: the document kept
// in the estimate opens with all of it.
#include "story.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/management/estimate_record.h"

#include "common/message_table.h"
#include "tests/support/language_file.h"
#include "platform/db/database.h"
#include "platform/office/word_package.h"
#include "platform/office/zip_package.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace kz {
namespace {

constexpr int kLabel = 1;

class EstimateWordDocumentStory : public Story
{
protected:
    QString schoolEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Ecole.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "1 Gros oeuvre"},
                                           {"0101010000000000", 2, "1.1 Fondations"},
                                           {"0102000000000000", 3, "2 Bois"},
                                           {"0102010000000000", 4, "2.1 Charpente"},
                                           {"0102020000000000", 5, "2.2 Couverture"},
                                           {"0102030000000000", 6, "2.3 Escalier"}});
        addMinuteLines(path, {{"0102010000000000", 0, "", "", 0, 0},
                              {"0102010000000000", 1, "Poutre lamellé-collé", "PLC", 12, 60},
                              {"0102010000000000", 2, "Chevrons", "CHE", 30, 9}});
        db::Workspace workspace;
        db::Database estimate = workspace.openDatabase(path);
        EstimateRecord record;
        record.exists = true;
        record.quotationNumber = QStringLiteral("26-0007");
        record.company = QStringLiteral("Dupont SA");
        record.contact = QStringLiteral("Monsieur Jean Dupont");
        record.database = dataFile(QStringLiteral("Entreprise.kzc"));
        record.state = 1;
        writeEstimateRecord(workspace, estimate, record);
        estimate.close();
        return path;
    }
    // The options dialog: the boxes `ticks` clicked, then OK.
    void inOptionsDialog(std::initializer_list<const char *> ticks)
    {
        inNextModalWindow([this, ticks](QWidget &dialog) {
            m_dialogSeen = dialog.objectName() == u"WordDocument";
            for (const char *name : ticks)
                if (auto *box = dialog.findChild<QCheckBox *>(QString::fromLatin1(name)))
                    box->click();
            snapshotOf(dialog, "word-document-options");
            clickButton(dialog, "Command1");
        });
    }
    static QStringList paragraphs(const office::WordPackage &document)
    {
        QStringList texts;
        for (int b = 0; b < document.blockCount(); ++b)
            if (document.blockKind(b) == office::BlockKind::Paragraph)
                texts << document.blockText(b);
        return texts;
    }
    // The descriptions of the table that follows `heading`.
    static QStringList tableUnder(const office::WordPackage &document, const QString &heading)
    {
        int b = 0;
        while (b < document.blockCount()
               && !(document.blockKind(b) == office::BlockKind::Paragraph && document.blockText(b) == heading))
            ++b;
        for (++b; b < document.blockCount(); ++b) {
            if (document.blockKind(b) == office::BlockKind::Paragraph && document.paragraphStyleName(b).startsWith(msg(6306)))
                return {}; // the next heading
            if (document.blockKind(b) == office::BlockKind::Table) {
                QStringList rows;
                for (int r = 0; r < document.tableRowCount(b); ++r)
                    rows << document.tableRow(b, r).front().text;
                return rows;
            }
        }
        return {};
    }
    // The cells of the row of `heading`'s table whose description is `description`.
    static std::vector<office::TableCell> tableRowOf(const office::WordPackage &document, const QString &heading,
                                                     const QString &description)
    {
        int b = 0;
        while (b < document.blockCount()
               && !(document.blockKind(b) == office::BlockKind::Paragraph && document.blockText(b) == heading))
            ++b;
        for (++b; b < document.blockCount(); ++b)
            if (document.blockKind(b) == office::BlockKind::Table) {
                for (int r = 0; r < document.tableRowCount(b); ++r)
                    if (document.tableRow(b, r).front().text == description)
                        return document.tableRow(b, r);
                return {};
            }
        return {};
    }
    // "Supprimer le document Word" on an estimate without one: the options
    // dialog answered as it opens; the path the desktop was given.
    QString newDocument()
    {
        OpenedFiles desktop;
        inOptionsDialog({});
        click("ID_KillMsWord");
        EXPECT_TRUE(waitUntil([&] { return !desktop.opened.isEmpty(); })) << m_prompts->messageTexts().join('|').toStdString();
        return desktop.opened.value(0);
    }
    void installMaster()
    {
        ASSERT_TRUE(QFile::copy(QFileInfo(languageFilePath()).absolutePath() + QStringLiteral("/KZMasterDocument.docx"),
                                m_folders.program() + QStringLiteral("KZMasterDocument.docx")));
    }
    bool m_dialogSeen = false;
};

TEST_F(EstimateWordDocumentStory, TwoEstimatesOfOneNameKeepTheirOwnDocuments)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(installMaster());
    const QString school = estimateFile(QStringLiteral("Ecole.DEV"), {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Préau"}});
    ASSERT_TRUE(QDir().mkpath(dataFile(QStringLiteral("Annexe"))));
    const QString annex =
        estimateFile(QStringLiteral("Annexe/Ecole.DEV"), {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Cantine"}});
    m_prompts->queueFile(school);
    click("ID_Open...");
    ASSERT_TRUE(waitForWindow());
    const QString first = newDocument();
    m_prompts->queueFile(annex);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 2) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(waitForWindow());
    const QString second = newDocument();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    office::WordPackage one, other;
    ASSERT_TRUE(one.open(first).ok());
    ASSERT_TRUE(other.open(second).ok());
    EXPECT_TRUE(paragraphs(one).contains(QStringLiteral("Préau")));
    EXPECT_FALSE(paragraphs(one).contains(QStringLiteral("Cantine")));
    EXPECT_TRUE(paragraphs(other).contains(QStringLiteral("Cantine")));
    EXPECT_FALSE(paragraphs(other).contains(QStringLiteral("Préau")));
}

TEST_F(EstimateWordDocumentStory, ADocumentTheEstimateCannotTakeStaysWhereTheUserIsTold)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(installMaster());
    const QString school = estimateFile(QStringLiteral("Ecole.DEV"), {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Préau"}});
    m_prompts->queueFile(school);
    click("ID_Open...");
    ASSERT_TRUE(waitForWindow());
    const QString working = newDocument();
    ASSERT_FALSE(working.isEmpty());
    // The working copy of the estimate refuses the document from now on.
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file, "CREATE TRIGGER refused BEFORE UPDATE OF WordMemo1 ON WordTable "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);

    // He writes in the document, saves the estimate: he is told it was not kept.
    {
        office::WordPackage document;
        ASSERT_TRUE(document.open(working).ok());
        document.insertParagraph(document.blockCount(), QStringLiteral("Accès par la cour."));
        ASSERT_TRUE(document.save(working).ok());
    }
    m_prompts->clear();
    click("ID_Save");
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().front().startsWith(msg(2525))) << m_prompts->messageTexts().join('|').toStdString();

    // Closing asks to save (the document changed); he declines. The document
    // stays on disk and he is told where.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QStringList told = m_prompts->messageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told[1].startsWith(msg(8691))) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains(QDir::toNativeSeparators(working)));
    ASSERT_TRUE(QFile::exists(working));
    office::WordPackage kept;
    ASSERT_TRUE(kept.open(working).ok());
    EXPECT_TRUE(paragraphs(kept).contains(QStringLiteral("Accès par la cour.")));
}

TEST_F(EstimateWordDocumentStory, TheDocumentIsRefreshedKeptInTheEstimateAndOpensAgain)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(installMaster());
    const QString school = schoolEstimate();
    m_prompts->queueFile(school);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(waitForWindow());

    // No document yet: opening one says how to make it.
    click("ID_OpenAndFillWord");
    EXPECT_EQ(m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1), msg(1152));

    // A new document: headings and contents ticked already; the tables with every line and the merge.
    OpenedFiles desktop;
    inOptionsDialog({"Check1_2", "Check1_6"});
    click("ID_KillMsWord");
    EXPECT_TRUE(m_dialogSeen);
    ASSERT_TRUE(waitUntil([&] { return !desktop.opened.isEmpty(); })) << m_prompts->messageTexts().join('|').toStdString();
    const QString working = desktop.opened.first();
    EXPECT_TRUE(working.endsWith(QStringLiteral("Ecole.docx"))) << working.toStdString();
    {
        office::WordPackage document;
        ASSERT_TRUE(document.open(working).ok());
        const QStringList texts = paragraphs(document);
        for (const char *heading : {"1 Gros oeuvre", "1.1 Fondations", "2 Bois", "2.1 Charpente", "2.2 Couverture", "2.3 Escalier"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(heading))) << heading;
        EXPECT_TRUE(texts.contains(QStringLiteral("Client : Dupont SA"))) << texts.join('|').toStdString();
        EXPECT_EQ(tableUnder(document, QStringLiteral("2.1 Charpente")),
                  (QStringList{"Poutre lamellé-collé", "Chevrons"}));
        EXPECT_TRUE(document.updatesFieldsOnOpening()) << "the contents are built when it opens";
        // The contents stand on their own page; the headings are bold or
        // plain, underlined in purple, by level.
        office::ZipPackage zip;
        QByteArray body, styles;
        ASSERT_TRUE(zip.open(working).ok() && zip.read("word/document.xml", &body).ok() && zip.read("word/styles.xml", &styles).ok());
        EXPECT_GT(body.indexOf("<w:br w:type=\"page\"/>", body.indexOf("TOC \\o")), 0);
        EXPECT_TRUE(styles.contains("<w:u w:val=\"single\" w:color=\"800080\"/>"));
        EXPECT_TRUE(styles.contains("<w:u w:val=\"thick\" w:color=\"800080\"/>"));
        // He writes under the heading of the framework in his word processor and saves.
        int heading = 0;
        while (document.blockText(heading) != u"2.1 Charpente")
            ++heading;
        document.insertParagraph(heading + 1, QStringLiteral("Le bois est traité contre les insectes."));
        ASSERT_TRUE(document.save(working).ok());
    }

    // In the estimate: a new name, a task gone, a line priced.
    typeInto(rowOfTask(QStringLiteral("2.1 Charpente")), kLabel, QStringLiteral("2.1 Ossature"));
    clickTask(QStringLiteral("2.3 Escalier"));
    m_prompts->queueAnswer(MessageAnswer::Ok);
    click("ID_Détruireposte");
    ASSERT_EQ(rowOfTask(QStringLiteral("2.3 Escalier")), 0);
    priceByMinute(QStringLiteral("2.2 Couverture"), "Tuiles terre cuite", "80", "12");
    // What the minute grid shows of the rafters' quantity, and how it sits.
    clickTask(QStringLiteral("2.1 Ossature"));
    click("ID_Minutes");
    const int rafters = minuteRowShowing(QStringLiteral("Chevrons"));
    ASSERT_GT(rafters, 0);
    const int quantityColumn = columnHeaded(msg(5546));
    const QString quantityShown = shown(rafters, quantityColumn);
    const int quantityAlignment = int(grid().workbook()->format(grid().workbook()->currentSheet(), rafters, quantityColumn).horizontal);
    click("ID_Gestionnairedeposte");

    // "Actualiser": the whole document (Yes), not the merge alone.
    desktop.opened.clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_RefreshMsWord");
    ASSERT_TRUE(waitUntil([&] { return !desktop.opened.isEmpty(); })) << m_prompts->messageTexts().join('|').toStdString();
    const auto expectTheWholeStory = [&](const QString &path) {
        office::WordPackage document;
        ASSERT_TRUE(document.open(path).ok());
        const QStringList texts = paragraphs(document);
        const qsizetype renamed = texts.indexOf(QStringLiteral("2.1 Ossature"));
        ASSERT_GE(renamed, 0) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.mid(renamed).contains(QStringLiteral("Le bois est traité contre les insectes.")));
        EXPECT_FALSE(texts.contains(QStringLiteral("2.1 Charpente")));
        EXPECT_FALSE(texts.contains(QStringLiteral("2.3 Escalier")));
        EXPECT_EQ(tableUnder(document, QStringLiteral("2.2 Couverture")), QStringList{"Tuiles terre cuite"});
        EXPECT_EQ(tableUnder(document, QStringLiteral("2.1 Ossature")),
                  (QStringList{"Poutre lamellé-collé", "Chevrons"}));
        EXPECT_TRUE(texts.contains(QStringLiteral("Client : Dupont SA")));
        // The quantity as the minute grid shows it, placed as its column is.
        const std::vector<office::TableCell> row = tableRowOf(document, QStringLiteral("2.1 Ossature"), QStringLiteral("Chevrons"));
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[2].text, quantityShown.trimmed());
        EXPECT_EQ(row[2].alignment, quantityAlignment == 2   ? office::ParagraphAlign::Left
                                    : quantityAlignment == 1 || quantityAlignment == 4 ? office::ParagraphAlign::Right
                                                                                        : office::ParagraphAlign::Center);
    };
    ASSERT_NO_FATAL_FAILURE(expectTheWholeStory(desktop.opened.first()));

    // Saved (the estimate becomes an archive of the same name), closed: the
    // working file goes with the window.
    const QString archive = dataFile(QStringLiteral("Ecole.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    EXPECT_FALSE(QFile::exists(working));
    ASSERT_TRUE(waitForWindow());
    const QList<QStringList> stored =
        archiveRows(archive, QStringLiteral("SELECT WordStatus FROM WordTable WHERE WordPosition = 1"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0], QStringLiteral("TDSF"));

    // Reopened: the document kept in the estimate opens as he left it.
    desktop.opened.clear();
    click("ID_OpenAndFillWord");
    ASSERT_TRUE(waitUntil([&] { return !desktop.opened.isEmpty(); })) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(expectTheWholeStory(desktop.opened.first()));
}

} // namespace
} // namespace kz
