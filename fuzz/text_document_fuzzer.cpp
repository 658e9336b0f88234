// The text documents of minute lines and tasks: a line's ".docx" as its text
// window opens it, and the rich text (RTF) that older estimates and older
// lines kept their texts in. Any input is either refused or read, never a
// crash; a document read and saved reads back the same from its second save
// on, and every size it gives is one a font can have.
//
// An input may spell a .docx out: entries introduced by a line
// "@@@ <entry name>", each entry's bytes up to the next such line; the target
// zips them afresh, checksums right. An input starting "PK" is the .docx
// itself; any other input is read as rich text.
#include "fuzz/fuzz_support.h"
#include "fuzz/spelled_package.h"
#include "platform/office/rich_text.h"
#include "platform/office/word_document.h"

using namespace kz;
using namespace kz::fuzz;

namespace {

QByteArray packageOf(const QByteArray &input)
{
    if (!input.startsWith(kPartMark))
        return input;
    return zip::zipInMemory(spelledParts(input, 16)).value_or(QByteArray());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!input.startsWith(kPartMark) && !input.startsWith("PK")) {
        const office::RichText rich = office::readRichText(input);
        KZ_FUZZ_CHECK(rich.looks.size() == rich.text.size());
        for (const office::CharacterLook &look : rich.looks)
            KZ_FUZZ_CHECK(look.pointSize > 0 && look.pointSize <= office::kLargestFontSize);
        return 0;
    }
    const QString path = scratchFolder() + QStringLiteral("Texte.docx");
    writeFile(path, packageOf(input));
    office::WordDocument document;
    if (!office::readWordDocument(path, &document).ok()) {
        KZ_FUZZ_CHECK(document == office::WordDocument());
        return 0;
    }
    document.plainText();
    // Every size read is one a font can have, or the default (0).
    KZ_FUZZ_CHECK(document.defaultFontSize > 0 && document.defaultFontSize <= office::kLargestFontSize);
    for (const office::Paragraph &paragraph : document.paragraphs)
        for (const office::TextRun &run : paragraph.runs)
            KZ_FUZZ_CHECK(run.fontSize >= 0 && run.fontSize <= office::kLargestFontSize);
    // Saved as the window saves it, then saved again: what the first save
    // kept (control characters and sizes between half points are not) stays.
    const QString saved = scratchFolder() + QStringLiteral("Enregistré.docx");
    office::WordDocument once, twice;
    KZ_FUZZ_CHECK(office::writeWordDocument(document, saved).ok());
    KZ_FUZZ_CHECK(office::readWordDocument(saved, &once).ok());
    KZ_FUZZ_CHECK(office::writeWordDocument(once, saved).ok());
    KZ_FUZZ_CHECK(office::readWordDocument(saved, &twice).ok());
    KZ_FUZZ_CHECK(twice == once);
    return 0;
}
