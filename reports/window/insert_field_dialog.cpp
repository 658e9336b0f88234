/*
 * Shows a list of numbered fields and turns the chosen one into a token and a name. A short timer
 * fills the list after construction, and the row matching the given token is then selected. The
 * number and the name are cut back out of the row's text by position, so the format of the rows
 * and the code that reads them must stay in step.
 */
#include "insert_field_dialog.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "reports/engine/column_definitions.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz::report {

namespace {

constexpr int kCaption = 7558;
const QString kTokenPrefix = QStringLiteral("FIELD:");

} // namespace

bool fieldOffered(int entry)
{
    // Of 1 to 95 this leaves out 2 to 4, 25 to 33 and 35, thirteen numbers, so 82 are offered.
    return entry >= 1 && entry <= 95 && !(entry >= 2 && entry <= 4) && !(entry >= 25 && entry <= 33) && entry != 35;
}

// definitions is kept by reference and read when the timer fires, so it must still be alive then.
InsertFieldDialog::InsertFieldDialog(const ColumnDefinitions &definitions, const QString &token, QWidget *parent)
    : QDialog(parent), m_definitions(definitions), m_token(token)
{
    setObjectName(QStringLiteral("InsertField"));
    setWindowTitle(msg(kCaption));
    setWindowFlags((windowFlags() | Qt::Tool) & ~Qt::WindowContextHelpButtonHint);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("List1"));
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(msg(340), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(ok, &QPushButton::clicked, this, &InsertFieldDialog::ChooseField);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &InsertFieldDialog::ChooseField);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(360, 420);
    // The list is filled once the window shows.
    Timer1.setSingleShot(true);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &InsertFieldDialog::FillFieldList);
    Timer1.start();
}

void InsertFieldDialog::FillFieldList()
{
    Timer1.stop();
    m_list->clear();
    // A field the main program hands over without a title keeps its
    // catalogue name.
    for (int entry = 1; entry <= 95; ++entry) {
        if (!fieldOffered(entry))
            continue;
        QString name = m_definitions.RETURNColumnDefinerWorkArray(entry, QStringLiteral("ShownFieldName")).toString();
        if (name.trimmed().isEmpty())
            name = MinuteFieldCatalogue[size_t(entry)].Caption;
        // Two padded digits put each part at a fixed place: field 7 reads "[07] - " and then its
        // name. The name is appended after arg(), so a percent sign in it is left alone.
        m_list->addItem(QStringLiteral("[%1] - ").arg(entry, 2, 10, QLatin1Char('0')) + name);
    }
    // The field the column names, when the list has it.
    const QString current = m_token.size() > kTokenPrefix.size() ? m_token.mid(kTokenPrefix.size(), 2).trimmed() : QString();
    // The first row is the fallback when the token names no offered field. Numbers are compared as
    // two-character text, so "FIELD:7" would not find "[07]".
    m_list->setCurrentRow(0);
    if (!current.isEmpty())
        for (int row = 0; row < m_list->count(); ++row)
            if (m_list->item(row)->text().mid(1, 2) == current) {
                m_list->setCurrentRow(row);
                break;
            }
}

void InsertFieldDialog::ChooseField()
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // From "[12] - Champ 12" the two characters after the bracket give "FIELD:12", and the text
    // from position 6, trimmed, gives "Champ 12". Both are set before accept(), so a cancelled
    // dialog keeps the token it was given and an empty name.
    m_token = kTokenPrefix + item->text().mid(1, 2);
    m_name = item->text().mid(6).trimmed();
    accept();
}

} // namespace kz::report
