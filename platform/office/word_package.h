#pragma once
// A .docx kept whole and edited in place: the package is read entry by entry,
// the body (word/document.xml) and, where an edit needs them, the styles and
// the settings are held as element trees and written back; every other part
// goes back byte for byte. This is what the estimate's written document and
// the merge of the management record need of a document the user also edits
// in his own word processor: his text, pictures, headers and styles survive
// whatever the suite rewrites.
//
// The body is a sequence of blocks (its paragraphs, tables and the other
// children of w:body, the final section properties included), addressed by
// index. Insertions never go past the final section properties.

#include "spreadsheet_files.h"
#include "word_document.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kz::office {

enum class BlockKind : quint8 { Paragraph, Table, Other };

struct TableCell
{
    QString text;                    // "\n" a line break, "\t" a tab
    ParagraphAlign alignment = ParagraphAlign::Left;
    bool bold = false, italic = false, underline = false;
    int span = 1;                    // grid columns the cell covers (merged cells)
    QString fontName;                // empty: the paragraph style's font
    double fontSize = 0;             // points; 0: the style's size
    quint8 borders = 0;              // the cell's own lines: kBorderTop | kBorderLeft...
    bool operator==(const TableCell &) const = default;

    static constexpr quint8 kBorderTop = 1, kBorderLeft = 2, kBorderBottom = 4, kBorderRight = 8;
};

struct TableSpec
{
    std::vector<double> columnWidthsMm;   // one per grid column
    std::vector<std::vector<TableCell>> rows;
    bool borders = true;
    QString styleName;                    // the paragraphs' style in every cell; empty: none
};

class WordPackage
{
public:
    WordPackage();
    ~WordPackage();
    WordPackage(WordPackage &&) noexcept;
    WordPackage &operator=(WordPackage &&) noexcept;

    // Reads the package; a file that is no .docx, or whose body or styles are
    // not well-formed, leaves the package empty.
    FileResult open(const QString &path);
    // Writes every part to a file beside `path`, renamed over it once whole.
    FileResult save(const QString &path) const;

    // The body's blocks.
    int blockCount() const;
    BlockKind blockKind(int block) const;
    // A paragraph's text (fields give their shown result); a table's cells'
    // texts, tab between cells and "\n" after each row.
    QString blockText(int block) const;
    // The display name of a paragraph's style ("heading 1"), empty for none.
    QString paragraphStyleName(int block) const;
    // Inserts a paragraph before `block` (blockCount(): at the end) in the
    // named style, found by its name or id; a style the document lacks is
    // added as a plain paragraph style of that name. Returns its index.
    int insertParagraph(int block, const QString &text, const QString &styleName = {});
    // Replaces the paragraph's runs with one run of `text`, keeping its
    // properties, its bookmarks and the first run's look.
    bool setParagraphText(int block, const QString &text);
    // Gives the paragraph the named style (found or added as insertParagraph
    // does); false when the block is no paragraph.
    bool setParagraphStyle(int block, const QString &styleName);
    void removeBlocks(int first, int count);

    // Bookmarks.
    QStringList bookmarkNames() const;
    // The block holding the bookmark's start, -1 when there is none.
    int findBookmark(const QString &name) const;
    // The block holding the bookmark's end, -1 when there is none.
    int findBookmarkEnd(const QString &name) const;
    // Every bookmark with the block holding its start, in the body's order:
    // one pass, for a writer that visits many bookmarks.
    std::vector<std::pair<QString, int>> bookmarkStartBlocks() const;
    // Marks the blocks first..last; an existing bookmark of that name is
    // removed first.
    bool addBookmark(const QString &name, int first, int last);
    // Removes the marks, not what they enclose.
    bool removeBookmark(const QString &name);
    // Removes the blocks the bookmark encloses, the marks with them. A range
    // ending at the very start of a block leaves that block.
    bool deleteBookmarkRange(const QString &name);

    // Tables.
    int insertTable(int block, const TableSpec &table);
    int tableRowCount(int block) const;
    // The cells of a row as the file holds them (a merged cell is one).
    std::vector<TableCell> tableRow(int block, int row) const;
    std::vector<double> tableColumnWidthsMm(int block) const;
    // Replaces the paragraphs of a cell with one of `text`, in bold when asked.
    bool setTableCellText(int block, int row, int column, const QString &text, bool bold);

    // A table of contents of the heading levels fromLevel..toLevel, marked
    // dirty and the document set to update its fields on opening, so the
    // word processor builds it; `placeholder` is shown until then.
    int insertTableOfContents(int block, int fromLevel, int toLevel, const QString &placeholder);
    bool updatesFieldsOnOpening() const;
    // Inserts before `block` a paragraph holding a page break. Returns its index.
    int insertPageBreak(int block);

    // Merge fields: the names of the MERGEFIELD fields, in order, each once.
    QStringList mergeFieldNames() const;
    // Sets the shown result of every merge field whose name `value` knows
    // (compared without case); the field itself stays. Returns the number of
    // fields filled.
    int fillMergeFields(const std::function<std::optional<QString>(const QString &name)> &value);

    // Replaces the paragraphs of a table's cell with the body of `other` (its
    // paragraphs and tables, without its section properties, bookmarks and
    // list numbering):
    // a line's own text document shown in the bill's table. What the other
    // body refers to in its own package (pictures) is not carried.
    bool insertBodyIntoCell(int block, int row, int column, const WordPackage &other);

    // Paragraph styles: whether the document defines one of that name or id.
    bool hasParagraphStyle(const QString &name) const;
    // Sets the font size (points, 0: unchanged) and colour (0xRRGGBB, none:
    // unchanged) of the named paragraph style; false when there is none.
    bool setParagraphStyleLook(const QString &name, double sizePoints, std::optional<quint32> colour);
    // The whole look of a heading style; what is left unset stays as the
    // style has it.
    struct StyleLook
    {
        double sizePoints = 0;                  // 0: unchanged
        std::optional<quint32> colour;          // 0xRRGGBB
        std::optional<bool> bold, italic;
        QString underline;                      // "single", "thick"...; empty: unchanged
        std::optional<quint32> underlineColour; // 0xRRGGBB, with `underline`
    };
    bool setParagraphStyleLook(const QString &name, const StyleLook &look);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::office
