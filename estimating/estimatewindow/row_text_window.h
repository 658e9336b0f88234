#pragma once
// The text of a minute line, edited in a window of the program: a rich text
// under one band of tools (save, bold, italic, underline, alignments). The
// document is the line's ".docx"; saving hands it back only when its content
// differs from what was opened, so a line is never rewritten for nothing.

#include "platform/office/word_document.h"

#include <QString>
#include <optional>

class QTextDocument;
class QWidget;

namespace kz {

struct RowTextRequest
{
    QString caption;
    office::WordDocument document;
};

// Shows the window (modal). The document when the user saved a text whose
// content changed; nothing when he closed it without saving, or saved it
// unchanged.
std::optional<office::WordDocument> ShowRowText(const RowTextRequest &request, QWidget *parent);

// The editor's text from a document and back. A document read back from a
// text it filled compares equal to it.
void fillTextDocument(QTextDocument &text, const office::WordDocument &document);
office::WordDocument wordDocumentOf(const QTextDocument &text, const office::WordDocument &defaults);

// A line's stored document bytes read as a document: a ".docx", or the rich
// text of an older line. Nothing when they are neither.
std::optional<office::WordDocument> readStoredDocument(const QByteArray &bytes);
// The bytes of a ".docx" holding `document`; nothing when it could not be made.
std::optional<QByteArray> wordDocumentBytes(const office::WordDocument &document);

} // namespace kz
