#include "object_properties_dialog.h"

#include "platform/sheet/drawn_objects.h"
#include "platform/sheet/workbook.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include <optional>

namespace kz::sheet {

namespace {

std::optional<DrawnObject> objectOf(const Workbook &workbook, int sheet, int id)
{
    for (const DrawnObject &object : workbook.objects(sheet))
        if (object.id == id)
            return object;
    return std::nullopt;
}

} // namespace

ObjectPropertiesDialog::ObjectPropertiesDialog(Workbook &workbook, int sheet, int id, QWidget *parent)
    : QDialog(parent), m_workbook(workbook), m_sheet(sheet), m_id(id)
{
    setObjectName(QStringLiteral("ObjectProperties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const DrawnObject object = objectOf(workbook, sheet, id).value_or(DrawnObject{});
    const bool list = object.kind == DrawnObjectKind::ListBox;
    setWindowTitle(list ? QStringLiteral("Liste déroulante") : QStringLiteral("Case à cocher"));
    m_caption = new QLineEdit(object.text);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_entries = new QPlainTextEdit(object.items.join(QLatin1Char('\n')));
    m_entries->setObjectName(QStringLiteral("entries"));
    m_linked = new QLineEdit(object.sourceRange);
    m_linked->setObjectName(QStringLiteral("linkedCell"));
    m_message = new QLabel;
    auto *form = new QFormLayout(this);
    if (list)
        form->addRow(QStringLiteral("Entrées (une par ligne) :"), m_entries);
    else
        form->addRow(QStringLiteral("Texte :"), m_caption);
    m_caption->setVisible(!list);
    m_entries->setVisible(list);
    form->addRow(QStringLiteral("Cellule liée :"), m_linked);
    form->addRow(m_message);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

bool ObjectPropertiesDialog::apply()
{
    std::optional<DrawnObject> object = objectOf(m_workbook, m_sheet, m_id);
    if (!object)
        return true;
    DrawnObject changed = *object;
    if (changed.kind == DrawnObjectKind::ListBox) {
        changed.items.clear();
        for (const QString &line : m_entries->toPlainText().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                changed.items << line.trimmed();
        changed.state = std::clamp(changed.state, 0, std::max(0, int(changed.items.size()) - 1));
    } else {
        changed.text = m_caption->text().trimmed();
    }
    changed.sourceRange = m_linked->text().trimmed();
    if (!changed.sourceRange.isEmpty() && !linkedCellOf(m_workbook, m_sheet, changed)) {
        m_message->setText(QStringLiteral("« %1 » ne désigne aucune cellule du classeur.").arg(changed.sourceRange));
        m_linked->setFocus();
        return false;
    }
    m_workbook.setObject(m_sheet, m_id, changed);
    writeLinkedCell(m_workbook, m_sheet, changed);
    return true;
}

void ObjectPropertiesDialog::accept()
{
    if (apply())
        QDialog::accept();
}

} // namespace kz::sheet
