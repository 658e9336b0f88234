#pragma once
// Test support: a table definition written as one short line per field, so a
// schema test reads like the table of fields it checks.
//   "Name:T16"  Text of 16      "Name:D=0"  Double, default 0
//   "Name:M"    Memo            "Name:T16!" Text refusing ""
// Types: T Text, M Memo, B Boolean, Y Byte, I Integer, L Long, S Single,
// D Double, C Currency, A Date, X LongBinary.

#include "platform/db/database.h"

#include <QStringList>

namespace kz::testing {

inline QString fieldLine(const db::FieldDef &field)
{
    static const QHash<int, QChar> kLetters = {
        {int(db::FieldType::Text), u'T'},   {int(db::FieldType::Memo), u'M'},    {int(db::FieldType::Boolean), u'B'},
        {int(db::FieldType::Byte), u'Y'},   {int(db::FieldType::Integer), u'I'}, {int(db::FieldType::Long), u'L'},
        {int(db::FieldType::Single), u'S'}, {int(db::FieldType::Double), u'D'},  {int(db::FieldType::Currency), u'C'},
        {int(db::FieldType::Date), u'A'},   {int(db::FieldType::LongBinary), u'X'}};
    QString line = field.name + QLatin1Char(':') + kLetters.value(int(field.type));
    if (field.type == db::FieldType::Text)
        line += QString::number(field.size);
    if (!field.defaultValue.isNull())
        line += QLatin1Char('=') + field.defaultValue.toString();
    if (!field.allowZeroLength)
        line += QLatin1Char('!');
    if (field.required)
        line += QLatin1String(" required");
    return line;
}

inline QStringList fieldLines(const db::TableDef &table)
{
    QStringList lines;
    for (const db::FieldDef &field : table.fields)
        lines << fieldLine(field);
    return lines;
}

// "Name(F1,F2) primary unique"
inline QStringList indexLines(const db::TableDef &table)
{
    QStringList lines;
    for (const db::IndexDef &index : table.indexes)
        lines << index.name + QLatin1Char('(') + index.fields.join(QLatin1Char(',')) + QLatin1Char(')')
                     + (index.primary ? QLatin1String(" primary") : QLatin1String(""))
                     + (index.unique ? QLatin1String(" unique") : QLatin1String(""));
    return lines;
}

// "Prefix00:S=0" ... for a numbered series of fields.
inline QStringList series(const QString &prefix, int first, int last, int width, const QString &rest)
{
    QStringList lines;
    for (int n = first; n <= last; ++n)
        lines << prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')) + rest;
    return lines;
}

} // namespace kz::testing
