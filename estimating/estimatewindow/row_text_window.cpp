/*
 * Edits the text of a minute line in a modal window and converts it between three forms: stored
 * bytes, an office::WordDocument and Qt's QTextDocument. RowTextWindow fills its editor with
 * fillTextDocument, reads it straight back with wordDocumentOf and keeps that reading as the
 * reference. An edit is whatever makes a later reading differ from it, and a differing text
 * becomes the answer when the user saves or agrees to keep it while closing. readStoredDocument
 * and wordDocumentBytes work apart from the window and go through temporary files, because the
 * ".docx" functions take paths.
 */
#include "row_text_window.h"

#include "common/folders.h"
#include "common/user_prompts.h"
#include "platform/office/rich_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QKeySequence>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace kz {

namespace {

using office::ParagraphAlign;

// Left shares the return after the switch with a value outside the enumeration, so the caller gets
// a usable alignment in every case.
Qt::Alignment qtAlignment(ParagraphAlign alignment)
{
    switch (alignment) {
    case ParagraphAlign::Center: return Qt::AlignHCenter;
    case ParagraphAlign::Right: return Qt::AlignRight;
    case ParagraphAlign::Justify: return Qt::AlignJustify;
    case ParagraphAlign::Left: break;
    }
    return Qt::AlignLeft;
}

// Qt::Alignment is a set of flags, so single bits are tested instead of the whole value:
// AlignRight combined with a vertical flag still reads as Right. With none of the three bits set
// the paragraph counts as Left.
ParagraphAlign paragraphAlignment(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return ParagraphAlign::Center;
    if (alignment & Qt::AlignRight)
        return ParagraphAlign::Right;
    if (alignment & Qt::AlignJustify)
        return ParagraphAlign::Justify;
    return ParagraphAlign::Left;
}

// An empty font name or a size of 0 leaves that property unset, so the text follows the document's
// default font and wordDocumentOf reads back the same empty name and 0. Filling in the default
// here would turn "follows the default" into a fixed font.
QTextCharFormat charFormatOf(const office::TextRun &run)
{
    QTextCharFormat format;
    if (!run.fontName.isEmpty())
        format.setFontFamilies({run.fontName});
    if (run.fontSize > 0)
        format.setFontPointSize(run.fontSize);
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    format.setFontStrikeOut(run.strikeOut);
    return format;
}

// The tools of the window's band: id, caption, two-state.
struct TextTool
{
    // A null id makes a separator. Any other id becomes the action's object name, which tool()
    // searches for, so an id changed in the table must also change in the constructor and in
    // followCursor().
    const char *id;
    const char *caption;
    bool checkable;
};
constexpr TextTool kTextTools[] = {
    {"ID_Save", "Enregistrer", false},     {nullptr, nullptr, false},
    {"ID_Bold", "Gras", true},             {"ID_Italic", "Italique", true},
    {"ID_Underline", "Souligné", true},    {nullptr, nullptr, false},
    {"ID_AlignLeft", "Aligner à gauche", true}, {"ID_Center", "Centrer", true},
    {"ID_AlignRight", "Aligner à droite", true}, {"ID_Justify", "Justifier", true},
};

// The window ends through save(), through the close box in closeEvent(), or through Esc in
// reject(). Each fills m_answer just when the text has changed and is to be kept.
class RowTextWindow : public QDialog
{
public:
    RowTextWindow(const RowTextRequest &request, QWidget *parent) : QDialog(parent), m_defaults(request.document)
    {
        setObjectName(QStringLiteral("RowText"));
        setWindowTitle(request.caption);
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        auto *box = new QVBoxLayout(this);
        auto *band = new QToolBar(QStringLiteral("RowTextTools"));
        band->setObjectName(QStringLiteral("RowTextTools"));
        band->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const TextTool &t : kTextTools) {
            if (!t.id) {
                band->addSeparator();
                continue;
            }
            QAction *action = band->addAction(QString::fromUtf8(t.caption));
            action->setObjectName(QString::fromLatin1(t.id));
            action->setCheckable(t.checkable);
        }
        // The layout makes the band, and its actions with it, descendants of this window; tool()
        // could not find them before this.
        box->addWidget(band);
        m_edit = new QTextEdit;
        m_edit->setObjectName(QStringLiteral("rowText"));
        // Pasted text comes in plain, so a paste brings no tables or pictures, which
        // wordDocumentOf does not carry over.
        m_edit->setAcceptRichText(false);
        box->addWidget(m_edit);
        resize(760, 460);

