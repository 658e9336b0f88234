#include "recaps_window.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/minute/minute_statistics.h"
#include "estimating/quotation/special_columns.h"
#include "estimating/recalc/column_formulas_run.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kz {

namespace {

QString taskLabel(EstimateContext &estimate, const QString &task)
{
    db::Recordset row = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRIndex = ?"), {task}, db::RecordsetType::Snapshot);
    return row.eof() ? QString() : row.value(0).toString().trimmed();
}

// "Récapitulatif de la tâche : Fondations [lignes 2 à 3]".
QString recapTitle(EstimateContext &estimate, const RecapRange &range)
{
    QString title = msg(5668) + QLatin1Char(' ') + msg(5350) + QStringLiteral(" : ") + taskLabel(estimate, range.task);
    if (range.RecapFirstLine > 0 && range.RecapLastLine > 0)
        title += QLatin1Char(' ') + msg(652) + QLatin1Char(' ') + QString::number(range.RecapFirstLine)
                 + QLatin1Char(' ') + msg(786) + QLatin1Char(' ') + QString::number(range.RecapLastLine)
                 + QLatin1Char(']');
    return title;
}

} // namespace

Recaps::Recaps(EstimateContext &estimate, const RecapRange &range, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(msg(5671));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QGridLayout(this);
    m_title = new QLabel(recapTitle(estimate, range));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setWordWrap(true);
    layout->addWidget(m_title, 0, 0, 1, 2);
    m_sellingCaption = new QLabel(msg(5463) + QLatin1Char(' ') + estimate.window().MasterMoney);
    m_sellingTotal = new QLabel(DotToDecimalSeparator(QString::number(range.RecapSellingTotal, 'f', 2)));
    m_sellingTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_sellingCaption, 1, 0);
    layout->addWidget(m_sellingTotal, 1, 1);
    m_sellingCaption->setVisible(PVColsAreShown());
    m_sellingTotal->setVisible(PVColsAreShown());
    auto *close = new QPushButton(msg(244));
    close->setDefault(true);
    layout->addWidget(close, 2, 1, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 160);
}

QString Recaps::titleText() const
{
    return m_title->text();
}

QString Recaps::sellingTotalText() const
{
    return m_sellingTotal->isVisibleTo(this) ? m_sellingTotal->text() : QString();
}

void StatMeUp(EstimateContext &estimate, const RecapRange &range)
{
    const WindowsDisabledGuard disabled;
    // Lines changed since the statistics were last shown take their user
    // columns' formulas first.
    if (estimate.document().NeedAStatisticRefresh == -1 && ApplyColumnFormulasToLines(estimate))
        estimate.document().NeedAStatisticRefresh = 0;
    Recaps window(estimate, range, QApplication::activeWindow());
    window.exec();
    estimate.processEvents();
}

} // namespace kz
