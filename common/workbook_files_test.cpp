#include "workbook_files.h"

#include "platform/sheet/workbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

TEST(WorkbookFiles, AWrittenWorkbookIsCheckedByReadingItBack)
{
    QTemporaryDir dir;
    setWorkbookReadBack(true);
    sheet::Workbook quotation;
    quotation.setNumber(1, 2, 3, 12.5);
    const WorkbookControl control{quotation, QStringLiteral("F1Book1"), 0};
    const QString path = dir.filePath(QStringLiteral("SpredRep.VTS"));
    QFile::copy(QStringLiteral("/etc/hostname"), path); // an old file in the way is replaced

    EXPECT_FALSE(SaveWorkbookFile(control, path, 12));
    sheet::Workbook back;
    ASSERT_EQ(back.read(path), sheet::SheetError::None);
    EXPECT_EQ(back.number(1, 2, 3), 12.5);
    EXPECT_EQ(bufferWorkbook(1).lastRow(1), 0) << "the buffer is left cleared";

    EXPECT_FALSE(WorkbookFileReadable(control, dir.filePath(QStringLiteral("none.VTS"))));
    const WorkbookControl environment{quotation, QStringLiteral("F1Book1"), 1};
    EXPECT_TRUE(WorkbookFileReadable(environment, dir.filePath(QStringLiteral("none.VTS"))))
        << "environment workbooks are not checked";
    EXPECT_TRUE(SaveWorkbookFile(control, dir.filePath(QStringLiteral("no/folder/x.VTS")), 12));
    setWorkbookReadBack(false);
}

TEST(WorkbookFiles, AFailedWriteLeavesTheOldFileAsItWas)
{
    QTemporaryDir dir;
    sheet::Workbook bill;
    bill.setText(1, 1, 1, QStringLiteral("Bordereau"));
    const WorkbookControl control{bill, QStringLiteral("SS"), 0};
    const QString path = dir.filePath(QStringLiteral("Bordereau.xlsx"));
    ASSERT_FALSE(SaveWorkbookFile(control, path, 11));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray before = written.readAll();
    written.close();

    bill.setText(1, 1, 1, QStringLiteral("changé"));
    EXPECT_TRUE(SaveWorkbookFile(control, path, 99)) << "a type no writer knows fails";
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), before);
    // A folder in the way of the file is no file to replace.
    EXPECT_TRUE(SaveWorkbookFile(control, dir.path(), 11));
}
