// A group database of an older layout brought to the current one when its
// browser opens it.

#include "list_group_matrix.h"

#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "common/pricedb/group_database_upgrade.h"

#include <QApplication>

namespace kz {

// Reads the layout stage of m_path and answers whether opening may go on. A current file passes at
// once. One with narrow lines is widened yet still answers false, since the user has to open it
// again; the other older stages are rebuilt and answer true. A conversion that fails is reported
// with its reason and answers false.
bool ListGroupMatrix::UpgradeGroupDatabase()
{
    const GroupLayoutStage stage = groupLayoutStage(m_path);
    if (stage == GroupLayoutStage::Current)
        return true;
    // Called only after the wait cursor is set: it takes that cursor off before the message box,
    // and its false becomes the method's own answer.
    const auto failed = [this](const QString &reason) {
        QApplication::restoreOverrideCursor();
        showMessage(msg(3389) + QLatin1Char(' ') + m_path + QStringLiteral("\r\n\r\n") + msg(1087)
                        + QStringLiteral("\r\n\r\n") + reason,
                    MessageIcon::Critical, msg(1783));
        return false;
    };
    QString error;
    if (stage == GroupLayoutStage::NarrowLines) {
        showMessage(msg(3797), MessageIcon::Exclamation);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!widenGroupLines(m_path, error))
            return failed(error);
        QApplication::restoreOverrideCursor();
        // The user opens the database again.
        showMessage(msg(3751), MessageIcon::Information);
        return false;
    }
    const int warning = stage == GroupLayoutStage::NoReferenceIndex ? 3772 : (stage == GroupLayoutStage::FourFields ? 3770 : 3768);
    showMessage(msg(warning), MessageIcon::Exclamation);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString kept;
    if (!rebuildGroupDatabase(m_path, stage, kept, error))
        return failed(error);
    QApplication::restoreOverrideCursor();
    showMessage(msg(6727) + QLatin1Char(' ') + FolderOfPath(m_path) + kept, MessageIcon::Exclamation);
    return true;
}

} // namespace kz
