#pragma once
// The group choice file "XLGrp.TMP" (TEMP folder): the rows a user chose in a
// workbook of groups, one block per row ending with the line
// "---END GROUP---". Inside a block one line per imported column: the
// group's reference, its name, its quantity ("0.00" in the local format) or
// a variable of the group (a text or a number with five decimals). Each line
// starts with its keyword, which ends with "]"; a reader takes the trimmed
// text after the first "]" as the line's value.

#include "common/whole_row_selection.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace kz {

namespace sheet {
class Workbook;
}

inline constexpr int kGroupReferenceHeading = 703, kGroupNameHeading = 691, kGroupQuantityHeading = 700;
inline constexpr int kGroupReferenceKeyword = 702, kGroupNameKeyword = 690, kGroupQuantityKeyword = 699,
                     kGroupVariableKeyword = 640;
// The pick list of the group import, in order: reference, name, quantity,
// then the variables.
QStringList groupImportHeadings();

QString groupChoiceFileName(); // TEMP folder + "XLGrp.TMP"

// The keyword of a line kind (one of the four keyword messages): the
// message's text, in square brackets when it holds no "]".
QString groupChoiceKeyword(int message);

// The line that a cell of a column headed `heading` gives, none when the
// column is not imported or the cell gives nothing (a variable without a
// usable "=" or value).
std::optional<QString> groupChoiceLine(const QString &heading, const sheet::Workbook &book, int sheet, int row,
                                       int column);

// Writes the file `path` from scratch: for each row of `areas` (in order),
// one line per imported column from 1 to 256, then "---END GROUP---".
// False with `error` when it cannot be written.
bool writeGroupChoiceFile(const QString &path, const sheet::Workbook &book, int sheet,
                          const std::vector<WholeRowArea> &areas, QString &error);

// One block of the file: the last reference, name and quantity lines of the
// block ("0" when it has no quantity line).
struct GroupChoice
{
    QString reference, name, quantity = QStringLiteral("0");
    bool operator==(const GroupChoice &) const = default;
};
// The blocks of the file `path`; nothing when it cannot be opened.
std::optional<QList<GroupChoice>> readGroupChoiceFile(const QString &path);

} // namespace kz
