#pragma once
// The article behind a nomenclature row replaced by the article a browser
// stands on: the browser asks the active estimate window for the line the
// row names, then hands it the fields to write; the window writes them into
// that line and every line of the estimate that showed the same article,
// recalculates their tasks and shows the nomenclature again. Installed where
// the estimate windows are composed; asserts when it is not.

#include "platform/db/value.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <utility>

namespace kz {

struct NomenclatureLine
{
    // 0: a line; -1: no line (a beep when `beep`); otherwise the message
    // number that says why (1419: the rows are grouped beyond identical lines).
    int refusal = -1;
    bool beep = false;
    QString task;
    int line = 0;
    QString description, reference, freeField;
    bool groupChangeLocked = false;
    std::array<QString, 100> currencyCodes; // the estimate's currencies 1..99
};

// An attachment the new article brings: its text, or its calculation sheet
// (`feeds`: the sheet prices the line).
struct NomenclatureAttachment
{
    bool sheet = false;
    QByteArray bytes;
    bool feeds = false;
};

// What an article of an extended database brings: its extended values by
// the caption of their column (for the estimate's added columns of the same
// name), and whether its price counts as a standard cost.
struct NomenclatureExtendedValues
{
    bool extended = false;
    QList<std::pair<QString, double>> values;
    bool standardCost = false;
};

struct NomenclatureReplacement
{
    std::function<NomenclatureLine()> line;
    // Writes `fields` (Minute field name, value) into the line and its like
    // lines, stores `attachments` as theirs and puts `extended` into the
    // added columns named as their captions; false when nothing was written
    // (told).
    std::function<bool(const NomenclatureLine &, const QList<std::pair<QString, db::Value>> &fields,
                       const QList<NomenclatureAttachment> &attachments, const NomenclatureExtendedValues &extended)>
        write;
};
void installNomenclatureReplacement(NomenclatureReplacement replacement);
const NomenclatureReplacement &nomenclatureReplacement();

} // namespace kz
