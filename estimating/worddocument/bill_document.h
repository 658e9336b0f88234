#pragma once
// The bill of quantities written into the estimate's own document: one
// heading per task in tree order, each marked by a bookmark "T<n>" so that
// the next write finds it and rewrites it in place, and under it the task's
// minute as a three-column table. The user's own text between the headings
// is never touched; headings of tasks gone from the tree are removed, and
// the merge fields of the document show the management record.
//
// The writer works on the document held in memory: the caller saves it
// (beside the file and renamed) only when the write reached its end, so a
// cancelled or failed write leaves the file as it was.

#include "platform/office/word_package.h"

#include <QByteArray>
#include <array>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kz {

// What the option letters of a document ask ("TDS", "TGXSF"...).
struct DocumentOptions
{
    bool headings = false;        // T: the task headings
    bool everyLine = false;       // D: minute tables with every line
    bool withoutGroups = false;   // G: minute tables without the lines of groups
    bool attachments = false;     // X: the text documents of the lines
    bool contents = false;        // S: the table of contents
    bool merge = false;           // F: the merge fields of the management record
    bool keepStyles = false;      // I: the heading styles of the master as they are

    static DocumentOptions fromLetters(const QString &letters);
    bool tables() const { return everyLine || withoutGroups || attachments; }
};

// One minute line as the writer needs it.
struct BillLine
{
    int number = 0;
    QString description, unit;
    std::optional<double> quantity;   // Null: nothing shown
    QString freeField;                // the marks of the line (FreeField)
    QByteArray attachment;            // the line's text document (a .docx), when it has one
    bool attachmentUnreadable = false; // it has one that cannot be read
};

// One task of the tree, in tree order.
struct BillTask
{
    QString code;                     // 16 characters
    QString number, label;            // as the tree sheet shows them
    QString bookmark;                 // "T<n>" as stored with the task; empty when none
    bool hasLineZero = true;          // its minute has its line 0; without it, no table
    std::vector<BillLine> lines;      // lines 1, 2, ... of its minute while they follow
    int level() const;                // 0 for a task of the first level
    QString headingText() const;
};

// How the minute grid shows the columns the tables take: the alignment
// codes of the grid (1 general, 2 left, 3 centre, 4 right, 5 fill,
// 6 justify, 7 centre across) and the quantity's number format.
struct MinuteGridLook
{
    int descriptionAlignment = 1, unitAlignment = 1, quantityAlignment = 1;
    QString quantityFormat;           // empty (or "General"): the number as it is
    bool quantityShown = true;        // no quantity is written when the grid hides it
};

// The alignments of a table's cells for the grid's codes.
office::ParagraphAlign descriptionCellAlignment(int gridCode);
office::ParagraphAlign unitCellAlignment(int gridCode);
office::ParagraphAlign quantityCellAlignment(int gridCode);
// A quantity as the grid's format shows it.
QString quantityCellText(double quantity, const QString &format);

struct BillWriteRequest
{
    DocumentOptions options;
    // A document just made from the master: every task gets a new bookmark.
    bool firstWrite = false;
    // Only the minute table of this task is rewritten.
    QString onlyTask;
    MinuteGridLook grid;
    // Merge fields: the value of a field by its name (merge "F").
    std::function<std::optional<QString>(const QString &name)> mergeValue;
    // Progress for the panel (a task's number, with " [row/rows]" while its
    // table is filled), and whether the user asked to stop: asked before
    // each task, each cell of a table and each heading removed.
    std::function<void(const QString &)> progress;
    std::function<bool()> cancelled;
    // The text shown in a cell whose line document cannot be read.
    QString unreadableAttachmentText;
};

struct BillWriteResult
{
    enum class Outcome { Written, Cancelled, TaskNotInDocument, NothingChosen };
    Outcome outcome = Outcome::Written;
    // Tasks that got a new bookmark: code and name, to store with the task.
    std::vector<std::pair<QString, QString>> newBookmarks;
};

// Writes `tasks` into `document` as `request` asks.
BillWriteResult writeBillIntoDocument(office::WordPackage &document, const std::vector<BillTask> &tasks,
                                      const BillWriteRequest &request);

// The rows of a task's table: the lines listed, each followed by its
// document's row when "X" asks for it; trailing lines with nothing to show
// make no row. Empty: the task gets no table.
struct BillTableRow
{
    const BillLine *line = nullptr;
    bool attachmentRow = false;
};
std::vector<BillTableRow> billTableRows(const BillTask &task, const DocumentOptions &options);

// The bookmark of a task as stored in its owner field after "[\", and the
// owner field holding a new one.
QString bookmarkOfOwner(const QString &owner);
QString ownerWithBookmark(const QString &owner, const QString &bookmark);

// The font sizes of the heading styles of the first seven levels for a tree
// `depth` levels deep (none: unchanged).
std::optional<std::array<double, 7>> headingSizesForDepth(int depth);
// The look of the heading style of a level (0 the first) at that size.
office::WordPackage::StyleLook headingStyleLook(int level, double sizePoints);

} // namespace kz
