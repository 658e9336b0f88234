// The formula reader: a text in the engine's own syntax, in French, as a typed
// entry and as a defined name's definition. A formula that reads prints a text
// that reads back to the same formula.
#include "fuzz/fuzz_support.h"
#include "platform/sheet/workbook.h"

#include "platform/sheet/function_api.h"

#include <QRegularExpression>

using namespace kz::sheet;

namespace {

// Whether every function the text calls is known. An unknown function keeps
// its name as written, and its French text may then name a French function
// (an unknown "SI" of the engine's syntax reads in French as IF).
bool callsKnownFunctionsOnly(QString text)
{
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]|\"\")*\"|'([^']|'')*'"));
    static const QRegularExpression call(QStringLiteral("([\\p{L}_\\\\][\\p{L}\\p{N}_.\\\\]*)\\("));
    text.remove(quoted);
    for (auto it = call.globalMatch(text); it.hasNext();)
        if (!findFunction(it.next().captured(1)))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Workbook book;
    book.insertSheets(2, 1);
    book.setSheetName(2, QStringLiteral("Feuil 2"));
    book.setNumber(1, 1, 1, 2);
    book.setText(1, 2, 1, QStringLiteral("abc"));
    book.setNumber(2, 3, 2, -4.5);
    book.defineName(QStringLiteral("Taux"), QStringLiteral("0.2"));

    if (book.setFormula(1, 5, 3, text) == SheetError::None) {
        const QString own = book.formula(1, 5, 3);
        KZ_FUZZ_CHECK(book.setFormula(1, 6, 3, own) == SheetError::None);
        KZ_FUZZ_CHECK(book.formula(1, 6, 3) == own);
        if (callsKnownFunctionsOnly(own)) {
            const QString local = book.formula(1, 5, 3, FormulaSyntax::Local);
            KZ_FUZZ_CHECK(book.setFormulaLocal(1, 7, 3, local) == SheetError::None);
            KZ_FUZZ_CHECK(book.formula(1, 7, 3) == own);
        }
    }
    if (book.setFormulaLocal(1, 5, 4, text) == SheetError::None) {
        const QString own = book.formula(1, 5, 4);
        KZ_FUZZ_CHECK(book.setFormula(1, 6, 4, own) == SheetError::None);
        KZ_FUZZ_CHECK(book.formula(1, 6, 4) == own);
    }
    book.setEntry(1, 5, 5, text);
    if (book.defineName(QStringLiteral("Fuzz"), text) == SheetError::None) {
        const QString definition = book.nameDefinition(QStringLiteral("Fuzz"));
        KZ_FUZZ_CHECK(book.defineName(QStringLiteral("Fuzz2"), definition) == SheetError::None);
        KZ_FUZZ_CHECK(book.nameDefinition(QStringLiteral("Fuzz2")) == definition);
    }
    book.recalcAll();
    for (int column = 3; column <= 5; ++column)
        for (int row = 5; row <= 7; ++row)
            book.text(1, row, column);
    return 0;
}
