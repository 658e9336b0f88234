#pragma once
// The amount in letters of quotations, bills and reports: "Deux cents euros et
// cinquante centimes." One routine writes it for every program, in French
// (standard, Belgian and Swiss ways of counting), German, Italian or English,
// with the caller's currency and cent words. It keeps no state and reads no
// file: the same arguments always give the same text.

#include <QString>

namespace kz {

// Bits of GenreWord: which of the two words takes the feminine ("une livre").
enum AmountGender {
    CurrencyIsFeminine = 1,
    CentIsFeminine = 2,
};

// Writes `ValueGiven` in words in the language `LanguageOfLetters`
// ("Français (Standard)" or "Français", "Français (Belgique)", "Français
// (Suisse)", "Deutsch", "Italiano"; blank means standard French, any other
// name English), followed by the currency word and, when there are cents, the
// cents in words and the cent word, singular or plural as the amount needs.
// The result starts with a capital and ends with ".".
//
// With all four words empty it writes the bare number ("douze virgule cinq"),
// entirely lower case and without the period. An amount of 10^15 or more gives
// "Number to long." (number alone: "number to long").
QString AmountInWords(double ValueGiven, const QString &LanguageOfLetters,
                      const QString &MultipleCur, int GenreWord, const QString &SingleCur,
                      const QString &SingleCent, const QString &MultipleCent);

} // namespace kz
