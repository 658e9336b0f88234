/*
 * Loads the family tree of a database into an editable table and writes it back as a whole on
 * Save. The constructor reads the tree once; from then on the table and the field box hold the
 * only edited copy, and nothing reaches the database before accept. The workspace and the database
 * are kept by reference, so both must outlive the dialog.
 */
#include "tree_editor.h"

#include "database_chooser.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/articles/family_tree.h"
#include "platform/db/error.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kz {

QString TreeEditorMode;

EditTheTree::EditTheTree(db::Workspace &workspace, db::Database &database, QWidget *owner)
    : QDialog(owner), m_workspace(workspace), m_database(database)
{
    setObjectName(QStringLiteral("EditTheTree"));
    setWindowTitle(msg(2283));
    setModal(true);
    DialogAnswer.clear();
    auto *layout = new QVBoxLayout(this);
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("TreeField"));
    // treeField returns the index in this box as the stored number, so the order of these four
    // entries must not change.
    m_field->addItems({msg(5720), msg(2768), msg(2756), msg(1456)});
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("Families"));
    m_table->setHorizontalHeaderLabels({msg(5720), msg(4441)});
    m_table->horizontalHeader()->setStretchLastSection(true);
    const FamilyTree tree = readFamilyTree(database);
    // Stored values 0 to 2 select their own entry; anything else, such as -1 or 7, selects the
    // last one, index 3.
    m_field->setCurrentIndex(tree.treeField >= 0 && tree.treeField <= 2 ? tree.treeField : 3);
    for (const FamilyNode &node : tree.nodes) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem(node.code));
        // The table shows only what follows the code in brackets: in "[A1] Cables" the separator
        // is at 3, and mid(5) gives "Cables".
        m_table->setItem(row, 1, new QTableWidgetItem(node.text.mid(node.text.indexOf(QStringLiteral("] ")) + 2)));
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    QPushButton *add = buttons->addButton(QStringLiteral("+"), QDialogButtonBox::ActionRole);
    QPushButton *remove = buttons->addButton(QStringLiteral("-"), QDialogButtonBox::ActionRole);
    layout->addWidget(m_field);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem);
        m_table->setItem(row, 1, new QTableWidgetItem);
        m_table->setCurrentCell(row, 0);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &EditTheTree::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EditTheTree::reject);
    resize(520, 460);
}

int EditTheTree::treeField() const
{
    return m_field->currentIndex();
}

void EditTheTree::accept()
{
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString code = m_table->item(row, 0) ? m_table->item(row, 0)->text() : QString();
        const QString text = m_table->item(row, 1) ? m_table->item(row, 1)->text() : QString();
        // Rows without a code are dropped, so a row added with "+" and left blank does no harm.
        // The code itself is passed on untrimmed.
        if (!code.trimmed().isEmpty())
            rows << qMakePair(code, text);
    }
    // Rows are handed over in code order without regard to case or outer blanks, wherever the user
    // added them: "b2" comes after "A1".
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.first.trimmed().toUpper() < b.first.trimmed().toUpper();
    });
    try {
        writeFamilyTree(m_workspace, m_database, rows, treeField());
    } catch (const db::Error &error) {
        // The dialog stays open with its rows, and DialogAnswer stays empty.
        showMessage(msg(3281) + QStringLiteral("\n\n") + error.description(), MessageIcon::Exclamation, msg(2248));
        return;
    }
    DialogAnswer = QStringLiteral("OK");
    QDialog::accept();
}

} // namespace kz
