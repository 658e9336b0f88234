// The materials of a generated library written into the article database:
// the articles and their fields, the family tree, the rate articles and
// their file, the supply kinds after the top families; refusals name the
// file and line (or the trade) and leave the caller's folder to clean.

#include "pricelibrary/core/conversion_test_support.h"
#include "pricelibrary/core/materials.h"
#include "pricelibrary/core/seq_file.h"

#include "common/databases/family_tree.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <map>

namespace kz::pricelib {
namespace {

// `convert()`, the folders, `m_log` and `m_report` come from `ConversionTest`; the finished
// database is read as "work.kzb" under `m_target`.
class MaterialsTest : public ConversionTest
{
protected:
    // Reference: family, supply kind, kind of work, price, supplier and identifier.
    std::map<QString, QString> articles()
    {
        // Each value is seven parts joined by ";": family, supply kind, kind of work, the two
        // prices, supplier run together with the user-defined field, and description. The kind of
        // work is therefore section 2, counted from 0.
        std::map<QString, QString> rows;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_target + QStringLiteral("work.kzb"));
        db::Recordset table = database.openTable(QStringLiteral("Articles"));
        for (table.moveFirst(); !table.eof(); table.moveNext())
            rows[table.value(u"Reference").toString()] = QStringList{
                table.value(u"Familly").toString(), table.value(u"SupplyKind").toString(),
                table.value(u"KindOfWork").toString(), table.value(u"HardPrice").toString(),
                table.value(u"BatiPrixPrice").toString(), table.value(u"Supplier").toString() + table.value(u"UserDefinedField").toString(),
                table.value(u"Description").toString()}.join(QLatin1Char(';'));
        database.close();
        return rows;
    }
    // `line` counts from 1, as `SeqRecord::lineNumber` does, and must exist in the file; the whole
    // file is written again around it.
    void replaceLine(const char *file, int line, const QString &text)
    {
        QStringList lines = TestFolders::readLines(m_library + QLatin1String(file));
        lines[line - 1] = text;
        fixture::writeSeq(m_library + QLatin1String(file), lines);
    }

};

TEST_F(MaterialsTest, TheLibraryBecomesArticlesFamiliesAndRates)
{
    // Captures the current default locale, then makes French the default, whose decimal sign is a
    // comma, so a price read through the locale would show up. It is put back before the first
    // ASSERT, because a failing ASSERT leaves the test at once and later tests would inherit the
    // French default.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const MaterialsResult result = convert();
    QLocale::setDefault(previous);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.articles, 12);
    EXPECT_EQ(result.families, 4);
    EXPECT_EQ(result.rateArticles, 8);
    EXPECT_EQ(result.topFamilyCodes, (QStringList{"01", "02"}));
    EXPECT_EQ(result.topFamilyNames, (QStringList{"Materiaux De Gros Oeuvre", "Finitions"}));
    EXPECT_TRUE(m_log.contains(QStringLiteral("12 articles ont été inscrits dans la base : Matériaux Batiprix.kzb")))
        << m_log.join('\n').toStdString();
    const std::map<QString, QString> rows = articles();
    // 12 materials and 8 rate articles. The map is keyed by reference, so the count also proves
    // that no two articles share one.
    ASSERT_EQ(rows.size(), 20u);
    // Family 0101 is under top family 1, 0201 under 2; the point reads as decimals.
    EXPECT_EQ(rows.at("REF-00000"), "0101;1;0;10;10;;Matériau N°00000");
    EXPECT_EQ(rows.at("REF-00001"), "0201;2;0;11.01;11.01;;Matériau N°00001");
    // Rate articles have supply kind 0 and no price; their kind of work carries the number. Trade
    // n takes 10 + 2(n − 1) for the site and the next number for the workshop: T01 has 10 and 11,
    // T02 starts at 12, and the workshop of T03 is 15.
    EXPECT_EQ(rows.at("CHANTIER-T01"), "TAUX-CHANTIER;0;10;0;0;;Chantier Corps D'état N°1");
    EXPECT_EQ(rows.at("ATELIER-T01"), "TAUX-ATELIER;0;11;0;0;;Atelier Corps D'état N°1");
    EXPECT_EQ(rows.at("CHANTIER-T02").section(';', 2, 2), "12");
    EXPECT_EQ(rows.at("ATELIER-T03").section(';', 2, 2), "15");
    // The rates file, in the library's code page, read back as the model estimate will.
    SeqFile ratesFile;
    ASSERT_TRUE(ratesFile.open(m_library + QStringLiteral("tauxhoraires.Seq")));
    QStringList rates;
    SeqRecord record;
    while (ratesFile.next(record))
        rates << record.fields.join(QLatin1Char('|'));
    ASSERT_EQ(rates.size(), 8);
    // The fields are trade code, hours kind, description and rate. `makeModelEstimate` reads the
    // third and fourth, so their places must not move.
    EXPECT_EQ(rates[0], QStringLiteral("T01|10|Chantier Corps D'état N°1|41.25"));
    EXPECT_EQ(rates[1], QStringLiteral("T01|11|Atelier Corps D'état N°1|31.50"));

