#pragma once
// What an article browser does with its database, without its window: the
// database and its kind, the recordset on table Articles sorted on one of
// its five indexes or filtered by a pattern, the page of at most 50 articles
// the grid shows, the moves that rebuild that page (paging, the scroll bar's
// percentage, the quick search), the selection with its quantities, and the
// writes an edit-mode user makes (cell rules, the test write, the write-back
// of a row, new and deleted articles).
//
// The page is rebuilt, never scrolled: every move that leaves it reads a new
// page from a new first article. A page never reads more than 50 articles;
// the rest of the table is reached by Seek on the active index, a search of
// the filtered set, or the percent position.

#include "article_pricing.h"
#include "article_selection.h"
#include "transfer_buffer.h"
#include "browser_requests.h"

#include "common/databases/rights_and_discounts.h"
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kz {

inline constexpr int kArticlePageRows = 50;
// The grid's columns: 1 the selection's quantity, 2 to 6 the five keys,
// 7 to 16 the fields of edit mode.
inline constexpr int kArticleGridColumns = 16;
// An extended database adds, in edit mode, its two coefficients (25, 26),
// its comment (27) and its sixty numeric fields (28 to 87).
inline constexpr int kExtendedGridColumns = 87;
inline constexpr int kFirstExtendedColumn = 28;

// One row of the page: the cells of grid columns 1 to 16 (index = column;
// index 0 unused), the article's bookmark, and the stored values of the
// fields the cells show, as they were read (index = field ordinal; Null for
// a field not shown). A write-back compares them with the record as it now
// stands.
struct ArticlePageRow
{
    QString bookmark;
    QStringList cells;
    QList<db::Value> read;
    // What the information panel shows of the article beside its cells: the
    // price date, the date of the last change, the last user (Null when the
    // table has no such field).
    db::Value priceDate;
    db::Value changeDate;
    db::Value lastUser;
    // Read right after the page's row above it, no record passed over
    // between them.
    bool followsRowAbove = false;
    ArticleKeyArray keys() const;
};

// Index number (0 to 4) -> its name, the field it sorts on and the order of
// the fields of its key.
QString articleIndexName(int index);
// The key fields (0 to 4, field order) of index `index` in the order of its key.
const int *articleIndexKeyOrder(int index);
QString articleKeyFieldName(int field);
// The sort column of index n is column n + 2; its heading and the caption of
// the sort button are these messages.
int sortHeadingMessage(int column, bool sorted);
int sortButtonMessage(int index);
int noMatchMessage(int index);

// The range of a field that every text matching a pattern lies in: at or
// after `lower` (the pattern's start up to its first wildcard) and, when not
// empty, before `upper`. Both empty for a pattern that starts with a wildcard.
struct PatternRange
{
    QString lower, upper;
};
PatternRange patternRange(const QString &pattern);

// A number as the grid shows it: `decimals` decimals after the decimal
// separator, a tie rounded away from zero, -0 as 0.
QString browserNumberText(double value, int decimals);

// A field as the transfer buffer holds it (a number as a number, anything
// else as text), and a date as its serial number (0 when none).
QString transferValue(const db::Value &value);
QString transferDate(const db::Value &value);

// A transfer from a virtual database: each chosen row is taken afresh from
// the article database it copies (its newest edition for a downloaded
// list), priced there, and the row refreshed when it differs.
struct VirtualTransfer
{
    // The refresh mode chosen in the browser (0 to 7): bit 1 the row keeps
    // its own supply kind, time and kind of work, bit 2 its own forced
    // selling price, bit 4 its own description.
    int refreshMode = 0;
    // The user may write into the virtual database (rows are refreshed).
    bool writeRight = false;
    TransferPricing pricing;
    // Shown the row being worked on: its five keys, the source file and folder.
    std::function<void(const QStringList &keys, const QString &file, const QString &folder)> showing;
    // Out
    bool stopped = false;       // Cancel to a row question: nothing is transferred
    bool rowsRefreshed = false; // a row was refreshed wholly
};

// What edit mode lets a rights text change in a column, and the refusal.
struct CellRule
{
    bool allowed = true;
    QString text;  // the warning when refused
    QString title;
};
CellRule cellRuleFor(const QString &rights, bool virtualDatabase, int column);
// The columns edit mode shades as locked for that right.
bool columnShadedFor(const QString &rights, bool virtualDatabase, int column, bool extended = false);
// The name a numeric column of an extended database starts with ("Numeric
// Field 01" for column 28); isDefaultExtendedColumnName (article_pricing.h)
// tells whether a name still is such a name.
QString defaultExtendedColumnName(int column);

class ArticleBrowserCore
{
public:
    ArticleBrowserCore() = default;
    ~ArticleBrowserCore() { close(); }

    // --- The database -----------------------------------------------------------
    // Opens the database (shared, read-write; read-only when the file cannot
    // be written), recognises its kind and reads the user's rights on its
    // folder. Shows its message and answers false when it cannot.
    bool open(const QString &path, int folderNumber);
    // Releases the recordset and the database; errors ignored.
    void close();
    bool isOpen() const { return m_database.isOpen(); }
    // The path as given (the file system's spelling).
    QString path() const { return m_path; }
    int folderNumber() const { return m_folderNumber; }
    db::Database &database() { return m_database; }

    // The kind of the database (by its file name and the fields of Articles).
    bool isVirtual() const { return m_virtual; }
    bool hasForcedPrice() const { return m_forcedPrice; }
    bool isExtended() const { return m_extended; }
    bool isPriceLibrary() const { return m_priceLibrary; }
    bool isWebDatabase() const { return m_webDatabase; }
    bool isDatedDownload() const { return m_datedDownload; }
    bool currencyIsText() const { return m_currencyText; }
    bool fileNotWritable() const { return m_notWritable; }
    // "RO", "RW", "RWEP" (anything else acts as "RW").
    QString rights() const { return m_rights; }
    void setRights(const QString &rights) { m_rights = rights; }
    bool hasTreeTable() const { return m_treeTable; }
    // The last grid column of edit mode for this kind of database.
    int gridColumns() const { return m_extended ? kExtendedGridColumns : kArticleGridColumns; }

    // --- Extended databases -------------------------------------------------------
    // The names of the extended columns (grid columns 28 to 99; empty
    // otherwise), read from table XtendedFields when the database opens.
    QString extendedColumnName(int column) const;
    // The three options kept in the first record of XtendedFields: hide the
    // columns still named by default, show CoeffMT, show CoeffWF.
    enum class ExtendedOption { HideUnused = 0, ShowCoeffMT = 1, ShowCoeffWF = 2 };
    bool extendedOption(ExtendedOption option) const;
    // Sets an option and writes it into the database (errors ignored).
    void setExtendedOption(ExtendedOption option, bool on);
    // Renames an extended column (28 to 99): quotes become apostrophes,
    // ";" and ":" blanks, cut to 100 characters; an empty name changes
    // nothing. The name is written into XtendedFields. False when nothing
    // was changed.
    bool renameExtendedColumn(int column, const QString &name);
    // Whether grid column 25 to 87 shows in edit mode under the options.
    bool extendedColumnShown(int column) const;

    // --- Discount-code databases --------------------------------------------------
    // A downloaded database of folder 9 whose Header names a supplier code:
    // its discounts come from the discount database "remises.rem" of folder 9.
    bool discountCodeBase() const { return m_discountCode; }
    // Its family tree is the supplier's families of the discount database.
    bool supplierFamilyTree() const { return m_discountCode && m_supplierTree; }
    bool discountBaseOpen() const { return m_discountBaseOpen; }
    QString supplierCode() const { return m_codeFab; }
    // The discount of the current article (see ArticleDiscount).
    ArticleDiscount discountOfCurrent(const DiscountContext &estimate);
    // The supplier's families (code, label) of the discount database, in
    // code order.
    QList<QPair<QString, QString>> supplierFamilies();
    // ID_Code: a two-character answer becomes the supplier code (the two
    // characters upper-cased and "@"), written into the Header; false (the
    // caller beeps) for any other non-empty answer. An empty answer does
    // nothing and answers true.
    bool setSupplierCode(const QString &answer);

    // --- Sorting, filtering and the page ----------------------------------------
    int activeIndex() const { return m_activeIndex; }
    void setActiveIndex(int index) { m_activeIndex = std::clamp(index, 0, 4); }
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern, int field);
    int patternField() const { return m_patternField; }
    // 0 consultation, 1 edit, 2 compact.
    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode) { m_displayMode = mode; }

    // Builds the recordset for the index and the pattern and fills the page
    // at the article of `keys` (or the first article with `goFirst`).
    // Answers the page row of that article (1 when none matches). A pattern
    // that matches nothing is dropped after its warning.
    int sizeColumns(const ArticleKeyArray &keys, bool goFirst);
    // Fills the page from the recordset's current article (the pending
    // bookmark first, when one is left from a disconnection). Answers how
    // many articles it read, the empty ones it leaves out included; the
    // recordset is then on the page's last article, or past the end. The
    // bookmark of the article read at `markAt` (from 0) goes to `marked`.
    int fillPage(int markAt = -1, QString *marked = nullptr);
    const QList<ArticlePageRow> &page() const { return m_page; }
    int rowCount() const { return int(m_page.size()); }
    // The first row showing these five keys; 0 when none.
    int rowOf(const ArticleKeyArray &keys) const;
    // Puts the recordset on the article of page row `row` (1-based); false
    // when the row shows none or the article is gone, or when the server
    // does not answer (connectionLost() then tells so).
    bool positionOnRow(int row);
    // Whether page row `row` shows an article of a table as the page read
    // it, nothing having been written through this connection since: the
    // article is there, and what the page holds of it is what it holds.
    bool rowAsRead(int row) const;
    // The window's current row changed to `row`: true when it shows an
    // article. A row as the page read it is taken so; the recordset is put
    // on its article when something needs the recordset's place (the next
    // positionOnRow, a disconnection, the scroll bar's key), unless it was
    // moved meanwhile. Any other row is positioned on at once.
    bool followRow(int row);
    // A field of the current article; Null when there is none.
    db::Value currentValue(int field) const;
    // The transfer buffer's records of the selection, in selection order; an
    // empty selection gives the article of page row `currentRow` with the
    // quantity 1. Empty quantities become "1" in the selection. `unreachable`
    // counts the articles written as empty records. The price, discount and
    // time come from the article's price sheet when it has one that computes,
    // else, for a discount-code database, from the discount database;
    // `sheetUnreadable` tells that a price sheet could not be computed.
    QList<TransferRecord> transferRecords(int currentRow, int &unreachable, const TransferPricing &pricing = {},
                                          bool *sheetUnreadable = nullptr);
    // The records of a virtual database's chosen rows (or the current row):
    // main records from the sources, in-sync records of rows equal to their
    // source, fallback records of the rows as stored when the user chose so
    // at a row question; rows that cannot be used are left out.
    QList<TransferRecord> virtualTransferRecords(int currentRow, VirtualTransfer &transfer);
    // A move into this virtual database: each record replaces the rows of
    // the same five keys (up to five) and becomes a new row naming its
    // source (`sourceFolder` and `sourceFile`, or for a record of another
    // virtual database its line 16); with `refreshMode` 1 to 3 the replaced
    // row's own times or forced price stay. One transaction; false with the
    // engine's reason, nothing moved.
    bool addVirtualRows(const QList<TransferRecord> &records, int refreshMode, int sourceFolder,
                        const QString &sourceFile, bool sourceVirtual, QString *error);
    QString pendingBookmark() const { return m_pendingBookmark; }
    void setPendingBookmark(const QString &bookmark) { m_pendingBookmark = bookmark; }

    enum class PageKey { Up, Down, PageUp, PageDown };
    // The arrow or page key at the page's edge: a new page around the
    // article the key moves to. Answers the new current row, or 0 when
    // there is nothing further (the caller beeps).
    int repage(PageKey key, int currentRow, int screenful);
    // The quick search: the page at the first article whose sort field
    // begins with `text`. Answers the current row.
    int search(const QString &text);
    // The scroll bar: records, their percentage, and a page 24 articles
    // before the article at `percent` (that article current: its row).
    int recordCount();
    // The records counted no further than `most`: all the scroll bar needs
    // of a long table, without walking the whole of it.
    int recordCountUpTo(int most);
    double currentPercent();
    int goToPercent(double percent);
    // The sort key the scroll bar's panel shows for `percent`.
    QString keyAtPercent(double percent);

    // --- The selection ---------------------------------------------------------
    ArticleSelection &selection() { return m_selection; }
    const ArticleSelection &selection() const { return m_selection; }

    // --- Writes ----------------------------------------------------------------
    // The test write: an unchanged update of an article. False (after the
    // warning, unless `silent`) for the "RO" right or a database that
    // refuses writes now.
    bool checkFullRights(bool silent = false);
    // Asks once per window whether to write into a virtual, price-library or
    // downloaded database; true when the user agrees or no question is due.
    bool confirmDatabaseWrite();
    bool writeConfirmed() const { return m_writeConfirmed; }
    // Writes row `row` as the grid holds it after a cell was typed: the
    // cells that differ from the page are normalised and stored, every other
    // field keeps what the record holds now (another user may have written
    // it). A changed field that another user changed since the row was read
    // is not overwritten: nothing is written and message 3197 says so. A
    // server that no longer answers is reconnected once; when it still does
    // not answer, message 3286 says so and the next write tries again. Once
    // a write was tried the row is read back into the page; a row typed as
    // it was shown writes nothing. False (after its message) when a write
    // was refused.
    bool writeRow(int row, QStringList cells);
    // The server stopped answering: the next write reconnects first.
    bool connectionLost() const { return m_connectionLost; }
    // Empties the article's attached text (DataTextString) or calculation
    // sheet (SpreadSheet) on page row `row`; false when it cannot.
    bool clearAttachment(int row, const QString &field);
    // The bytes of the article's attached text (DataTextString) or sheet
    // (SpreadSheet) on page row `row`, empty when it has none; nothing when
    // the row or the field cannot be read.
    std::optional<QByteArray> attachment(int row, const QString &field);
    // Stores `bytes` as the article's attached text or sheet; a sheet also
    // records its kind (RealDotHeight 0 for a calculation sheet, -1 for a
    // plain one) and, for a calculation sheet, the price, discount (percent)
    // and labour time it computes. The row is read back into the page. False
    // when the record could not be written.
    struct SheetResults
    {
        double price = 0, discount = 0, time = 0;
    };
    bool storeAttachment(int row, const QString &field, const QByteArray &bytes, std::optional<int> sheetKind = {},
                         std::optional<SheetResults> results = {});
    // What the article of page row `row` has attached: a text, a sheet, and
    // the sheet itself (zipped as stored) when it is a calculation sheet
    // worth computing. `positioned` false when the row shows no article;
    // a field that cannot be read counts as none and clears `readable`.
    struct AttachmentIndicators
    {
        bool positioned = false, readable = true, text = false, sheet = false;
        std::optional<QByteArray> calculationSheet;
    };
    AttachmentIndicators attachmentIndicators(int row);
    // Writes what a calculation sheet computed (price, discount in percent,
    // time, clamped) into the article of page row `row`, when it differs
    // from what is stored; the row is read back. False when nothing was
    // written.
    bool storeSheetResults(int row, const SheetResults &results);
    // The recordset, standing on the article last positioned on.
    const db::Recordset &recordset() const { return m_recordset; }
    // A new article with the default values, the mark of a new article in
    // the field the list is sorted on (the other texts empty); answers its row.
    int addArticle();
    // Deletes the selected articles in one transaction; answers how many were
    // deleted, and lists in `notDeleted` the count that could not be.
    int deleteSelected(int *notDeleted = nullptr);
    // The user name stamped on every written record.
    static QString userStamp();

    // --- The family tree and the lock ----------------------------------------------
    // The folder's right on article databases, read now ("RW" lets the tree
    // and the lock change).
    QString folderRights() const;
    // Asks, checks the right and adds TreeTable; true when it was added.
    bool CreateTreeTable();
    // Locks or unlocks the database against edits, after the right and the
    // user's confirmation; answers the state the lock tool shows afterwards.
    bool SetBaseLock(bool lock);
    bool IsBaseLocked();
    // The page at the first article whose sort field is at or after `code`
    // (else before it, else the first article). Answers row 1.
    int positionOnFamily(const QString &code);
    db::Workspace &workspace() { return m_workspace; }

    // --- Optimising -------------------------------------------------------------
    struct OptimizeResult
    {
        bool done = false;      // the duplicates were removed and the file compacted
        int removed = 0;        // duplicates removed
        double gainPercent = 0; // file size gained
        QString backupPath;     // the file as it was
    };
    // Removes the articles equal in their five keys to the one before them
    // (IndexOnDescription order; a Null key equals nothing), in one
    // transaction, then compacts the file in place keeping the old file as
    // `backupPath`. The database must be closed by the caller; errors are
    // shown. Nothing else is removed, whatever its price.
    OptimizeResult optimize(const QString &path, const QString &backupPath);

    // --- Repair ---------------------------------------------------------------
    struct RebuildResult
    {
        bool done = false;
        int copied = 0;   // articles written into the rebuilt database
        int emptied = 0;  // articles whose unreadable attachments were emptied
        QString error;    // what stopped the repair (the database is then as it was)
    };
    // Rebuilds the database at `path` into a new file of the same layout:
    // every table, every row and every field, an attachment (text, sheet,
    // graphic) that cannot be read being emptied and counted. The database as
    // it was is kept as `backupPath`, then the rebuilt one replaces it in one
    // step; nothing at `path` is ever missing. The caller has closed its own
    // connections; `progress` hears (copied, total) now and then.
    static RebuildResult rebuildDatabase(const QString &path, const QString &backupPath,
                                         const std::function<void(int, int)> &progress = {});

    // --- Disconnection ---------------------------------------------------------
    // Keeps the current article as the pending bookmark and lets go of the
    // database; `open` then `sizeColumns` bring it back at that article.
    void disconnect();

    // How the opening waits between attempts (one second; tests wait less).
    static std::function<void()> waitBeforeRetry;

