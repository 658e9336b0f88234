#include "toolbox/helper/article_fields.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>

namespace kz::toolbox {

namespace {

using Form = ArticleField::Form;

constexpr ArticleField kFields[] = {
    {2077, kTransferDescription, Form::Trimmed}, {5720, kTransferReference, Form::Trimmed},
    {2768, kTransferFamily, Form::Trimmed},      {1456, kTransferUserField, Form::Trimmed},
    {2950, kTransferSupplier, Form::Trimmed},    {6605, kTransferUnit, Form::Trimmed},
    {1587, kTransferCurrency, Form::Trimmed},    {6452, kTransferSupplyKind, Form::AsRead},
    {6268, kTransferTime, Form::Decimals4},      {6456, kTransferTimeKind, Form::Trimmed},
    {5483, kTransferPrice, Form::Decimals2},     {5756, kTransferDiscount, Form::Decimals2},
    {5558, kTransferQuantity, Form::Decimals4},  {5473, kTransferForcedPrice, Form::Decimals2},
};

constexpr int kDefaultFields[] = {2077, 5483, 5756, 5558};

// A number of the buffer with a fixed number of decimals and the local separator.
QString fixedNumber(const QString &text, int decimals)
{
    QString number = QString::number(TextToDouble(text.trimmed()), 'f', decimals);
    if (number == QLatin1String("-0.00") || number == QLatin1String("-0.0000"))
        number.remove(0, 1);
    return number.replace(QLatin1Char('.'), DecimalSeparator.isEmpty() ? QStringLiteral(".") : DecimalSeparator.left(1));
}

QString valueOf(const TransferRecord &record, const ArticleField &field)
{
    QString text = record[size_t(field.line)];
    text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('"'), QLatin1Char('\''));
    switch (field.form) {
    case Form::Trimmed: return text.trimmed();
    case Form::AsRead: return text;
    case Form::Decimals2: return fixedNumber(text, 2);
    case Form::Decimals4: return fixedNumber(text, 4);
    }
    return text;
}

} // namespace

std::span<const ArticleField> articleFields()
{
    return kFields;
}

const ArticleField *articleFieldNamed(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (const ArticleField &field : kFields)
        if (msg(field.message) == name)
            return &field;
    return nullptr;
}

QString fieldListPath()
{
    return DataPath + QStringLiteral("KZFLDLST1.CFG");
}

QStringList defaultFieldList()
{
    QStringList fields;
    for (const int message : kDefaultFields)
        fields << msg(message);
    return fields;
}

QStringList readFieldList()
{
    QFile file(fieldListPath());
    if (!file.open(QIODevice::ReadOnly))
        return defaultFieldList();
    QStringList fields = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast(); // the end of the last line
    for (QString &field : fields)
        if (field.endsWith(QLatin1Char('\r')))
            field.chop(1);
    if (fields.isEmpty())
        return defaultFieldList();
    return fields.mid(0, kFieldListStored);
}

bool writeFieldList(const QStringList &fields, QString *error)
{
    QByteArray bytes;
    for (const QString &field : fields.mid(0, kFieldListStored))
        bytes += field.toUtf8() + "\r\n";
    if (!sys::writeFileWhole(fieldListPath(), bytes, sys::FolderFlush::No, error))
        return false;
    return true;
}

QString articleKindsLine(const QStringList &fieldList)
{
    QString line;
    for (const QString &name : fieldList.mid(0, kFieldListEntries))
        if (const ArticleField *field = articleFieldNamed(name)) {
            const bool number = field->form == Form::Decimals2 || field->form == Form::Decimals4;
            line += (number ? QStringLiteral("N") : QStringLiteral("T")) + QLatin1Char('\t');
        }
    return line + QStringLiteral("\r\n");
}

QString articleRow(const TransferRecord &record, const QStringList &fieldList)
{
    QString row;
    for (const QString &name : fieldList.mid(0, kFieldListEntries))
        if (const ArticleField *field = articleFieldNamed(name))
            row += valueOf(record, *field) + QLatin1Char('\t');
    return row + QStringLiteral("\r\n");
}

std::optional<QString> articleRowsOfBuffer(const QString &path, const QStringList &fieldList)
{
    QList<TransferRecord> records;
    if (!readTransferBuffer(path, records))
        return std::nullopt;
    QString rows;
    for (const TransferRecord &record : records)
        rows += articleRow(record, fieldList);
    return rows;
}

} // namespace kz::toolbox
