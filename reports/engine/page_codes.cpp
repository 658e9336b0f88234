/*
 * Turns the look of a cell and its typed text into one header or footer code string, and supplies
 * the paper texts and the bounded margin of the page set-up. The functions share no state and do
 * not depend on each other, so they can be called in any order.
 */
#include "page_codes.h"

#include "platform/sheet/cell_format.h"

#include <algorithm>
#include <cmath>

namespace kz::report {

QString headerFooterCode(const sheet::CellFormat &look, const QString &text, const QString &defaultFont,
                         int pointSize)
{
    QString code;
    // Exactly one alignment code opens the string; an alignment other than centre or right,
    // general included, falls back to left.
    switch (look.horizontal) {
    case sheet::HorizontalAlignment::Center: code = QStringLiteral("&C"); break;
    case sheet::HorizontalAlignment::Right: code = QStringLiteral("&R"); break;
    default: code = QStringLiteral("&L"); break;
    }
    const QString font = look.fontName.isEmpty() ? defaultFont : look.fontName;
    // The cell's font size is in twentieths of a point: 240 gives 12. A size of 600 gives 30 and
    // is then cut to 24 by the clamp below, which also keeps the number within its two digits (8
    // is written 08).
    const int points = look.fontSize > 0 ? int(std::lround(look.fontSize / 20.0)) : pointSize;
    // arg() applies to the "%1" literal alone, so a percent sign in a font name is never taken for
    // a placeholder.
    code += QStringLiteral("&\"") + font + QStringLiteral("\"&")
          + QStringLiteral("%1").arg(std::clamp(points, 4, 24), 2, 10, QLatin1Char('0'));
    if (look.bold)
        code += QStringLiteral("&B");
    if (look.italic)
        code += QStringLiteral("&I");
    if (look.underline)
        code += QStringLiteral("&U");
    if (look.strikeOut)
        code += QStringLiteral("&S");
    return code + text.trimmed();
}

const QStringList &paperTexts()
{
    // The position is the paper code minus one (A4, code 9, stands at 8), so an entry put in or
    // taken out anywhere but at the end shifts the codes after it.
    static const QStringList texts = {
        QStringLiteral("Letter (21.59 x 27.94 cm)"),
        QStringLiteral("LetterSmall (21.59 x 27.94 cm)"),
        QStringLiteral("Tabloid US (27.94 x 43.18 cm)"),
        QStringLiteral("Ledger US (43.18 x 27.94 cm)"),
        QStringLiteral("Legal US (21.59 x 35.56 cm)"),
        QStringLiteral("Statement US (13.97 x 21.59 cm)"),
        QStringLiteral("Executive US (19.05 x 25.04 cm)"),
        QStringLiteral("A3 (29.7 x 42 cm)"),
        QStringLiteral("A4 (21 x 29.7 cm)"),
        QStringLiteral("A4Small (21 x 29.7 cm)"),
        QStringLiteral("A5 (14.8 x 21 cm)"),
        QStringLiteral("B4 (25 x 35.3 cm)"),
        QStringLiteral("B5 (17.65 x 25 cm)"),
        QStringLiteral("Folio US (21.59 x 33.02 cm)"),
        QStringLiteral("Quarto US (21.5 x 27.5 cm)"),
        QStringLiteral("10x14 (25.4 x 35.56 cm)"),
        QStringLiteral("11x17 (27.94 x 43.18 cm)"),
        QStringLiteral("Note US (21.59 x 27.94 cm)"),
        QStringLiteral("Enveloppe US # 9 (9.84 x 22.54 cm)"),
        QStringLiteral("Enveloppe US  # 10 (10.48 x 24.13 cm)"),
        QStringLiteral("Enveloppe US # 11 (11.43 x 26.35 cm)"),
        QStringLiteral("Enveloppe US # 12 (12.38 x 27.94 cm)"),
        QStringLiteral("Enveloppe US # 14 (12.7 x 29.21 cm)"),
        QStringLiteral("Sheet US C size"),
        QStringLiteral("Sheet US D size"),
        QStringLiteral("Sheet US E size"),
        QStringLiteral("Envelope DL (11 x 22 cm)"),
        QStringLiteral("Envelope C5 (16.2 x 22.9 cm)"),
        QStringLiteral("Envelope C3 (32.4 x 45.8 cm)"),
        QStringLiteral("Envelope C4 (22.9 x 32.4 cm)"),
        QStringLiteral("Envelope C6 (11.4 x 16.2 cm)"),
        QStringLiteral("Envelope C65 (11.4 x 22.9 cm)"),
        QStringLiteral("Envelope B4 (25.0 x 35.3 cm)"),
        QStringLiteral("Envelope B5 (17.6 x 25 cm)"),
        QStringLiteral("Envelope B6 (17.6 x 12.5 cm)"),
        QStringLiteral("Envelope Italy (11 x 23 cm)"),
        QStringLiteral("Monarch (9.84 x 19.5 cm)"),
        QStringLiteral("Personal (9.20 x 16.51 cm)"),
        QStringLiteral("Fanfold US (37.78 x 27.94 cm)"),
        QStringLiteral("Fanfold German (21.59 x 30.48 cm)"),
        QStringLiteral("Fanfold German Legal (21.59 x 33.02 cm)"),
    };
    return texts;
}

int headerMarginMm(double value)
{
    if (value <= 0)
        return 10;
    // The test above sees the value before rounding, so 0.4 gives 0 and not the default of 10;
    // 12.5 gives 13.
    return std::min(50, int(std::lround(value)));
}

} // namespace kz::report