private:
    bool openRecordsetForPattern(const ArticleKeyArray &keys, bool &failed);
    void openTableRecordset(const ArticleKeyArray &keys, bool &failed);
    bool findKeys(const ArticleKeyArray &keys);
    bool seekKeys(const ArticleKeyArray &keys, db::SeekComparison comparison);
    // Positions on the first article whose sort key is `key` or after it (on a
    // table, the last one before it when none follows and `orBefore`); false
    // when none.
    bool seekSortKey(const QString &key, bool orBefore = true);
    ArticlePageRow readRow();
    // repage's forward keys within half a page: answers as repage does.
    int repageForward(int from, int step);
    // The field grid column `column` shows and writes for this kind of
    // database in the current mode; -1 for a column that writes none.
    int fieldOfColumn(int column) const;
    // The value a text typed into `column` is stored as: cut, clamped,
    // upper-cased as the column wants.
    db::Value storedValueOf(int column, const QString &text) const;
    enum class WriteOutcome { Written, Changed, Locked, Gone, Refused, ConnectionLost };
    // Stores `changes` (field, value) into the record at `bookmark`, unless
    // one of those fields no longer holds what `read` says.
    WriteOutcome writeFields(const QString &bookmark, const QList<QPair<int, db::Value>> &changes,
                             const QList<db::Value> &read);
    // A fresh connection to the database after the server went away, the
    // recordset opened again on the same index and pattern and the page's
    // bookmarks found again; false when the server still does not answer.
    bool reconnect();
    // Closes the recordset and the database, whatever their state.
    void dropConnection();
    // Cancels the edit under way; a failure to cancel is ignored.
    void cancelEdit();
    // Reads page row `row` again from the article at `bookmark`, if it is still there.
    void rereadRow(int row, const QString &bookmark);
    QString fieldText(int field) const;
    QString sortFieldText() const;
    void startPageAt(const QString &bookmark, int backwards);
    // The page row (from 1) of an article of the page, 1 when it is not there.
    int pageRowOf(const QString &bookmark) const;
    // The page holds the last articles.
    void fillLastPage();
    bool isTable() const { return m_recordset.isOpen() && m_recordset.type() == db::RecordsetType::Table; }

    // The browser's own workspace: its deletions commit or roll back alone.
    db::Workspace m_workspace;
    db::Database m_database;
    db::Recordset m_recordset;
    // The last count of the whole table up to a limit, and the database's
    // write generation it was made at: a sort change does not count again.
    struct CountUpTo
    {
        quint64 generation = 0;
        int most = 0;
        int count = 0;
    };
    std::optional<CountUpTo> m_countUpTo;
    // When fillPage last read the page of a table (none after anything else
    // changed the page): the write generation of the connection then, the
    // others' write version taken before its first row was read (none when
    // it could not be taken) and the display mode it was read in. The next
    // fill takes the rows it holds as they are while all three stand.
    struct PageRead
    {
        quint64 generation = 0;
        std::optional<quint64> othersVersion;
        int displayMode = 0;
    };
    std::optional<PageRead> m_pageReadAt;
    // The row followed without positioning, and the recordset's place then.
    struct RowToFollow
    {
        QString bookmark;
        QString from;
    };
    std::optional<RowToFollow> m_rowToFollow;
    // The recordset's place: its bookmark, "eof", "bof", or empty.
    QString recordsetPlace() const;
    // Puts the recordset on the row followed, unless it was moved since.
    void settleFollowedRow();
    QString m_path;
    int m_folderNumber = 1;
    int m_fieldCount = 0;
    bool m_virtual = false;
    bool m_forcedPrice = false;
    bool m_extended = false;
    bool m_priceLibrary = false;
    // The price, discount and time of the transfer record of the current
    // article, from its price sheet or the discount database.
    void priceTransferRecord(TransferRecord &record, const TransferPricing &pricing, bool *sheetUnreadable);
    // Record lines 19 and 20 of an extended database: the comment, and the
    // named numeric fields and coefficients as "caption:value" items.
    void extendedTransferLines(TransferRecord &record) const;
    bool m_webDatabase = false;
    bool m_datedDownload = false;
    bool m_currencyText = false;
    bool m_notWritable = false;
    bool m_treeTable = false;
    bool m_writeConfirmed = false;
    bool m_connectionLost = false;
    QStringList m_extendedNames; // by grid column, 0 to 99
    QString m_extendedOptions;
    bool m_discountCode = false;
    bool m_supplierTree = false;
    bool m_discountBaseOpen = false;
    QString m_codeFab;
    DiscountTables m_discounts;
    // Reads the names and options of an extended database's columns.
    void readExtendedFields();
    // Recognises a downloaded or discount-code database by its Header and
    // opens the discount database; false when the loading must fail.
    bool openDownloadedDatabase(const QString &path);
    void closeDiscountDatabase();
    QString m_rights = QStringLiteral("RW");

    int m_activeIndex = 0;
    QString m_pattern;
    int m_patternField = 0;
    int m_displayMode = 0;
    QList<ArticlePageRow> m_page;
    // readRow's values of the row being read, by field, and whether each
    // was read yet: kept from row to row, not allocated for each.
    std::vector<db::Value> m_rowValues;
    std::vector<char> m_rowValueRead;
    QString m_pendingBookmark;
    ArticleSelection m_selection;
};

} // namespace kz
