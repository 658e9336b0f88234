#pragma once
// The update of minute lines from their price databases. Each line of an
// estimate that came from an article database keeps the designation of that
// database ("NN - file name") and the article's five keys; the update walks a
// range of lines of one task, finds each line's database (the newest edition
// of a dated database of the Internet and Intranet folders), finds the
// article with the same keys in it and writes the line again from the
// article, as the 21 update options ask.
//
// Two ways to run it: interactive, over the lines the user selected, where
// every problem is a Yes/No question (No ends the run); batch, over whole
// tasks for the recalculation's update, where problems go into a log and the
// run goes on. It recalculates nothing: the caller recalculates the task.
//
// The lines are written with bound UPDATE statements on the window's
// estimate database, inside the window's open transaction.

#include "common/databases/rights_and_discounts.h"
#include "common/pricedb/article_pricing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kz {

class EstimateContext;
namespace db {
class Recordset;
}

// The options, in the order of the 21 lines of "Update.TMP": 1 to 5 the
// keys that take part in the match (description, reference, family,
// supplier, user field), 6 to 10 the same fields rewritten from the article,
// 11 price and currency, 12 discount, 13 supply kind, 14 hours kind, 15 time,
// 16 unit, 17 forced selling price, 18 calculation sheet, 19 extended
// columns and coefficients, 20 Word text, 21 comment.
struct LineUpdateOptions
{
    std::array<bool, 21> on{};
    bool operator[](int option) const { return on[size_t(option - 1)]; }
    bool &operator[](int option) { return on[size_t(option - 1)]; }
    // From 21 "Y"/"N" texts (anything but "Y" is off, except for the keys 1
    // to 5, which take part unless "N").
    static LineUpdateOptions fromTexts(const QStringList &texts);
    QStringList texts() const;
};

// What the update needs of the estimate it works on.
struct LineUpdateEstimate
{
    std::array<QString, 100> CurrencyCode;   // 1..99, the estimate's currencies
    std::array<QString, 60> UserColumnNames; // captions of the user columns (fields 36 to 95)
    QString UserFieldCaption;                // caption of the UserDefinedField column
    bool GroupChangeIsLocked = false;
    bool ThereAreRowInColsShown = false;     // kinds shown as columns: head lines are left alone
    bool ImportWithNoPriceOff = false;       // discounts folded into the prices
    DiscountContext discountContext;         // the estimate's discount context
};

// A database chosen by the user for the lines that name none.
struct ChosenDatabase
{
    int folder = 1;
    QString fileName;
};

// A line as the record panel shows it while the update runs.
struct LineShown
{
    int line = 0;
    QString description, reference, family, supplier, userField;
    QString databaseName, databaseFolder;
    int folderNumber = 1;
};

struct LineUpdateRun
{
    // In
    int FirstLine = 0, LastLine = 0;
    QString TaskCode;
    bool interactive = true;            // false: batch, problems logged
    LineUpdateOptions options;
    QStringList DatabaseList;           // batch: the designations whose lines may be updated
    QString LogHeading;                 // batch: written once above the first entry
    bool ToolMode = false;
    bool MarkMissingPrices = false;
    // Interactive: asked when a line of the range names no database; the
    // database chooser's answer, nothing when the user chose none.
    std::function<std::optional<ChosenDatabase>()> chooseDatabase;
    // Read before each line: true stops the run (the recalculation's cancel).
    std::function<bool()> cancelled;
    // Batch: told every sixth line (line, last line).
    std::function<void(int, int)> progress;
    // Interactive: told of each line of a database before it is looked up.
    std::function<void(const LineShown &)> showing;
    // The replacement of the article behind lines: every line's article is
    // taken from GivenDatabase ("NN - file name") by GivenKey, a description
    // when the key begins with a blank, else a reference. Both are ignored
    // when the key is blank.
    QString GivenDatabase;
    QString GivenKey;
    // With one line: an article that is not there is told by no message; the
    // run answers where the browser should show the database (browseAt).
    bool BrowseOnMiss = false;

    // Out
    bool Touched = false;
    // With a given database: the last line found no database file or no
    // article (not when BrowseOnMiss took over).
    bool GivenArticleMissing = false;
    // BrowseOnMiss took over: the database the browser is to open at the key.
    struct BrowseRequest
    {
        int folder = 1;
        QString path;     // the database file searched
        QString key;      // GivenKey as passed
        bool byReference = true;
    };
    std::optional<BrowseRequest> browseAt;
    QStringList log;                    // batch: the entries, one a line
    int UpdatedLineCount = 0;           // lines whose writing began
};

// The pricing of a transfer into `estimate` (none: no estimate window): the
// price sheet computed by the evaluator installed where the program is
// composed, the estimate's discount context.
TransferPricing transferPricingFor(const EstimateContext *estimate);
DiscountContext discountContextOf(const EstimateContext *estimate);

// Stores a text (`sheet` false) or a calculation sheet as the attachment of
// line `line` of `task`; `feeds`: the sheet's values feed the line. Answers
// an empty text, or why it failed. Installed where the estimate windows are
// composed (the line attachments live above this folder).
using LineAttachmentStore = std::function<QString(EstimateContext &estimate, const QString &task, int line, bool sheet,
                                                  const QByteArray &bytes, bool feeds)>;
void installLineAttachmentStore(LineAttachmentStore store);

// UpdateLinesFromDatabases over lines FirstLine to LastLine of TaskCode.
void UpdateLinesFromDatabases(EstimateContext &estimate, const LineUpdateEstimate &context, LineUpdateRun &run);

// The same over several tasks in turn (the update of a whole estimate): a
// database opened for one task stays open for the next ones, until the
// session ends.
class LineUpdateSession
{
public:
    LineUpdateSession(EstimateContext &estimate, const LineUpdateEstimate &context);
    ~LineUpdateSession();
    LineUpdateSession(const LineUpdateSession &) = delete;
    LineUpdateSession &operator=(const LineUpdateSession &) = delete;
    void update(LineUpdateRun &run);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kz
