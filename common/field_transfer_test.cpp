#include "field_transfer.h"

#include "platform/db/database.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(FieldTransfer, FilesGoIntoMemoAndBinaryFieldsAndBackByteForByte)
{
    QTemporaryDir dir;
    db::Workspace workspace;
    db::Database database = workspace.createDatabase(dir.filePath(QStringLiteral("t.dev")));
    database.createTable({QStringLiteral("Stored"),
                          {db::memoField(QStringLiteral("Sheet")),
                           {QStringLiteral("Document"), db::FieldType::LongBinary}},
                          {}});

    const struct {
        const char *field;
        qsizetype size;
    } cases[] = {{"Sheet", 65537}, {"Sheet", 65536}, {"Document", 1048577}, {"Document", 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.field)).arg(c.size).toStdString());
        const QString field = QString::fromLatin1(c.field);
        const QByteArray bytes = randomBytes(c.size);
        const QString in = dir.filePath(QStringLiteral("in.bin"));
        const QString out = dir.filePath(QStringLiteral("out.bin"));
        writeFile(in, bytes);

        db::Recordset table = database.openTable(QStringLiteral("Stored"));
        table.addNew();
        ASSERT_EQ(LoadFileIntoField(table, field, in), QString());
        table.update();
        table.moveLast();
        ASSERT_EQ(SaveFieldToFile(table, field, out), QString());
        EXPECT_EQ(readFile(out), bytes);
    }
}

TEST(FieldTransfer, AnEmptyFieldLeavesAnOlderFileAndAMissingFileIsAnError)
{
    QTemporaryDir dir;
    db::Workspace workspace;
    db::Database database = workspace.createDatabase(dir.filePath(QStringLiteral("t.dev")));
    database.createTable({QStringLiteral("Stored"), {db::memoField(QStringLiteral("Sheet"))}, {}});
    db::Recordset table = database.openTable(QStringLiteral("Stored"));
    table.addNew();
    table.update();
    table.moveFirst();

    const QString older = dir.filePath(QStringLiteral("older.vts"));
    writeFile(older, "old");
    EXPECT_EQ(SaveFieldToFile(table, QStringLiteral("Sheet"), older), QString());
    EXPECT_EQ(readFile(older), QByteArray("old"));

    table.edit();
    EXPECT_NE(LoadFileIntoField(table, QStringLiteral("Sheet"), dir.filePath(QStringLiteral("none"))), QString());
    table.cancelUpdate();
}