        fillTextDocument(*m_edit->document(), request.document);
        // The reference is read from the editor, not copied from the request. Two neighbouring
        // runs of one look, "ab" and "cd", come back joined as "abcd"; measured against the
        // request, that alone would count as an edit.
        m_opened = wordDocumentOf(*m_edit->document(), m_defaults);
        QTextCursor start(m_edit->document());
        m_edit->setTextCursor(start);

        tool("ID_Save")->setShortcut(QKeySequence::Save);
        connect(tool("ID_Save"), &QAction::triggered, this, [this] { save(); });
        // A click emits triggered, but setChecked() does not, so followCursor() can update the
        // buttons without formatting the text again.
        connect(tool("ID_Bold"), &QAction::triggered, this,
                [this](bool on) { m_edit->setFontWeight(on ? QFont::Bold : QFont::Normal); });
        connect(tool("ID_Italic"), &QAction::triggered, m_edit, &QTextEdit::setFontItalic);
        connect(tool("ID_Underline"), &QAction::triggered, m_edit, &QTextEdit::setFontUnderline);
        const std::pair<const char *, Qt::Alignment> alignments[] = {{"ID_AlignLeft", Qt::AlignLeft},
                                                                      {"ID_Center", Qt::AlignHCenter},
                                                                      {"ID_AlignRight", Qt::AlignRight},
                                                                      {"ID_Justify", Qt::AlignJustify}};
        // Clicking the alignment already in force switches its button off while the paragraph
        // stays as it was. followCursor() puts it back on and releases the others; the caret has
        // not moved, so its signal would not do this.
        for (const auto &[id, alignment] : alignments)
            connect(tool(id), &QAction::triggered, this, [this, a = alignment] {
                m_edit->setAlignment(a);
                followCursor();
            });
        connect(m_edit, &QTextEdit::cursorPositionChanged, this, [this] { followCursor(); });
        connect(m_edit, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat &) { followCursor(); });
        // The signals were connected after the text was filled in, so the buttons need this first
        // call to match the start of the text.
        followCursor();
        m_edit->setFocus();
    }

    std::optional<office::WordDocument> answer() const { return m_answer; }

protected:
    // Closing with a text changed and not saved asks whether to keep it.
    void closeEvent(QCloseEvent *event) override
    {
        // The base class is not called on purpose of order: QDialog::closeEvent() goes through
        // reject(), which would ask the same question again.
        if (m_closing || !changed()) {
            event->accept();
            return;
        }
        const MessageAnswer answer = showMessage(QStringLiteral("Le texte de la ligne a changé. L'enregistrer ?"),
                                                 MessageIcon::Question, windowTitle(), MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) {
            event->ignore();
            return;
        }
        // After a No, m_answer is still empty, because it is set nowhere while the window stays
        // open.
        if (answer == MessageAnswer::Yes)
            m_answer = wordDocumentOf(*m_edit->document(), m_defaults);
        event->accept();
    }
    void reject() override
    {
        // Esc goes through the same question as the close box.
        if (m_closing || !changed())
            return QDialog::reject();
        const MessageAnswer answer = showMessage(QStringLiteral("Le texte de la ligne a changé. L'enregistrer ?"),
                                                 MessageIcon::Question, windowTitle(), MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel)
            return;
        if (answer == MessageAnswer::Yes)
            m_answer = wordDocumentOf(*m_edit->document(), m_defaults);
        // Set before the dialog is taken down, so that a close event raised on the way does not
        // ask a second time.
        m_closing = true;
        QDialog::reject();
    }

