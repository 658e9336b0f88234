/*
 * Tests the reading and writing of the template list on real files in test folders, and the choice
 * in the dialog. The dialog is never run with exec(): the tests set the current row, call choose()
 * and look at answer().
 */
#include "template_chooser.h"

#include "tests/support/test_folders.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(TemplateChooser, TheListFileGivesPathsAndLabels)
{
    TestFolders folders;
    const QString file = folders.data() + QStringLiteral("DefaultEstimates.ini");
    // Four lines give three entries: the empty second line is skipped. The spaces around the first
    // label check that it is trimmed.
    TestFolders::writeLines(file, {QStringLiteral("/modeles/Maison.DVZ/;/ Maison individuelle "), QString(),
                                   QStringLiteral("/modeles/Garage.DVZ"), QStringLiteral("Nu.DVZ")});
    const QList<TemplateEntry> entries = readTemplateList(file);
    ASSERT_EQ(entries.size(), 3);
    const struct { const char *path, *label; } expected[] = {
        {"/modeles/Maison.DVZ", "Maison individuelle"},
        {"/modeles/Garage.DVZ", "Garage.DVZ"},
        {"Nu.DVZ", ""}, // no folder, no label
    };
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(entries[k].path, QString::fromLatin1(expected[k].path));
        EXPECT_EQ(entries[k].label, QString::fromLatin1(expected[k].label));
    }
    EXPECT_TRUE(readTemplateList(folders.data() + QStringLiteral("none.ini")).isEmpty());
}

TEST(TemplateChooser, ATemplateIsChosenByItsLabel)
{
    // The constructor makes the first row current, but this alone gives no answer.
    TemplateChooser chooser({{QStringLiteral("/m/A.DVZ"), QStringLiteral("A")}, {QStringLiteral("B.DVZ"), QString()}});
    EXPECT_FALSE(chooser.answer()) << "nothing chosen yet: a cancel";
    chooser.list().setCurrentItem(chooser.list().topLevelItem(1));
    chooser.choose();
    EXPECT_FALSE(chooser.answer()) << "a template without a label cannot be chosen";
    chooser.list().setCurrentItem(chooser.list().topLevelItem(0));
    // A refused choice leaves the dialog usable: the next valid one sets the answer.
    chooser.choose();
    EXPECT_EQ(chooser.answer(), QStringLiteral("/m/A.DVZ"));
}

TEST(TemplateChooser, TheListIsWrittenBackAsItIsRead)
{
    TestFolders folders;
    const QString file = folders.data() + QStringLiteral("DefaultEstimates.ini");
    // Each row holds an entry as written and as it should be read back, which differ when the
    // label or the path is blank.
    const struct {
        const char *path, *label;
        const char *readPath, *readLabel; // empty read path: not written
    } cases[] = {
        {"/Modeles/MAISON.dvz", "Maison individuelle", "/Modeles/MAISON.dvz", "Maison individuelle"},
        {"/Modeles/Toiture.DVZ", "  ", "/Modeles/Toiture.DVZ", "Toiture.DVZ"}, // blank label: path alone
        {"  ", "Sans chemin", "", ""},
        {"/home/Jean Dupont/devis/grange.dvz", "Grange", "/home/Jean Dupont/devis/grange.dvz", "Grange"},
    };
    QList<TemplateEntry> written;
    QList<TemplateEntry> expected;
    for (const auto &c : cases) {
        written.append({QString::fromUtf8(c.path), QString::fromUtf8(c.label)});
        // An entry without a path is expected to vanish, so four written entries give three read
        // ones.
        if (*c.readPath)
            expected.append({QString::fromUtf8(c.readPath), QString::fromUtf8(c.readLabel)});
    }
    ASSERT_TRUE(writeTemplateList(file, written));
    const QList<TemplateEntry> read = readTemplateList(file);
    ASSERT_EQ(read.size(), expected.size());
    for (int k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k].path, expected[k].path) << "paths keep their case";
        EXPECT_EQ(read[k].label, expected[k].label);
    }
    // Writing what was read must lose nothing more. The blank label has by now become
    // "Toiture.DVZ", so that line is written with a separator this time.
    ASSERT_TRUE(writeTemplateList(file, read));
    EXPECT_EQ(TestFolders::readLines(file).size(), 3);

    // An empty list is a valid write of no bytes and must succeed, not count as a failure.
    ASSERT_TRUE(writeTemplateList(file, {}));
    EXPECT_TRUE(readTemplateList(file).isEmpty()) << "removing the only template leaves an empty list";
}

} // namespace
} // namespace kz
