#pragma once
// The environment workbook of a new estimate, "ZivuZazu.VTS": 37 sheets laid
// out as the program reads them (sheet and cell numbers below), written at
// build time by the templates' maker and read when an estimate has no
// environment of its own, or one that cannot be read.
//
// The fixed layout, by sheet:
//  1 build-up: a short French decomposition of the selling price, read from
//    the other sheets (free to the user).
//  2 totals: C7 the selling total (H7 × C10: a new estimate sells at cost),
//    H7 the cost total (labour C108 of sheet 3 + supplies C106 of sheet 4),
//    C10 the global coefficient 1 (open to the user), H10 its margin rate.
//  3 hours: row 4 kind 0, rows 5..103 kinds 1..99 (A the number, B the
//    description, C labour, D hours, E units, F the unit, I..K the
//    coefficients and the selling amount, M, N the stored coefficients, R, S
//    selling amounts and rates, T the rate, U its currency, V the hours in
//    one unit, W the rate per hour in the basis currency); row 104 the
//    totals, C106, C108, C110 the results, L109, L111 the distribution's
//    control and multiplier, N115 the mode marker.
//  4 supply kinds: the same one column to the left (G..I coefficients and
//    selling amount, K, L stored, Q the list price); C106, C108 the results.
//  5, 6, 7 tables by supplier, family and user field: rows 4..253 the
//    entries, 254 the lines without one, 255 the totals.
//  8 currencies: row 4 the basis currency, rows 5..103 currencies 1..99.
//  9 totals of the minute's user columns, rows 4..63.
//  10..19 free sheets (unprotected); 20..37 list sheets.
// The coefficient formulas are those of the selling-price mode 0 (one
// global coefficient).

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

inline const QString kEnvironmentTemplateName = QStringLiteral("ZivuZazu.VTS");

// Fills `book` (cleared first) with the environment template; every label
// comes from the message table.
void makeEnvironmentTemplate(sheet::Workbook &book);

// Writes "ZivuZazu.VTS" into `folder` (ending with "/"); false on failure.
bool writeEnvironmentTemplate(const QString &folder);

} // namespace kz
