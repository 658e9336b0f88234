#pragma once
// Test support of the record grid (used by the *_test.cpp files only): the
// column definitions of a small register laid out by the management
// program, and the layout itself (its extended columns and ColNames).
#include "record_grid.h"

#include "platform/db/database.h"

namespace kz {

// Variable 1 typed (a surface), 2 computed from it, 3 without a place, 5 fed
// by the estimate's "TauxTVA", 51 typed from a value list, 53 without
// caption, 54 typed but hidden, 55 computed from the title, 56 fed by the
// estimate's "Chantier"; the title is column J of the grid.
inline ColumnDefinitions sampleDefinitions()
{
    ColumnDefinitions d;
    auto variable = [&d](int n, const char *caption, int position, const char *series = "", const char *feed = "",
                         const char *future = "") {
        ColumnDefinition &c = d[size_t(n + 14)];
        c.fieldName = QStringLiteral("V%1").arg(n);
        c.headName = QString::fromUtf8(caption);
        c.colPosition = position;
        c.varSeries = QString::fromUtf8(series);
        c.varName = QString::fromUtf8(feed);
        c.varFutureText = QString::fromUtf8(future);
        c.futureFirst = c.varFutureText.left(1) != QLatin1String("N");
        c.futureSecond = c.varFutureText.mid(1, 1) != QLatin1String("N");
    };
    variable(1, "Surface", 2);
    variable(2, "Double", 3, "=B2*2");
    variable(3, "Sans place", 0);
    variable(5, "TVA", 5, "", "TauxTVA");
    variable(51, "Couverture", 4, "Tuile;Ardoise;Zinc;");
    variable(53, "", 6);
    variable(54, "Caché", 7, "", "", "YN");
    variable(55, "Titre", 8, "=J2");
    variable(56, "Lieu", 11, "", "Chantier");
    d[5].fieldName = QStringLiteral("QUO-Title");
    d[5].colPosition = 10;
    return d;
}

// Lays a register out as the management program does: the 91 extended
// columns behind the 17 standard fields of Quotation, and ColNames.
inline void layOutRegister(db::Database &reg, const ColumnDefinitions &definitions)
{
    const QString quotation = QStringLiteral("Quotation");
    for (int n = 1; n <= 50; ++n)
        reg.appendField(quotation, db::numberField(QStringLiteral("FN%1").arg(n, 2, 10, QLatin1Char('0')), db::FieldType::Double, 0));
    for (int n = 1; n <= 25; ++n)
        reg.appendField(quotation, db::textField(QStringLiteral("TX10%1").arg(n, 2, 10, QLatin1Char('0')), 10));
    for (int n = 1; n <= 10; ++n)
        reg.appendField(quotation, db::textField(QStringLiteral("TX50%1").arg(n, 2, 10, QLatin1Char('0')), 50));
    for (int n = 1; n <= 5; ++n)
        reg.appendField(quotation, db::textField(QStringLiteral("TX255%1").arg(n, 2, 10, QLatin1Char('0')), 255));
    reg.appendField(quotation, db::textField(QStringLiteral("FilePath"), 255));
    reg.createTable({QStringLiteral("ColNames"),
                     {db::textField(QStringLiteral("FieldName"), 20), db::textField(QStringLiteral("VarName"), 30),
                      db::textField(QStringLiteral("HeadName"), 40), db::textField(QStringLiteral("VarFormat"), 40),
                      db::textField(QStringLiteral("VarSeries"), 255), db::numberField(QStringLiteral("ColPosition"), db::FieldType::Integer, 0),
                      db::numberField(QStringLiteral("ColWordWrap"), db::FieldType::Boolean, 0),
                      db::numberField(QStringLiteral("ColWidth"), db::FieldType::Long, 0),
                      db::numberField(QStringLiteral("ColAlignment"), db::FieldType::Integer, 0),
                      db::numberField(QStringLiteral("ColTotal"), db::FieldType::Integer, 0),
                      db::numberField(QStringLiteral("ColFuture"), db::FieldType::Long, 0), db::textField(QStringLiteral("VarFuture"), 255)},
                     {}});
    for (int row = 1; row <= 105; ++row) {
        const ColumnDefinition &c = definitions[size_t(row <= 91 ? row + 14 : row - 91)];
        reg.execute(QStringLiteral("INSERT INTO ColNames (FieldName, VarName, HeadName, VarFormat, VarSeries, ColPosition, VarFuture) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {c.fieldName, c.varName, c.headName, c.varFormat, c.varSeries, c.colPosition, c.varFutureText});
    }
}

} // namespace kz
