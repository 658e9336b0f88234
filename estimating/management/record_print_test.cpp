// The record print: which pages each choice prints, as a table, and what the
// pages hold, read back from a PDF with pdftotext.
#include "common/register/windows/record_print.h"

#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

using Pages = std::vector<RecordPage>;
constexpr RecordPage R{RecordPageKind::Record};
constexpr RecordPage X{RecordPageKind::Result};
constexpr RecordPage v(int n)
{
    return {RecordPageKind::Version, n};
}

// The expected pages depend on the choice, the record's state and the position of the dialog. In
// the rows for ShownPage the position's first number is the tab shown and its second the version
// shown: {1, 2, 3} gives the page of version 2. For the closed record, state 9999, the versions
// stop at the 2 of the position, not at the state.
TEST(RecordPrintPages, EachChoicePrintsItsPagesForEachState)
{
    // Earlier versions of state 3 are 1 and 2, as version 3 is the current one; a closed record
    // lists both of its versions.
    const struct
    {
        const char *name;
        RecordPrintChoice choice;
        int state;
        RecordDialogPosition position;
        // No value and an empty list are different answers and compare unequal: the first is
        // expected for earlier versions of a record with state 0, the second for a tab that has no
        // page.
        std::optional<Pages> pages;
    } cases[] = {
        {"shown record tab", RecordPrintChoice::ShownPage, 3, {0, 2, 3}, Pages{R}},
        {"shown version", RecordPrintChoice::ShownPage, 3, {1, 2, 3}, Pages{v(2)}},
        {"shown result", RecordPrintChoice::ShownPage, 3, {2, 2, 3}, Pages{X}},
        {"the variables tab has no page", RecordPrintChoice::ShownPage, 3, {3, 2, 3}, Pages{}},
        {"record and result", RecordPrintChoice::RecordAndResult, 0, {0, 1, 0}, Pages{R, X}},
        {"earlier versions of an unregistered record", RecordPrintChoice::EarlierVersions, 0, {0, 1, 0}, std::nullopt},
        {"earlier versions, one version", RecordPrintChoice::EarlierVersions, 1, {0, 1, 1}, Pages{R}},
        {"earlier versions of state 3", RecordPrintChoice::EarlierVersions, 3, {1, 3, 3}, Pages{R, v(1), v(2)}},
        {"earlier versions of a closed record", RecordPrintChoice::EarlierVersions, 9999, {2, 2, 2, true},
         Pages{R, v(1), v(2), X}},
        {"closed, result not recorded", RecordPrintChoice::EarlierVersions, 9999, {2, 2, 2, false}, Pages{R, v(1), v(2)}},
        {"everything of an unregistered record", RecordPrintChoice::Everything, 0, {0, 1, 0}, Pages{R}},
        {"everything of state 3", RecordPrintChoice::Everything, 3, {0, 1, 3}, Pages{R, v(1), v(2), v(3), X}},
        {"everything of a closed record", RecordPrintChoice::Everything, 9999, {2, 2, 2, true}, Pages{R, v(1), v(2), X}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recordPrintPages(c.choice, c.state, c.position), c.pages) << c.name;
}

// A program that does not start, a run past 30 seconds or an exit code other than 0 gives an empty
// text. pdfPages turns that into no pages, and the page counts asserted in the tests then fail.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page, the ligatures a font draws for "ff" or "fi" read back
// as their letters.
QStringList pdfPages(const QString &pdf)
{
    // The -layout option keeps columns side by side, so a label is followed by its value in the
    // text; the last argument sends the text to standard output.
    QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .normalized(QString::NormalizationForm_KC)
                            .split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page, which would otherwise count as a page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Builds a record with the given number of versions, which also becomes its state; 0 gives one
// without versions. The delayed date equals the bound date, so unless a test changes it, it is not
// later and must not be printed.
PrintedRecord schoolRecord(int versions)
{
    PrintedRecord r;
    r.quotationNumber = QStringLiteral("26-0004");
    r.title = QStringLiteral("Réfection toiture école");
    r.estimatedPrice = QStringLiteral("48 000,00");
    r.currency = QStringLiteral("EUR");
    r.projectKind = QStringLiteral("Toiture");
    r.projectKindName = QStringLiteral("Type de chantier");
    r.whoQuoteName = QStringLiteral("Chiffré par");
    r.whoManageName = QStringLiteral("Suivi par");
    r.boundDate = QStringLiteral("15.03.2026");
    r.boundTime = QStringLiteral("10:30");
    r.delayedDate = QStringLiteral("15.03.2026");
    r.delayedTime = QStringLiteral("10:30");
    r.comments = QStringLiteral("Accès par la cour.\r\nÉchafaudage fourni.");
    r.clientNumber = QStringLiteral("C0012");
    r.company = QStringLiteral("Dupont SA");
    r.civility = QStringLiteral("Madame");
    r.contactName = QStringLiteral("Dupont");
    r.street = QStringLiteral("3 rue Haute");
    r.postCode = QStringLiteral("69003");
    r.town = QStringLiteral("Lyon");
    r.state = versions;
    r.virtualNumber = 46000.5; // 9 December 2025 at noon
    for (int n = 1; n <= versions; ++n) {
        // The values differ from version to version, so a page printed for the wrong one is
        // noticed: version 1 costs 48 000,00 and version 3 costs 50 000,00. The letters hold for
        // up to 26 versions.
        PrintedVersion version;
        version.letter = QString(QChar(u'A' + n - 1));
        version.price = QStringLiteral("%1 000,00").arg(47 + n);
        version.currency = QStringLiteral("EUR");
        version.variantTexts[0] = QStringLiteral("Option zinc %1").arg(n);
        version.variantPrices[0] = QStringLiteral("51 000,00");
        version.whoQuote = QStringLiteral("Paul");
        version.date = QStringLiteral("16.03.2026");
        version.time = QStringLiteral("09:00");
        version.qualityNumber = QString::number(n);
        version.comments = QStringLiteral("Version %1 commentée").arg(n);
        r.versions.push_back(version);
    }
    r.result = 1;
    r.winPrice = QStringLiteral("47 900,00");
    r.winCurrency = QStringLiteral("EUR");
    r.awardDate = QStringLiteral("01.04.2026");
    r.resultComments = QStringLiteral("Gagné face à deux concurrents");
    r.filePath = QStringLiteral("/chantiers/Ecole.DVZ");
    return r;
}

TEST(RecordPrintPdf, TheRecordItsVersionsAndItsResultArePrintedWithTheirValues)
{
    loadLanguageFileForTests();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("fiche.pdf"));
    const PrintedRecord record = schoolRecord(3);
    // One record page, three versions and the result make the five pages asserted below. For this
    // choice and state the table above expects a list, which is why the optional is dereferenced
    // without a test.
    const auto pages = recordPrintPages(RecordPrintChoice::Everything, 3, {0, 1, 3});
    ASSERT_TRUE(printRecordToPdf(record, *pages, pdf));
    const QStringList printed = pdfPages(pdf);
    ASSERT_EQ(printed.size(), 5);
    // Looks for the label, at least one white space character and the value. Both are escaped, so
    // the points in dates and paths are taken literally; \s also accepts a line break between the
    // two.
    const auto has = [](const QString &page, const QString &label, const QString &value) {
        const QRegularExpression line(QRegularExpression::escape(label) + QStringLiteral("\\s+")
                                      + QRegularExpression::escape(value));
        return page.contains(line);
    };
    // Every page: the heading, its number, the estimate it comes from.
    for (int i = 0; i < printed.size(); ++i) {
        EXPECT_TRUE(printed[i].contains(msg(3025))) << i;
        EXPECT_TRUE(printed[i].contains(msg(5200) + QLatin1Char(' ') + QString::number(i + 1))) << i;
        EXPECT_TRUE(printed[i].contains(QStringLiteral("/chantiers/Ecole.DVZ"))) << i;
    }
    const QString &page1 = printed[0];
    EXPECT_TRUE(has(page1, msg(5090), QStringLiteral("26-0004"))) << page1.toStdString();
    EXPECT_TRUE(has(page1, msg(3634), QStringLiteral("Réfection toiture école"))) << page1.toStdString();
    EXPECT_TRUE(has(page1, QStringLiteral("Type de chantier"), QStringLiteral("Toiture"))) << page1.toStdString();
    EXPECT_TRUE(has(page1, msg(1288), QStringLiteral("48 000,00 EUR"))) << page1.toStdString();
    // The virtualNumber 46000.5 is a day count with the time as its fraction: the half gives
    // 12:00.
    EXPECT_TRUE(has(page1, msg(1928), QStringLiteral("09.12.2025 ") + msg(767) + QStringLiteral(" 12:00"))) << page1.toStdString();
    EXPECT_TRUE(has(page1, msg(5818), QStringLiteral("15.03.2026 ") + msg(767) + QStringLiteral(" 10:30"))) << page1.toStdString();
    EXPECT_FALSE(page1.contains(QRegularExpression(msg(5823) + QStringLiteral("\\s+\\d"))))
        << "a delayed date no later than the bound one is not printed";
    EXPECT_TRUE(page1.contains(QStringLiteral("Accès par la cour.")) && page1.contains(QStringLiteral("Échafaudage fourni.")));
    EXPECT_TRUE(has(page1, msg(5302), QStringLiteral("Madame Dupont"))) << page1.toStdString();
    EXPECT_TRUE(has(page1, msg(6713), QStringLiteral("Lyon"))) << page1.toStdString();
    for (int n = 1; n <= 3; ++n) {
        // The record page has index 0, so version n is at index n.
        const QString &page = printed[n];
        EXPECT_TRUE(page.contains(msg(3577) + QLatin1Char(' ') + QChar(u'A' + n - 1))) << page.toStdString();
        EXPECT_TRUE(has(page, msg(4789), QStringLiteral("%1 000,00 EUR").arg(47 + n))) << page.toStdString();
        EXPECT_TRUE(has(page, msg(4453), QStringLiteral("Option zinc %1").arg(n))) << page.toStdString();
        EXPECT_TRUE(has(page, QStringLiteral("Chiffré par"), QStringLiteral("Paul"))) << page.toStdString();
        EXPECT_TRUE(has(page, msg(5091), QString::number(n))) << page.toStdString();
    }
    // The result page comes last; for result 1 the text of message 2970 is expected in front of
    // the winning price.
    EXPECT_TRUE(has(printed[4], msg(5860), msg(2970) + QStringLiteral(" 47 900,00 EUR"))) << printed[4].toStdString();
    EXPECT_TRUE(has(printed[4], msg(1923), QStringLiteral("01.04.2026"))) << printed[4].toStdString();
}

TEST(RecordPrintPdf, LongTextsAreWrappedDatesComparedAndLongPathsShortened)
{
    loadLanguageFileForTests();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("fiche.pdf"));
    PrintedRecord record = schoolRecord(0);
    QString title;
    // Each word takes 7 characters with its blank, so the loop stops after 58 words and 406
    // characters; cutting to 400 leaves 57 whole words and the first letter of the next.
    for (int word = 1; title.size() < 400; ++word)
        title += QStringLiteral("mot%1 ").arg(word, 3, 10, QLatin1Char('0'));
    record.title = title.left(400);
    // Both dates fall on the same day, so the comparison has to go down to the time.
    record.delayedTime = QStringLiteral("10:31"); // one minute after the bound date
    record.filePath = QStringLiteral("/") + QString(56, QLatin1Char('d')) + QStringLiteral("/E.DVZ"); // 63 characters
    ASSERT_TRUE(printRecordToPdf(record, {RecordPage{}}, pdf));
    const QStringList printed = pdfPages(pdf);
    ASSERT_EQ(printed.size(), 1);
    const QString &page = printed[0];
    EXPECT_TRUE(page.contains(QRegularExpression(msg(5823) + QStringLiteral("\\s+15.03.2026 ") + msg(767)
                                                 + QStringLiteral(" 10:31"))))
        << page.toStdString();
    // The title prints on three lines from its start, the rest left out.
    const QStringList words = record.title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_TRUE(page.contains(words.first()));
    EXPECT_FALSE(page.contains(QStringLiteral("mot050"))) << "the words past the third line are left out";
    // Lines are counted, not words, because the number of words on a line depends on the font. No
    // other text on the page may contain "mot", or the count is off.
    int titleLines = 0;
    for (const QString &line : page.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("mot")))
            ++titleLines;
    EXPECT_EQ(titleLines, 3) << page.toStdString();
    // Of the 63 characters the last 57 are printed behind three points, 60 in all, so the end of
    // the path with the file name is kept.
    EXPECT_TRUE(page.contains(QStringLiteral("...") + record.filePath.right(57))) << page.toStdString();
    EXPECT_FALSE(page.contains(record.filePath));
}

} // namespace
} // namespace kz
