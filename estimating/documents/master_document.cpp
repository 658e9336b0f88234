/*
 * Builds the names of the styles a written document takes from the message table, and tests a
 * candidate file against them. The test goes from the gravest lack to the least: a package that
 * does not open, then no bookmark, then missing styles, which are gathered so that the user reads
 * them in one message.
 */
#include "master_document.h"

#include "common/folders.h"
#include "common/message_table.h"

#include "platform/office/word_package.h"

#include <QDir>
#include <QStringList>

namespace kz {

namespace {

const QString kSummaryBookmark = QStringLiteral("summary");
// The heading styles of the first seven levels and the tables' style: a
// master without them would give a document of unstyled text.
constexpr int kRequiredStyles[] = {6307, 6308, 6309, 6310, 6311, 6312, 6313, 5045};

} // namespace

QString installedMasterDocumentPath()
{
    return ProgramPath + QStringLiteral("KZMasterDocument.docx");
}

// The name is a stem from the message table and the level: level 2 after the stem "Titre devis"
// gives "Titre devis 2".
QString taskHeadingStyle(int level)
{
    return msg(6306) + QLatin1Char(' ') + QString::number(level);
}

QString minuteTableParagraphStyle(int level)
{
    return QStringLiteral("TM ") + QString::number(level);
}

QString minuteTableStyle()
{
    return msg(5045);
}

QString masterDocumentFault(const QString &path)
{
    const QString heading = msg(4103) + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QStringLiteral("\n\n");
    office::WordPackage master;
    if (!master.open(path).ok())
        return heading + msg(529);
    if (master.findBookmark(kSummaryBookmark) < 0)
        return heading + msg(528);
    QStringList missing;
    for (const int style : kRequiredStyles)
        if (!master.hasParagraphStyle(msg(style)))
            missing << msg(style);
    if (!missing.isEmpty())
        return heading + msg(529) + QLatin1Char('\n') + missing.join(QStringLiteral(", "));
    return {};
}

} // namespace kz
