#include "special_column_header_dialog.h"

#include "poste.h"

#include "common/message_table.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

enum class EntryKind { Supply, Hours, Currency };

EntryKind entriesOf(int code)
{
    switch (SpecialCode(code)) {
    case SpecialCode::LabourCost:
    case SpecialCode::LabourSelling:
    case SpecialCode::LabourHours:
    case SpecialCode::LabourQuantity:
    case SpecialCode::LabourForced:
        return EntryKind::Hours;
    case SpecialCode::CurrencyCost:
    case SpecialCode::CurrencySelling:
        return EntryKind::Currency;
    default:
        return EntryKind::Supply;
    }
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

ScriptInHeader::ScriptInHeader(EstimateContext &estimate, const SpecialColumnHeader &current, QWidget *parent)
    : QDialog(parent), m_estimate(estimate)
{
    setObjectName(QStringLiteral("ScriptInHeader"));
    setWindowTitle(QStringLiteral("Colonne spéciale du bordereau"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Somme par tâche :"), this));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("kind"));
    for (const SpecialColumnKind &kind : kSpecialColumnKinds)
        m_kind->addItem(msg(kind.message));
    layout->addWidget(m_kind);
    layout->addWidget(new QLabel(QStringLiteral("Types additionnés :"), this));
    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("entries"));
    layout->addWidget(m_entries);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(msg(340), QDialogButtonBox::AcceptRole);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const int chosen = m_kind->findText(current.caption);
    m_kind->setCurrentIndex(std::max(chosen, 0));
    parseSpecialKinds(current.kinds, m_checked);
    fillEntries();
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        m_checked.clear();
        fillEntries();
    });
    connect(m_entries, &QListWidget::itemChanged, this, [this] { updateOk(); });
}

void ScriptInHeader::fillEntries()
{
    const QSignalBlocker blocker(m_entries);
    m_entries->clear();
    EstimateRates &rates = estimateRates(m_estimate);
    try {
        kindRatesOf(m_estimate); // the names as the tables hold them now
    } catch (const db::Error &) {
    }
    const EntryKind kind = entriesOf(m_kind->currentIndex());
    for (int n = 0; n <= 99; ++n) {
        QString name;
        switch (kind) {
        case EntryKind::Supply: name = rates.SupplyKindName[size_t(n)]; break;
        case EntryKind::Hours: name = rates.HoursRateName[size_t(n)]; break;
        case EntryKind::Currency: name = rates.CurrencyCode[size_t(n)].trimmed(); break;
        }
        const bool checked = std::find(m_checked.begin(), m_checked.end(), n) != m_checked.end();
        // Kind 0 (none) and the kinds the tables name; one checked already stays listed.
        if (n != 0 && name.trimmed().isEmpty() && !checked)
            continue;
        auto *item = new QListWidgetItem(twoDigits(n) + QStringLiteral("  ") + name, m_entries);
        item->setData(Qt::UserRole, n);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    updateOk();
}

void ScriptInHeader::updateOk()
{
    bool any = false;
    for (int row = 0; row < m_entries->count() && !any; ++row)
        any = m_entries->item(row)->checkState() == Qt::Checked;
    m_ok->setEnabled(any);
}

SpecialColumnHeader ScriptInHeader::header() const
{
    SpecialColumnHeader header;
    header.caption = m_kind->currentText();
    header.kinds = QStringLiteral("ID:");
    for (int row = 0; row < m_entries->count(); ++row) {
        const QListWidgetItem *item = m_entries->item(row);
        if (item->checkState() == Qt::Checked)
            header.kinds += twoDigits(item->data(Qt::UserRole).toInt());
    }
    return header;
}

std::optional<SpecialColumnHeader> chooseSpecialColumnHeader(EstimateContext &estimate,
                                                             const SpecialColumnHeader &current)
{
    ScriptInHeader dialog(estimate, current, dynamic_cast<Poste *>(activeEstimateWindow()));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.header();
}

void registerSpecialColumnCommands()
{
    auto activeColumn = [](Poste &window) { return window.quotationView().activeColumn(); };
    auto editHeader = [activeColumn](bool fromPopUp) {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        EstimateContext &estimate = window->estimate();
        const HeaderDialog dialog = [&estimate](const SpecialColumnHeader &current) {
            return chooseSpecialColumnHeader(estimate, current);
        };
        // The pop-up of the caption rows is not there: both act on the active column.
        if (fromPopUp) {
            int column = activeColumn(*window);
            InsertSpecialCols(estimate, column, dialog);
        } else {
            AssignSpecCols(estimate, activeColumn(*window), dialog);
        }
        estimate.GiveFocusTOActiveControl();
    };
    commandRegistry().add(QStringLiteral("ID_Colonnesàdonnéesspécifiques"), "B", [editHeader] { editHeader(false); });
    commandRegistry().add(QStringLiteral("ID_SpecCols"), "B", [editHeader] { editHeader(true); });
    auto sums = [activeColumn] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            InsertSpecialFormulas(window->estimate(), activeColumn(*window));
    };
    commandRegistry().add(QStringLiteral("ID_FormulesSpécifiques"), "B", sums);
    commandRegistry().add(QStringLiteral("ID_SpecFormulas"), "B", sums);
}

} // namespace kz
