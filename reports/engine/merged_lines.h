#pragma once
// Merged lines and families in a task's detail block: the block's lines
// sorted, identical lines (same reference, text and unit selling price as
// shown, and family) merged into one with their quantities and amounts added,
// then, when asked, grouped by family: a header row naming each family and
// the parent families of a line's key, a total row closing each family.
// Captions come from the family tree of the price database each line came
// from, or from the family list kept in the report's profile.

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ReportHandOff;
struct DetailSettings;
class FamilyDatabases;

// The report's own family list (profile, settings sheet, columns 200 and
// 201 from row 1), read up to its first empty code.
struct OwnFamilyList
{
    QStringList codes, captions;
    static OwnFamilyList read(const sheet::Workbook &profile);
};

// The families one block has named (codes, with where each came from) and
// the length of the last parent code found, carried from line to line.
struct BlockFamilies
{
    QStringList codes, sources;
    int carriedLength = 0;
};

struct FamilyContext
{
    const DetailSettings &detail;
    const ReportHandOff &handOff;
    const OwnFamilyList &ownList;
    FamilyDatabases &databases;
    BlockFamilies block;
};

// Sorts the lines `first` to `last` of sheet 1 on the report's keys and
// marks the lines merged into the one above ("REMOVE THE LINE" in columns
// 1 to 3), that line taking their quantity and amounts, and the user
// columns `summedColumns` added up then divided by the merged quantity.
// True when any was.
bool MergeIdenticalLines(sheet::Workbook &book, int first, int last, const DetailSettings &detail,
                         const std::vector<int> &summedColumns = {});
// Deletes the marked lines between `first` + 1 and `last`; the new last line.
int RemoveMergedLines(sheet::Workbook &book, int first, int last);
// Groups the lines `first` to `last` by family (header, parent and total
// rows inserted); the new last line of the block.
int GroupByFamily(sheet::Workbook &book, int first, int last, FamilyContext &context);
// The caption of family `code` (empty when not found), the code listed in
// the block's families.
QString LookUpFamily(const QString &code, const QString &designation, FamilyContext &context);

// A family code without the leading zeros of its parts: 01.002.0030 gives
// 1.2.30, "010 020" gives "10 20"; a part made of zeros stays.
QString WithoutLeadingZeros(const QString &code);
// The codes of columns 1, and of the family total captions, of rows 3 to
// the last without leading zeros.
void CodesWithoutLeadingZeros(sheet::Workbook &book);

inline const QString kMergedLineMark = QStringLiteral("REMOVE THE LINE");
inline const QString kNoFamilyKey = QStringLiteral("ZZZZZZZZZZ");

} // namespace kz::report
