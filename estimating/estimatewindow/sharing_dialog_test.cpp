/*
 * Checks how owners' names are read from task texts and from the tree sheet, and how the copies
 * sent to them are named. No dialog is opened: the functions are called on plain strings and on
 * workbooks filled in memory.
 */
#include "sharing_dialog.h"

#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

using namespace kz;

TEST(SharedTasks, AnOwnerIsTheTextBeforeItsShareMarkTrimmedInUpperCase)
{
    const struct
    {
        const char *stored, *owner;
    } cases[] = {
        {"Paul", "PAUL"},
        {"  paul ", "PAUL"},
        {"Paul[\\01", "PAUL"},
        {" Marc [\\ABC", "MARC"},
        {"[\\01", ""},
        {"", ""},
        {"Jean-Luc Dupont", "JEAN-LUC DUPONT"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ownerOfTask(QString::fromUtf8(c.stored)), QString::fromUtf8(c.owner)) << c.stored;
}

TEST(SharedTasks, TheOwnersOfTheTreeSheetAreListedOnceSortedAtMost101)
{
    sheet::Workbook book;
    // The seven cells hold three different names once trimmed and put in upper case; the empty
    // cell and the blank one give none.
    const char *typed[] = {" paul ", "Marc", "", "PAUL", "  ", "marc", "Albert"};
    int row = kFirstTaskRow;
    for (const char *owner : typed)
        book.setText(kTreeSheet, row++, TreeColumn::Owner, QString::fromUtf8(owner));
    EXPECT_EQ(ShareOwners(book), (QStringList{"ALBERT", "MARC", "PAUL"}));
    // A heading row above the tasks is no owner.
    book.setText(kTreeSheet, 2, TreeColumn::Owner, QStringLiteral("Propriétaire"));
    EXPECT_FALSE(ShareOwners(book).contains(QStringLiteral("PROPRIÉTAIRE")));

    sheet::Workbook many;
    // The names run from O000 to O149 in row order, so the list stops at O100, the 101st.
    for (int i = 0; i < 150; ++i)
        many.setText(kTreeSheet, kFirstTaskRow + i, TreeColumn::Owner, QStringLiteral("O%1").arg(i, 3, 10, QLatin1Char('0')));
    const QStringList owners = ShareOwners(many);
    ASSERT_EQ(owners.size(), 101);
    EXPECT_EQ(owners.last(), QStringLiteral("O100"));
}

TEST(SharedTasks, AnOwnersCopyIsNamedAfterTheEstimateAndTheOwner)
{
    const struct
    {
        // `named` is the spelling used to look a copy up, `written` the one given to a new file:
        // proper case lowers PAUL to paul and raises villa dupont to Villa Dupont, but leaves the
        // folder MES DEVIS alone.
        const char *estimate, *owner, *named, *written;
    } cases[] = {
        {"/data/Devis/Villa.DVZ", "paul", "/data/Devis/Villa {PAUL}.dvz", "/data/Devis/Villa {paul}.dvz"},
        {"/data/Devis/villa dupont.dvz", " Marc ", "/data/Devis/villa dupont {MARC}.dvz",
         "/data/Devis/Villa Dupont {marc}.dvz"},
        {"/data/MES DEVIS/Essai.DEV", "Paul", "/data/MES DEVIS/Essai {PAUL}.dvz", "/data/MES DEVIS/Essai {paul}.dvz"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OwnerCopyPath(QString::fromUtf8(c.estimate), QString::fromUtf8(c.owner)), QString::fromUtf8(c.named));
        EXPECT_EQ(NewOwnerCopyPath(QString::fromUtf8(c.estimate), QString::fromUtf8(c.owner)),
                  QString::fromUtf8(c.written));
    }
}