private:
    QAction *tool(const char *id) const { return findChild<QAction *>(QString::fromLatin1(id)); }

    // Reads the whole editor on each call and compares content, not Qt's modified flag: a letter
    // typed and then deleted counts as no change.
    bool changed() const { return !(wordDocumentOf(*m_edit->document(), m_defaults) == m_opened); }

    void save()
    {
        // An unchanged text still closes the window, but leaves m_answer empty so that the caller
        // has nothing to store.
        if (changed())
            m_answer = wordDocumentOf(*m_edit->document(), m_defaults);
        m_closing = true;
        accept();
    }

    // The style tools show the look under the cursor.
    void followCursor()
    {
        const QTextCharFormat format = m_edit->currentCharFormat();
        // The same threshold as in wordDocumentOf: a weight of Bold or above shows as bold here
        // and is read back as bold.
        tool("ID_Bold")->setChecked(format.fontWeight() >= QFont::Bold);
        tool("ID_Italic")->setChecked(format.fontItalic());
        tool("ID_Underline")->setChecked(format.fontUnderline());
        const ParagraphAlign alignment = paragraphAlignment(m_edit->alignment());
        tool("ID_AlignLeft")->setChecked(alignment == ParagraphAlign::Left);
        tool("ID_Center")->setChecked(alignment == ParagraphAlign::Center);
        tool("ID_AlignRight")->setChecked(alignment == ParagraphAlign::Right);
        tool("ID_Justify")->setChecked(alignment == ParagraphAlign::Justify);
    }

    // m_defaults is used for its default font name and size, which wordDocumentOf does not take
    // from the editor; m_opened is the reference for changed().
    office::WordDocument m_defaults, m_opened;
    QTextEdit *m_edit = nullptr;
    std::optional<office::WordDocument> m_answer;
    bool m_closing = false;
};

} // namespace

void fillTextDocument(QTextDocument &text, const office::WordDocument &document)
{
    text.clear();
    QFont font(document.defaultFontName);
    if (document.defaultFontSize > 0)
        font.setPointSizeF(document.defaultFontSize);
    text.setDefaultFont(font);
    QTextCursor cursor(&text);
    // A cleared QTextDocument already holds one empty block, and the first paragraph takes it
    // over. Inserting a block for it as well would leave a blank line on top: three paragraphs
    // need one setBlockFormat and two insertBlock calls.
    bool first = true;
    for (const office::Paragraph &paragraph : document.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(qtAlignment(paragraph.alignment));
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, QTextCharFormat());
        first = false;
        for (const office::TextRun &run : paragraph.runs) {
            QString shown = run.text;
            // insertText would turn '\n' into a new block. As a line separator, the break in
            // "a\nb" stays inside its paragraph, and wordDocumentOf turns it back.
            shown.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
            cursor.insertText(shown, charFormatOf(run));
        }
    }
    text.setModified(false);
}

office::WordDocument wordDocumentOf(const QTextDocument &text, const office::WordDocument &defaults)
{
    office::WordDocument document;
    document.defaultFontName = defaults.defaultFontName;
    document.defaultFontSize = defaults.defaultFontSize;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        office::Paragraph paragraph;
        paragraph.alignment = paragraphAlignment(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.text().isEmpty())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            office::TextRun run;
            run.text = fragment.text();
            run.text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
            // value(0) gives an empty name when the fragment sets no font, and the first name when
            // it lists several.
            const QStringList families = format.fontFamilies().toStringList();
            run.fontName = families.value(0);
            run.fontSize = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : 0;
            run.bold = format.fontWeight() >= QFont::Bold;
            run.italic = format.fontItalic();
            run.underline = format.fontUnderline();
            run.strikeOut = format.fontStrikeOut();
            // Runs of one look typed apart are one run.
            if (!paragraph.runs.empty()) {
                // With the new run's text put into a copy of the last run, the comparison is left
                // to the looks: bold "ab" followed by bold "cd" becomes one run "abcd".
                office::TextRun &last = paragraph.runs.back();
                office::TextRun joined = last;
                joined.text = run.text;
                if (joined == run) {
                    last.text += run.text;
                    continue;
                }
            }
            paragraph.runs.push_back(std::move(run));
        }
        // A block without text is kept as a paragraph without runs, so blank lines survive.
        document.paragraphs.push_back(std::move(paragraph));
    }
    return document;
}

