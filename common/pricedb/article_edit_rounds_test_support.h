#pragma once
// Test support: a user of the article browser in edit mode typing into his
// grid again and again, as the two users of one price database do in the
// tests of the write-back (each in his own process, or with his own
// connection). What each write ended in is counted: written, or refused with
// its message.

#include "article_browser_core.h"

#include "common/number_text.h"
#include "common/scripted_prompts.h"

#include <QMap>

namespace kz {

struct EditRounds
{
    int written = 0;
    // The messages of the refused writes, and how often each came.
    QMap<QString, int> refusals;

    int refused() const
    {
        int count = 0;
        for (const int times : refusals)
            count += times;
        return count;
    }
    // "written refused" and each message with its count: what the other
    // process prints on one line.
    QString line() const
    {
        QString text = QStringLiteral("%1 %2").arg(written).arg(refused());
        for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
            text += QStringLiteral("|%1=%2").arg(it.key()).arg(it.value());
        return text;
    }
};

// The browser of one user, in edit mode on the first page.
inline bool openForEditing(ArticleBrowserCore &core, const QString &path)
{
    if (!core.open(path, 1))
        return false;
    core.setDisplayMode(1);
    core.sizeColumns({}, true);
    return core.rowCount() > 0;
}

// Types into `column` of every row of the page, `rounds` times over; the
// text typed is `typed(round, the row's cell as shown)`. The write of each
// cell is counted in `rounds`.
template<typename Typed>
EditRounds typeRounds(ArticleBrowserCore &core, int column, int rounds, Typed typed)
{
    ScopedScriptedPrompts prompts;
    EditRounds result;
    for (int round = 1; round <= rounds; ++round) {
        for (int row = 1; row <= core.rowCount(); ++row) {
            QStringList cells = core.page()[row - 1].cells;
            cells[column] = typed(round, cells[column]);
            const qsizetype told = prompts->messageTexts().size();
            if (core.writeRow(row, cells)) {
                ++result.written;
                continue;
            }
            const QStringList messages = prompts->messageTexts().mid(told);
            ++result.refusals[messages.join(QLatin1Char('+'))];
        }
    }
    return result;
}

// The description of each article with the round appended ("Vis v7").
inline EditRounds describeRounds(ArticleBrowserCore &core, int rounds)
{
    return typeRounds(core, 2, rounds, [](int round, const QString &shown) {
        return shown.section(QStringLiteral(" v"), 0, 0) + QStringLiteral(" v%1").arg(round);
    });
}

// The work time of each article set to the round.
inline EditRounds timeRounds(ArticleBrowserCore &core, int rounds)
{
    return typeRounds(core, 12, rounds, [](int round, const QString &) { return QString::number(round); });
}

// The price of each article raised by 1 from what the row shows.
inline EditRounds raiseRounds(ArticleBrowserCore &core, int rounds)
{
    return typeRounds(core, 8, rounds, [](int, const QString &shown) {
        return DotToDecimalSeparator(QString::number(TextToDouble(shown) + 1, 'f', 2));
    });
}

} // namespace kz