    db::Workspace workspace;
    db::Database database = workspace.openDatabase(m_target + QStringLiteral("work.kzb"));
    const FamilyTree tree = readFamilyTree(database);
    EXPECT_EQ(tree.treeField, 1) << "the tree classes the articles by family";
    QStringList codes;
    for (const FamilyNode &node : tree.nodes)
        codes << node.code;
    // The tree holds three rate families besides the library's four; `result.families` counts the
    // library's only.
    EXPECT_EQ(codes, (QStringList{"01", "0101", "02", "0201", "TAUX", "TAUX-ATELIER", "TAUX-CHANTIER"}));
}

TEST_F(MaterialsTest, ALineTheDatabaseCannotHoldIsRefusedByName)
{
    // Each case spoils one line of an otherwise good library; `named` is what the message must
    // quote. Among them are a 22-character identifier, a decimal comma, and a date that no
    // calendar has.
    const struct
    {
        const char *file;
        int line;
        QString text;
        QString named;
    } cases[] = {
        {"Mate.Seq", 2, "M123456789012345678901|0101|R|u|d|1|1.5|15/03/2026|", "Mate.Seq"},
        {"Mate.Seq", 3, "M3|0101|R|u|d|1|12,5|15/03/2026|", "« 12,5 »"},
        {"Mate.Seq", 3, "M3|0101|R|u|d|x|12.5|15/03/2026|", "« x »"},
        {"Mate.Seq", 4, "M4|0101|R|u|d|1|1|31/02/2026|", "« 31/02/2026 »"},
        {"Mate_Fami.Seq", 3, "01||encore|", "« 01 »"},
        {"ce.Seq", 2, "T1234567890AB|Long|1|2|", "T1234567890AB"},
        {"ce.Seq", 1, "T01|Maçonnerie|x|2|", "« x »"},
    };
    for (const auto &c : cases) {
        // A fresh library undoes the previous case's line. The database has to go too: a failed
        // conversion leaves it behind, and the next one needs a name that does not exist yet.
        fixture::writeLibrary(m_library);
        QFile::remove(m_target + QStringLiteral("work.kzb"));
        replaceLine(c.file, c.line, c.text);
        const MaterialsResult result = convert();
        EXPECT_FALSE(result.ok) << c.file << c.line;
        EXPECT_TRUE(result.error.contains(c.named)) << result.error.toStdString();
        // The overlong trade code is refused by its code alone, so the line number is looked for
        // in the other six cases only.
        if (QLatin1String(c.file) != QLatin1String("ce.Seq") || c.text.startsWith(QLatin1String("T01"))) {
            EXPECT_TRUE(result.error.contains(QString::number(c.line))) << result.error.toStdString();
        }
    }
}

// A stop asked for while any part of the materials is written ends the pass
// at that item with the stop's message, and nothing is committed.
TEST_F(MaterialsTest, AStopEndsThePassAtTheItemItIsAskedOn)
{
    // Steps counted from the database's creation: 12 materials, 4 families, then the trades' rates.
    const struct
    {
        // Step 1 is the creation, so 2 is the first material and 13 the twelfth (1 + 12). Step 14
        // is the first family, and 18 (1 + 12 + 4 + 1) the first trade. The message number tells
        // which part was being written.
        int stopAtStep;
        int stepText;
    } cases[] = {{2, 9169}, {13, 9169}, {14, 9170}, {18, 9171}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stopAtStep);
        QFile::remove(m_target + QStringLiteral("work.kzb"));
        int steps = 0;
        QString shown;
        // Empty texts only clear the display and are not items, so they are not counted. Both
        // callbacks refer to this pass's locals and are set anew for each case.
        m_report.step = [&](const QString &text) {
            if (!text.isEmpty())
                ++steps, shown = text;
        };
        // `showStep` shows the item before it asks this question, so the item is already counted
        // when the answer turns true, and `steps` ends exactly on `stopAtStep`.
        m_report.stopRequested = [&] { return steps >= c.stopAtStep; };
        const MaterialsResult result = convert();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, conversionStoppedMessage());
        EXPECT_EQ(steps, c.stopAtStep) << "the database's creation, then the items up to the stop";
        EXPECT_TRUE(shown.startsWith(msg(c.stepText))) << shown.toStdString();
        // The database file exists and opens, but the articles written before the stop were not
        // committed.
        EXPECT_TRUE(articles().empty());
    }
}

TEST_F(MaterialsTest, AHundredthTopFamilyGetsNoSupplyKind)
{
    // Codes A0 to J9, each with an empty second field and so all at the top. The hundredth, J9 (i
    // = 99), is still written as a family, but `kMostTopFamilies` keeps it out of the numbered
    // list, and the conversion succeeds all the same.
    QStringList families;
    for (int i = 0; i < 100; ++i)
        families << QStringLiteral("%1%2||famille %3|").arg(QChar(u'A' + i / 10)).arg(i % 10).arg(i);
    fixture::writeSeq(m_library + QStringLiteral("Mate_Fami.Seq"), families);
    const MaterialsResult result = convert();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.families, 100);
    EXPECT_EQ(result.topFamilyCodes.size(), 99);
    EXPECT_FALSE(result.topFamilyCodes.contains(QStringLiteral("J9")));
}

} // namespace
} // namespace kz::pricelib
