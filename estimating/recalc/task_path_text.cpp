#include "task_path_text.h"

#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "platform/tree/tree_model.h"

namespace kz {

namespace {

constexpr int kShiftedPositions = 20000;
const QString kPathSeparator = QStringLiteral("\\");

bool isPrintable(char16_t c)
{
    return (c >= 32 && c <= 126) || c >= 161; // letters beyond Latin-1 are printable too
}

bool endsALine(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

QString withoutBracketedRemarks(QString text)
{
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('['));
        if (open < 0)
            return text;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            return text;
        text.remove(open, close - open + 1);
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    }
}

QString GetTaskPathText(EstimateContext &estimate, int Position)
{
    if (Position >= kShiftedPositions || Position < 0)
        return QString();
    tree::TreeModel &catalog = estimate.Catalog();
    tree::Node node = catalog.find(nodeKeyOfPosition(Position));
    QString path;
    for (; node; node = catalog.parent(node))
        path = path.isEmpty() ? catalog.text(node) : catalog.text(node) + kPathSeparator + path;
    return withoutBracketedRemarks(path);
}

QString CutTextToWidth(QString &Text, int Width)
{
    if (Text.isEmpty())
        return QString();
    Text = Text.trimmed();
    if (Text.size() < Width)
        Text += QLatin1Char(' ');
    QString copy;
    for (qsizetype i = 0; i < Text.size() && i < Width; ++i) {
        const char16_t c = Text.at(i).unicode();
        if (isPrintable(c)) {
            copy += QChar(c);
        } else if (endsALine(c) && copy.size() >= 2) {
            copy += QLatin1Char(' ');
            break;
        }
    }
    const qsizetype blank = copy.lastIndexOf(QLatin1Char(' '));
    if (blank > 0)
        copy.truncate(blank);
    return copy;
}

} // namespace kz
