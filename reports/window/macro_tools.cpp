#include "macro_tools.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>

#include <optional>

namespace kz::report {

namespace {

// The lines of a text file (UTF-8, or Latin-1 when it is not); nullopt when
// the file cannot be opened.
std::optional<QStringList> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // The end of the last line is no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The number a flag line starts with, as the suite's files write them
// ("-1", "1", " 0"); 0 when it starts with none.
double flagValue(const QString &line)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d*\\.?\\d+)"));
    const QRegularExpressionMatch match = leading.match(line);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

} // namespace

std::array<MacroTool, kMacroTools> readMacroTools(const QString &folder)
{
    std::array<MacroTool, kMacroTools> tools{};
    const std::optional<QStringList> entries = fileLines(folder + QStringLiteral("KZXLMacr.INI"));
    const std::optional<QStringList> flags = fileLines(folder + QStringLiteral("KZXLMac2.INI"));
    if (!entries || !flags)
        return tools;
    for (int n = 0; n < kMacroTools; ++n) {
        const qsizetype titleLine = qsizetype(n) * kMacroEntryLines + 1;
        const QString title = titleLine < entries->size() ? entries->at(titleLine).trimmed() : QString();
        const double flag = n < flags->size() ? flagValue(flags->at(n)) : 0;
        tools[size_t(n)].shown = flag != 0 && !title.isEmpty();
        tools[size_t(n)].title = tools[size_t(n)].shown ? title : QString();
    }
    return tools;
}

} // namespace kz::report
