#pragma once
// The replacement of the articles behind minute lines through the prefixes
// of references (the bar's "Remplacer par la référence", view M). Each
// selected line's key text ("ABC123": prefix ABC, reference 123; "ABC 456":
// prefix ABC, description 456) names a price database by its prefix; the
// line is written again from that database's article (the update of lines
// with a given database and key). A key holding "?" or "*" opens the
// database's browser filtered on it and leaves the choice to the user; a
// group database hands the search to the group browser, which inserts the
// group it finds in place of the line.

#include <QString>
#include <functional>

namespace kz {

class EstimateContext;
class MinuteEditGrid;

// What the replacement needs of the browsers of the price databases, which
// are windows of their own composed above the estimate window; start-up
// installs it.
struct ReferenceBrowsers
{
    // The article browser open on `path` (compared without case on its
    // start), or a new one on `designation`, filtered on the pattern of
    // RetrievalMode and brought to the front, keeping the focus.
    std::function<void(const QString &designation, const QString &path)> filterArticles;
    // The group browser of `designation` (file `path`): `label` or
    // `reference` (the other empty) is a pattern that filters its list when
    // `pattern`, else the group it finds and inserts in place of the
    // minute's selected line.
    std::function<void(const QString &designation, const QString &path, const QString &label,
                       const QString &reference, bool pattern)>
        findGroup;
    // The article browser open on any edition of `path` (or a new one on
    // `designation`) positioned on the article of `key`.
    std::function<void(const QString &designation, const QString &path, const QString &key, bool byReference)>
        showArticle;
    // The group browser of `designation` (file `path`), open or opened,
    // brought to the front on the group of that name and reference; nothing
    // is inserted. With `retrieve` the browser takes back the group sheet
    // left in the temporary folder (kRetrievedGroupSheetFile); a browser in
    // edit mode refuses it and is not asked for the group.
    std::function<void(const QString &designation, const QString &path, const QString &label,
                       const QString &reference, bool retrieve)>
        showGroup;
};
void installReferenceBrowsers(ReferenceBrowsers browsers);

// ReplaceMyReference over the selected rows of the open minute (or the cursor's row).
void ReplaceMyReference(EstimateContext &estimate, MinuteEditGrid &grid);

// PositionOnDatabaseFromUpdate: the article browser of the database file
// `TheFullFileName` of folder `ThePathNum` on `TheReferenceToGet`, a
// reference when `byReference`, else a description; a missing file is told.
void PositionOnDatabaseFromUpdate(int ThePathNum, const QString &TheFullFileName, const QString &TheReferenceToGet,
                                  bool byReference);

// "ID_ReplaceByReference": ReplaceMyReference on the active estimate window
// when prefixes exist ("DatePrefix.ini" in the data folder, or entries in
// the table), else AskToDefinePrefixes.
void ReplaceReferencesWithPrefixes();
// Whether to define the prefixes now (Yes shows the prefix dialog).
void AskToDefinePrefixes();
// "ID_FindCurrentArticle" (FindTheCurrentArticle): the price database of
// the minute line at the cursor shown in its browser, on the line's article
// or group.
void FindTheCurrentArticle(EstimateContext &estimate, MinuteEditGrid &grid);
// The same from the nomenclature (view N): the line the current row stands
// for, the head of the identical lines of a merged row; refused while only
// totals are shown.
void FindTheCurrentArticleOfNomenclature(EstimateContext &estimate, MinuteEditGrid &grid);
// Registers "ID_ReplaceByReference" (view M) and "ID_FindCurrentArticle" (views M and N).
void registerReferenceReplacementCommand();

} // namespace kz
