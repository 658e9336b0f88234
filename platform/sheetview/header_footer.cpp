#include "header_footer.h"

#include <QStringList>

namespace kz::sheet {

namespace {

// The state of one section being read: its runs and the font in force.
struct Reader
{
    HeaderSections sections;
    std::vector<TextRun> *current = &sections.center;
    TextRun style;

    void append(const QString &text)
    {
        if (text.isEmpty())
            return;
        if (!current->empty()) {
            TextRun &last = current->back();
            TextRun probe = last;
            probe.text = style.text;
            if (probe == style) {
                last.text += text;
                return;
            }
        }
        TextRun run = style;
        run.text = text;
        current->push_back(run);
    }

    void startSection(std::vector<TextRun> *section)
    {
        current = section;
        style = TextRun();
    }
};

QString fieldText(QChar code, const HeaderContext &context)
{
    switch (code.toUpper().unicode()) {
    case 'P': return QString::number(context.page);
    case 'N': return QString::number(context.pages);
    case 'D': return context.date;
    case 'T': return context.time;
    case 'F': return context.fileName;
    case 'A': return context.sheetName;
    case '&': return QStringLiteral("&");
    default: return QString();
    }
}

// Reads "&\"name,style\"" from `at` (just past the quote); returns the index
// past the closing quote.
qsizetype readFont(const QString &code, qsizetype at, TextRun &style)
{
    const qsizetype end = code.indexOf(u'"', at);
    const QString fontText = code.mid(at, end < 0 ? -1 : end - at);
    const QStringList parts = fontText.split(u',');
    if (!parts.value(0).trimmed().isEmpty() && parts.value(0).trimmed() != u'-')
        style.fontName = parts.value(0).trimmed();
    const QString weight = parts.value(1).toLower();
    style.bold = weight.contains(QLatin1String("bold")) || weight.contains(QLatin1String("gras"));
    style.italic = weight.contains(QLatin1String("italic")) || weight.contains(QLatin1String("italique"));
    return end < 0 ? code.size() : end + 1;
}

} // namespace

bool numbersPages(const QString &code)
{
    for (qsizetype i = 0; i + 1 < code.size(); ++i) {
        if (code[i] != u'&')
            continue;
        if (code[i + 1].toUpper() == u'P')
            return true;
        ++i; // "&&" and the other codes
    }
    return false;
}

HeaderSections expandHeader(const QString &code, const HeaderContext &context)
{
    Reader reader;
    QString pending;
    qsizetype i = 0;
    auto flush = [&] {
        reader.append(pending);
        pending.clear();
    };
    while (i < code.size()) {
        const QChar c = code[i];
        if (c != u'&' || i + 1 >= code.size()) {
            pending += c;
            ++i;
            continue;
        }
        const QChar next = code[i + 1];
        i += 2;
        switch (next.toUpper().unicode()) {
        case 'L': flush(); reader.startSection(&reader.sections.left); break;
        case 'C': flush(); reader.startSection(&reader.sections.center); break;
        case 'R': flush(); reader.startSection(&reader.sections.right); break;
        case 'B': flush(); reader.style.bold = !reader.style.bold; break;
        case 'I': flush(); reader.style.italic = !reader.style.italic; break;
        case 'U': flush(); reader.style.underline = !reader.style.underline; break;
        case 'S': flush(); reader.style.strikeOut = !reader.style.strikeOut; break;
        case '"': flush(); i = readFont(code, i, reader.style); break;
        default:
            if (next.isDigit()) {
                flush();
                qsizetype end = i - 1;
                while (end < code.size() && code[end].isDigit() && end < i + 1)
                    ++end;
                reader.style.pointSize = code.mid(i - 1, end - (i - 1)).toInt();
                i = end;
            } else {
                pending += fieldText(next, context);
            }
            break;
        }
    }
    flush();
    return reader.sections;
}

QString sectionText(const std::vector<TextRun> &runs)
{
    QString text;
    for (const TextRun &run : runs)
        text += run.text;
    return text;
}

} // namespace kz::sheet
