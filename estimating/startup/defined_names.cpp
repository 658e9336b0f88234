#include "defined_names.h"

#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/separators.h"
#include "common/workbook_files.h"
#include "estimating/estimate/window_registry.h"

#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"
#include "estimating/documents/estimate_options.h"

namespace kz {

namespace {


// The article fields published as names: message of the name, field, and how
// the value is written.
enum class Written { Text, Whole, FourDecimals };
struct ArticleName
{
    int message;
    const char *field;
    Written written;
};
constexpr ArticleName kArticleNames[] = {
    {1034, "Description", Written::Text},     {1039, "Reference", Written::Text},
    {1036, "Familly", Written::Text},         {1033, "UserDefinedField", Written::Text},
    {1035, "Supplier", Written::Text},        {1044, "Unit", Written::Text},
    {1037, "Currencies", Written::Whole},     {1042, "SupplyKind", Written::Whole},
    {1043, "KindOfWork", Written::Whole},     {1041, "WorkTime", Written::FourDecimals},
    {1038, "HardPrice", Written::FourDecimals}, {1040, "PriceOff", Written::FourDecimals},
};

QString definitionOf(const db::Value &value, Written written)
{
    switch (written) {
    case Written::Text: return sheet::textConstant(value.toString().trimmed());
    case Written::Whole: return QString::number(qRound64(value.toDouble()));
    case Written::FourDecimals: return QString::number(value.toDouble(), 'f', 4);
    }
    return {};
}

// The name the estimate is shown and saved under: the archive when there is one.
QString activeEstimatePath()
{
    if (!EstimateWindows.isInUse(CurrentWindowIndex))
        return {};
    const EstimateWindowSlot &slot = EstimateWindows[CurrentWindowIndex];
    return slot.WindowArchivePath.isEmpty() ? slot.WindowFilePath : slot.WindowArchivePath;
}

} // namespace

void DefineArticleNames(const db::Recordset &article)
{
    sheet::Workbook &buffer = bufferWorkbook(0);

    // Names left by an earlier article or estimate go first.
    const QString prefixOne = msg(1032).toUpper().left(4);
    const QString prefixTwo = msg(2425).toUpper().left(4);
    for (int n = buffer.nameCount(); n >= 1; --n) {
        const QString name = buffer.nameAt(n);
        const QString start = name.left(4).toUpper();
        if ((!prefixOne.isEmpty() && start == prefixOne) || (!prefixTwo.isEmpty() && start == prefixTwo)) {
            buffer.defineName(name, sheet::textConstant(msg(105)));
            buffer.deleteName(name);
        }
    }

    const QString estimate = activeEstimatePath();
    buffer.defineName(msg(2427), sheet::textConstant(FileNameOfPath(estimate)));
    buffer.defineName(msg(2426), sheet::textConstant(FolderOfPath(estimate)));

    if (EstimateContext *active = activeEstimateContext()) {
        const EnvironmentVariables &slot = environmentVariables(*active);
        for (int i = 0; i < 100; ++i) {
            if (slot.EnvVarNames[i].trimmed().isEmpty())
                continue;
            QString value = slot.EnvVarValues[i];
            value.replace(DecimalSeparator, QStringLiteral("."));
            buffer.defineName(slot.EnvVarNames[i], value);
        }
    }

    for (const ArticleName &entry : kArticleNames) {
        try {
            const db::Value value = article.value(QString::fromLatin1(entry.field));
            if (value.isNull())
                continue;
            buffer.defineName(msg(entry.message), definitionOf(value, entry.written));
        } catch (const db::Error &) {
            // A database without the field leaves its name undefined.
        }
    }
}

} // namespace kz
