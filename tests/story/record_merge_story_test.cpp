// The merge of the management record: a contractor keeps his own Word letter
// with merge fields for the client and the totals. From the school estimate
// he chooses "Document Word du devis...", picks his letter, and the desktop
// opens a filled copy beside it; his letter is untouched and the data
// workbook beside it holds the field names and values for a merge of his own.
#include "story.h"

#include "estimating/management/estimate_record.h"

#include "platform/db/database.h"
#include "platform/office/spreadsheet_files.h"
#include "platform/office/word_package.h"
#include "platform/office/zip_package.h"

#include <QFile>
#include <QFileInfo>

namespace kz {
namespace {

// A letter as the user's word processor saves it: a field of each kind.
const QByteArray kLetterBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
    "<w:p><w:fldSimple w:instr=\" MERGEFIELD GES_Civilite_Contact \"><w:r><w:t>«Civilité»</w:t></w:r></w:fldSimple>"
    "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
    "<w:fldSimple w:instr=\" MERGEFIELD GES_Nom_Contact \"><w:r><w:t>«Nom»</w:t></w:r></w:fldSimple></w:p>"
    "<w:p><w:fldSimple w:instr=\" MERGEFIELD GES_Societe_Client \"><w:r><w:t>«Société»</w:t></w:r></w:fldSimple></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Devis n° </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
    "<w:r><w:instrText xml:space=\"preserve\"> MERGEFIELD GES_Num_Devis </w:instrText></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>«Numéro»</w:t></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Montant TTC : </w:t></w:r>"
    "<w:fldSimple w:instr=\" MERGEFIELD TOT_Prix_TTC \"><w:r><w:t>«TTC»</w:t></w:r></w:fldSimple></w:p>"
    "</w:body></w:document>";

// The helpers prepare files in the story's data folder and return their paths, and the tests drive
// the program itself with clicks. Prompts are answered from m_prompts, so each file or answer has
// to be queued before the click that asks for it.
class RecordMergeStory : public Story
{
protected:
    QString letter()
    {
        // A .docx is a zip package, and these three parts let a reader reach the body: the
        // relationships name word/document.xml as the main document and the content types say what
        // it is. A failed write is reported but the path is still returned, so the test goes on to
        // its own checks.
        const QString path = dataFile(QStringLiteral("Lettre devis.docx"));
        EXPECT_TRUE(office::writeZipPackage(
                        path, {{QStringLiteral("[Content_Types].xml"),
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
                               {QStringLiteral("_rels/.rels"),
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                               {QStringLiteral("word/document.xml"), kLetterBody}})
                        .ok());
        return path;
    }
    // The school estimate, registered for Dupont SA.
    QString schoolEstimate(bool registered)
    {
        const QString path = estimateFile(QStringLiteral("Ecole.DEV"), {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Charpente"}});
        // Leaving here gives an estimate file to which no record was written, the case the second
        // test needs.
        if (!registered)
            return path;
        db::Workspace workspace;
        db::Database estimate = workspace.openDatabase(path);
        EstimateRecord record;
        record.exists = true;
        record.quotationNumber = QStringLiteral("26-0004");
        record.company = QStringLiteral("Dupont SA");
        // Title and name are stored as one string, while the letter has a field for each. The
        // first test expects the merge to split it and change the title's case: "MADAME Claire
        // Dupont" gives "Madame" and "Claire Dupont".
        record.contact = QStringLiteral("MADAME Claire Dupont");
        record.database = dataFile(QStringLiteral("Entreprise.kzc"));
        record.state = 1;
        writeEstimateRecord(workspace, estimate, record);
        // Closed before the path is handed back, so the program does not meet a file this helper
        // still holds open.
        estimate.close();
        return path;
    }
    // The assertions leave only this helper when they fail, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void open(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1);
        ASSERT_TRUE(waitForWindow());
    }
    // With no message yet the index is -1 and value() gives an empty string, so a check on the
    // text fails instead of reading out of range.
    QString lastMessage() { return m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1); }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(RecordMergeStory, TheLetterIsFilledInACopyBesideItAndTheDesktopOpensIt)
{
    startProgram();
    const QString school = schoolEstimate(true);
    const QString template_ = letter();
    // Read before the merge, to be compared byte for byte with the letter afterwards.
    const QByteArray before = bytesOf(template_);
    ASSERT_NO_FATAL_FAILURE(open(school));

    // Has to exist before the click, since the test learns from it which file was handed to the
    // desktop.
    OpenedFiles desktop;
    m_prompts->queueFile(template_);
    click("ID_DocumentMsWord");
    ASSERT_TRUE(waitUntil([&] { return !desktop.opened.isEmpty(); })) << m_prompts->messageTexts().join('|').toStdString();
    const QString merged = dataFile(QStringLiteral("Lettre devis-fusion.docx"));
    // Canonical paths are compared so that two spellings of the same location count as equal.
    EXPECT_EQ(QFileInfo(desktop.opened.first()).canonicalFilePath(), QFileInfo(merged).canonicalFilePath());

    office::WordPackage document;
    ASSERT_TRUE(document.open(merged).ok());
    // Blocks are the paragraphs of kLetterBody, counted from 0. This one joins two simple fields
    // with the preserved space between them.
    EXPECT_EQ(document.blockText(0), QStringLiteral("Madame Claire Dupont"));
    EXPECT_EQ(document.blockText(1), QStringLiteral("Dupont SA"));
    // The number sits in a field built of begin, separate and end runs, so this covers the second
    // way a merge field is written.
    EXPECT_EQ(document.blockText(2), QStringLiteral("Devis n° 26-0004"));
    // The estimate's total is not fixed here: it is enough that the label stays and the
    // placeholder is gone.
    EXPECT_TRUE(document.blockText(3).startsWith(QStringLiteral("Montant TTC : "))) << document.blockText(3).toStdString();
    EXPECT_FALSE(document.blockText(3).contains(QStringLiteral("«TTC»")));
    // The fields stay for the next merge; the letter itself is as it was.
    EXPECT_TRUE(document.mergeFieldNames().contains(QStringLiteral("GES_Societe_Client")));
    EXPECT_EQ(bytesOf(template_), before);

    office::SpreadsheetDocument data;
    ASSERT_TRUE(office::readSpreadsheet(dataFile(QStringLiteral("KZWORDFS.xlsx")), &data).ok());
    ASSERT_FALSE(data.sheets.empty());
    QMap<int, QString> names, values;
    // Row 1 holds the field names and the other rows the values. Both maps are keyed by column, so
    // a name and its value share a key.
    for (const office::Cell &cell : data.sheets[0].cells)
        (cell.row == 1 ? names : values)[cell.column] = cell.text;
    // key() returns 0 when the name is absent, and columns count from 1, so the check for more
    // than 0 catches a missing field.
    const int company = names.key(QStringLiteral("GES_Societe_Client"));
    ASSERT_GT(company, 0);
    EXPECT_EQ(values.value(company), QStringLiteral("Dupont SA"));
    EXPECT_EQ(names.value(1), QStringLiteral("ENV_NomDeFichier"));
    // The value is the file name with its extension, without the folder.
    EXPECT_EQ(values.value(1), QStringLiteral("Ecole.DEV"));
}

TEST_F(RecordMergeStory, WithoutARecordTheUserIsAskedAndAnOldBinaryTemplateIsRefused)
{
    startProgram();
    const QString school = schoolEstimate(false);
    ASSERT_NO_FATAL_FAILURE(open(school));
    OpenedFiles desktop;

    // He declines to merge an estimate no register knows: nothing is written.
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_DocumentMsWord");
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("aucun registre"))) << lastMessage().toStdString();
    // The data workbook is the file a merge leaves beside the letter, so its absence shows that
    // the refusal came before any writing.
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("KZWORDFS.xlsx"))));

    // He goes on with an old binary template: refused, with the way out.
    const QString old = dataFile(QStringLiteral("Lettre.DOT"));
    QFile binary(old);
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // These eight bytes are the whole file, so the refusal cannot depend on any text of a letter.
    binary.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    binary.close();
    // Yes answers the question about the missing record, and the queued file then answers the
    // choice of letter.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueFile(old);
    click("ID_DocumentMsWord");
    EXPECT_TRUE(lastMessage().contains(QStringLiteral(".docx"))) << lastMessage().toStdString();
    // The same desktop object has watched both attempts, so an empty list covers the declined
    // merge too.
    EXPECT_TRUE(desktop.opened.isEmpty());
    // A copy would take the letter's base name with "-fusion" added, as "Lettre devis.docx" became
    // "Lettre devis-fusion.docx" in the first test.
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("Lettre-fusion.docx"))));
}

} // namespace
} // namespace kz
