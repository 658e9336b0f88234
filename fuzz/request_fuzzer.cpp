// Modification requests: any text typed or read from a ".REQ" file is
// compiled or refused with a message and a place inside the text, never a
// crash; a compiled clause evaluates on a line. Any request file reads or is
// refused, and the texts a file is written with come back as they were.
#include "common/message_table.h"
#include "common/separators.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/modification_request.h"
#include "fuzz/fuzz_support.h"

using namespace kz;
using namespace kz::fuzz;

// The fuzzer has no minute grid: no user column is shown.
int kz::GetTheColFromField(const MinuteGridState &, int)
{
    return 0;
}

namespace {

void loadWords()
{
    const struct { int number; const char *text; } words[] = {
        {5979, "SI"}, {974, "ALORS"}, {2613, "ET"}, {5155, "OU"}, {1746, "CONTIENT"}, {1655, "COMMENCE_PAR"},
        {5917, "FINIT_PAR"}, {2323, "EFFACER"}, {692, "Ligne"}, {653, "Designation"}, {699, "Quantite"},
        {695, "Prix"}, {667, "CoeffPrix"}, {704, "Reference"}, {648, "DateArticle"}, {611, "Base"},
        {717, "UniteTemps"}, {3079, "Heure"},
    };
    for (int number = 101; number < 10000; ++number)
        setMessageForTests(number, QStringLiteral("<%1>").arg(number));
    for (const auto &w : words)
        setMessageForTests(w.number, QString::fromUtf8(w.text));
    DecimalSeparator = QStringLiteral(",");
    DateSeparator = QStringLiteral("/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QList<RequestField> fields = [] {
        loadWords();
        return minuteRequestFields(MinuteGridState());
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const CompileResult result = CompileRequest(text, QStringLiteral("cible"), fields);
    if (result.request) {
        RequestLine line;
        for (int field = 0; field < 100; ++field)
            line.append(field % 3 == 0 ? db::Value(QStringLiteral("texte")) : db::Value(double(field) / 3));
        for (const RequestClause &clause : result.request->clauses)
            if (EvaluateClause(clause, line))
                ComputeNewValue(clause, line);
    }

    // A file of any bytes reads or is refused; written texts come back whole.
    parseRequestFile(bytes);
    const QString path = scratchFolder() + QStringLiteral("fuzz.REQ");
    const QString typed = text.trimmed();
    KZ_FUZZ_CHECK(writeRequestFile(path, {typed, typed, QStringLiteral("0101000000000000")}));
    const std::optional<RequestFile> read = readRequestFile(path);
    KZ_FUZZ_CHECK(read.has_value());
    // Line ends other than CR LF inside a text, and the replacement character
    // of bytes that are no UTF-8, are what the text is: it comes back so.
    KZ_FUZZ_CHECK(read->target == typed && read->request == typed);
    return 0;
}