// The first bytes decide: "PK" opens a ZIP archive, which a ".docx" is, and "{\rtf" after optional
// blanks opens rich text. Empty bytes match neither. Once "PK" is seen, a failed reading gives
// nothing and rich text is not tried.
std::optional<office::WordDocument> readStoredDocument(const QByteArray &bytes)
{
    if (bytes.startsWith("PK")) {
        QTemporaryFile file(TempPath + QStringLiteral("RowTextXXXXXX.docx"));
        // A short write, on a full disk for instance, is refused, and flush() brings the bytes to
        // the file before it is read by name. The file is deleted when `file` goes out of scope,
        // so the reading must finish inside this block.
        if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
            return std::nullopt;
        file.close();
        office::WordDocument document;
        if (!office::readWordDocument(file.fileName(), &document).ok())
            return std::nullopt;
        return document;
    }
    // An older line keeps its text as rich text.
    if (!bytes.trimmed().startsWith("{\\rtf"))
        return std::nullopt;
    const office::RichText rich = office::readRichText(bytes);
    office::WordDocument document;
    office::Paragraph paragraph;
    // A character beyond the end of the looks gets a default look, so a shorter list is not read
    // out of range.
    const auto look = [&rich](qsizetype i) {
        return i < rich.looks.size() ? rich.looks.at(i) : office::CharacterLook();
    };
    for (qsizetype i = 0; i < rich.text.size(); ++i) {
        const QChar c = rich.text.at(i);
        const office::CharacterLook l = look(i);
        // The break's own look sets the paragraph's alignment, the one source an empty paragraph
        // has. The code is an index into {0, 2, 1, 3}: 2, centred, gives 1. The clamp keeps other
        // codes inside the array.
        if (c == QLatin1Char('\n')) {
            paragraph.alignment = ParagraphAlign(
                std::array{0, 2, 1, 3}[std::clamp(int(l.alignment), 0, 3)]); // left, right, centred, justified
            document.paragraphs.push_back(std::move(paragraph));
            paragraph = office::Paragraph();
            continue;
        }
        // Each character starts as a run and joins the previous one when the looks agree, so
        // "Dalle " and a bold "armée" end as two runs, not eleven.
        office::TextRun run{QString(c), l.fontName, l.pointSize, l.bold, l.italic, l.underline, l.strikeOut};
        if (!paragraph.runs.empty()) {
            office::TextRun &last = paragraph.runs.back();
            office::TextRun joined = last;
            joined.text = run.text;
            if (joined == run) {
                last.text += c;
                continue;
            }
        }
        paragraph.alignment = ParagraphAlign(std::array{0, 2, 1, 3}[std::clamp(int(l.alignment), 0, 3)]);
        paragraph.runs.push_back(std::move(run));
    }
    // A final break has already stored its paragraph: "A\nB\n" gives two paragraphs, not a blank
    // third. Runs left without a break are added here, and an empty text gives one empty
    // paragraph.
    if (!paragraph.runs.empty() || document.paragraphs.empty())
        document.paragraphs.push_back(std::move(paragraph));
    return document;
}

std::optional<QByteArray> wordDocumentBytes(const office::WordDocument &document)
{
    // Opening the temporary file reserves a unique name; it is then closed and the writer works on
    // that path.
    QTemporaryFile file(TempPath + QStringLiteral("RowTextXXXXXX.docx"));
    if (!file.open())
        return std::nullopt;
    const QString path = file.fileName();
    file.close();
    if (!office::writeWordDocument(document, path).ok())
        return std::nullopt;
    // Read through a new QFile, so the bytes are those at the path even if the writer replaced the
    // file.
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = written.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<office::WordDocument> ShowRowText(const RowTextRequest &request, QWidget *parent)
{
    // The result of exec() is left aside: a Yes to the question after Esc ends the dialog as
    // rejected, yet with an answer.
    RowTextWindow window(request, parent);
    window.exec();
    return window.answer();
}

} // namespace kz
