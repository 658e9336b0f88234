#include "sheet_dialogs.h"

#include "area_text.h"
#include "format_edit.h"
#include "goto_target.h"
#include "sheet_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kz::sheet {

namespace {

QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QPushButton *namedButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The window manager writes a dialog's title in its own font, often bold and
// a little larger than ours, between the window's icon and its buttons, with
// some margin: a dialog no wider than its fields would have its title
// shortened ("Largeur ...colonne"). The dialog takes the width its title needs.
void giveTitleRoom(QDialog *dialog)
{
    QFont bold = dialog->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int frame = 6 * (metrics.height() + 4); // icon, minimise, maximise, close and the margins
    const int titleWidth = metrics.horizontalAdvance(dialog->windowTitle()) * 5 / 4 + frame;
    dialog->setMinimumWidth(std::max(dialog->minimumSizeHint().width(), titleWidth));
}

} // namespace

// Row height and column width
// ---------------------------

struct RowColumnSizeDialog::Impl
{
    Kind kind;
    Workbook &workbook;
    int sheet;
    Area selection;
    QDoubleSpinBox *size = nullptr;
};

RowColumnSizeDialog::RowColumnSizeDialog(Kind kind, Workbook &workbook, int sheet, const Area &selection,
                                         QWidget *parent)
    : QDialog(parent), d(new Impl{kind, workbook, sheet, selection})
{
    const bool rows = kind == Kind::RowHeight;
    setWindowTitle(rows ? QStringLiteral("Hauteur de ligne") : QStringLiteral("Largeur de colonne"));
    d->size = new QDoubleSpinBox;
    d->size->setObjectName(QStringLiteral("size"));
    d->size->setRange(0, rows ? 409 : 255);
    d->size->setDecimals(2);
    const std::optional<double> common =
        rows ? commonRowHeight(workbook, sheet, selection.firstRow, selection.lastRow)
             : commonColumnWidth(workbook, sheet, selection.firstColumn, selection.lastColumn);
    if (common)
        d->size->setValue(*common);
    else
        d->size->clear();
    auto *form = new QFormLayout(this);
    form->addRow(rows ? QStringLiteral("Hauteur de ligne :") : QStringLiteral("Largeur de colonne :"), d->size);
    form->addRow(okCancel(this));
    giveTitleRoom(this);
}

RowColumnSizeDialog::~RowColumnSizeDialog() = default;
void RowColumnSizeDialog::setSize(double size) { d->size->setValue(size); }
double RowColumnSizeDialog::size() const { return d->size->value(); }

void RowColumnSizeDialog::apply()
{
    // A size of 0 hides, as dragging a heading shut does.
    const Area &s = d->selection;
    if (d->kind == Kind::RowHeight) {
        d->workbook.setRowHeight(d->sheet, s.firstRow, s.lastRow, size() * 20);
        d->workbook.setRowsHidden(d->sheet, s.firstRow, s.lastRow, size() == 0);
    } else {
        d->workbook.setColumnWidth(d->sheet, s.firstColumn, s.lastColumn, size());
        d->workbook.setColumnsHidden(d->sheet, s.firstColumn, s.lastColumn, size() == 0);
    }
}

void RowColumnSizeDialog::accept()
{
    apply();
    QDialog::accept();
}

// Define name
// -----------

struct DefineNameDialog::Impl
{
    Workbook &workbook;
    QListWidget *list = nullptr;
    QLineEdit *name = nullptr;
    QLineEdit *definition = nullptr;
    QLabel *message = nullptr;

    void refresh()
    {
        list->clear();
        for (int n = 1; n <= workbook.nameCount(); ++n)
            list->addItem(workbook.nameAt(n));
    }
};

DefineNameDialog::DefineNameDialog(Workbook &workbook, const QString &suggestion, QWidget *parent)
    : QDialog(parent), d(new Impl{workbook})
{
    setWindowTitle(QStringLiteral("Définir un nom"));
    d->list = new QListWidget;
    d->name = new QLineEdit;
    d->name->setObjectName(QStringLiteral("name"));
    d->definition = new QLineEdit(suggestion);
    d->definition->setObjectName(QStringLiteral("definition"));
    d->message = new QLabel;
    auto *add = namedButton(QStringLiteral("Ajouter"), "add");
    auto *remove = namedButton(QStringLiteral("Supprimer"), "remove");
    auto *close = namedButton(QStringLiteral("Fermer"), "close");
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Nom :"), d->name);
    form->addRow(d->list);
    form->addRow(QStringLiteral("Fait référence à :"), d->definition);
    form->addRow(d->message);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(close);
    form->addRow(buttons);
    connect(d->list, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        d->name->setText(name);
        d->definition->setText(d->workbook.nameDefinition(name));
    });
    connect(add, &QPushButton::clicked, this, [this] { addName(d->name->text(), d->definition->text()); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteName(d->name->text()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    d->refresh();
    giveTitleRoom(this);
}

DefineNameDialog::~DefineNameDialog() = default;

SheetError DefineNameDialog::addName(const QString &name, const QString &definition)
{
    QString formula = definition.trimmed();
    if (formula.startsWith(u'='))
        formula.remove(0, 1);
    const SheetError error = d->workbook.defineName(name.trimmed(), formula);
    d->message->setText(error == SheetError::None ? QString() : QStringLiteral("Nom ou référence non valide."));
    d->refresh();
    return error;
}

SheetError DefineNameDialog::deleteName(const QString &name)
{
    const SheetError error = d->workbook.deleteName(name.trimmed());
    d->refresh();
    return error;
}

QStringList DefineNameDialog::names() const
{
    QStringList names;
    for (int n = 1; n <= d->workbook.nameCount(); ++n)
        names << d->workbook.nameAt(n);
    return names;
}

// Find and replace
// ----------------

struct FindReplaceDialog::Impl
{
    SheetView &view;
    QLineEdit *find = nullptr;
    QLineEdit *replacement = nullptr;
    QCheckBox *matchCase = nullptr;
    QLabel *message = nullptr;

    Area searchArea() const
    {
        const Area selection = view.selection();
        if (selection.rowCount() > 1 || selection.columnCount() > 1)
            return selection;
        const Workbook &workbook = *view.workbook();
        return {1, 1, std::max(1, workbook.lastRow(view.sheet())), std::max(1, workbook.lastColumn(view.sheet()))};
    }
};

FindReplaceDialog::FindReplaceDialog(SheetView &view, QWidget *parent) : QDialog(parent), d(new Impl{view})
{
    setWindowTitle(QStringLiteral("Rechercher et remplacer"));
    d->find = new QLineEdit;
    d->replacement = new QLineEdit;
    d->matchCase = new QCheckBox(QStringLiteral("Respecter la casse"));
    d->message = new QLabel;
    auto *next = namedButton(QStringLiteral("Suivant"), "findNext");
    auto *replace = namedButton(QStringLiteral("Remplacer"), "replace");
    auto *all = namedButton(QStringLiteral("Remplacer tout"), "replaceAll");
    auto *close = namedButton(QStringLiteral("Fermer"), "close");
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Rechercher :"), d->find);
    form->addRow(QStringLiteral("Remplacer par :"), d->replacement);
    form->addRow(d->matchCase);
    form->addRow(d->message);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {next, replace, all, close})
        buttons->addWidget(button);
    form->addRow(buttons);
    connect(next, &QPushButton::clicked, this, [this] {
        d->message->setText(findNext() ? QString() : QStringLiteral("Texte introuvable."));
    });
    connect(replace, &QPushButton::clicked, this, [this] { replaceCurrent(); });
    connect(all, &QPushButton::clicked, this, [this] {
        d->message->setText(QStringLiteral("%1 cellule(s) remplacée(s).").arg(replaceAll()));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    giveTitleRoom(this);
}

FindReplaceDialog::~FindReplaceDialog() = default;

void FindReplaceDialog::setTexts(const QString &find, const QString &replacement, bool matchCase)
{
    d->find->setText(find);
    d->replacement->setText(replacement);
    d->matchCase->setChecked(matchCase);
}

bool FindReplaceDialog::findNext()
{
    Workbook *workbook = d->view.workbook();
    if (!workbook || d->find->text().isEmpty())
        return false;
    const Area area = d->searchArea();
    const bool inArea = area.contains(d->view.activeRow(), d->view.activeColumn());
    // Start just after the active cell, row by row, and wrap round once.
    CellPosition from{area.firstRow, area.firstColumn};
    if (inArea) {
        from = {d->view.activeRow(), d->view.activeColumn() + 1};
        if (from.column > area.lastColumn)
            from = {from.row + 1, area.firstColumn};
    }
    std::optional<CellPosition> found;
    if (from.row <= area.lastRow)
        found = workbook->findText(d->view.sheet(), area, d->find->text(), from, d->matchCase->isChecked());
    if (!found)
        found = workbook->findText(d->view.sheet(), area, d->find->text(), {area.firstRow, area.firstColumn},
                                   d->matchCase->isChecked());
    if (!found)
        return false;
    if (area.rowCount() > 1 || area.columnCount() > 1) {
        if (d->view.selection() == area)
            d->view.setSelection(area, found->row, found->column);
        else
            d->view.setActiveCell(found->row, found->column);
    }
    d->view.showActiveCell();
    return true;
}

bool FindReplaceDialog::replaceCurrent()
{
    Workbook *workbook = d->view.workbook();
    const Area cell{d->view.activeRow(), d->view.activeColumn(), d->view.activeRow(), d->view.activeColumn()};
    const bool replaced = workbook && workbook->replaceText(d->view.sheet(), cell, d->find->text(),
                                                            d->replacement->text(), d->matchCase->isChecked())
                                          > 0;
    findNext();
    return replaced;
}

int FindReplaceDialog::replaceAll()
{
    Workbook *workbook = d->view.workbook();
    if (!workbook || d->find->text().isEmpty())
        return 0;
    const int count = workbook->replaceText(d->view.sheet(), d->searchArea(), d->find->text(),
                                            d->replacement->text(), d->matchCase->isChecked());
    d->view.viewport()->update();
    return count;
}

// Go to
// -----

struct GoToDialog::Impl
{
    SheetView &view;
    QListWidget *names = nullptr;
    QLineEdit *reference = nullptr;
};

GoToDialog::GoToDialog(SheetView &view, QWidget *parent) : QDialog(parent), d(new Impl{view})
{
    setWindowTitle(QStringLiteral("Atteindre"));
    d->names = new QListWidget;
    if (const Workbook *workbook = view.workbook())
        for (int n = 1; n <= workbook->nameCount(); ++n)
            d->names->addItem(workbook->nameAt(n));
    d->reference = new QLineEdit;
    d->reference->setObjectName(QStringLiteral("reference"));
    connect(d->names, &QListWidget::currentTextChanged, d->reference, &QLineEdit::setText);
    auto *form = new QFormLayout(this);
    form->addRow(d->names);
    form->addRow(QStringLiteral("Référence :"), d->reference);
    form->addRow(okCancel(this));
    giveTitleRoom(this);
}

GoToDialog::~GoToDialog() = default;
void GoToDialog::setReference(const QString &text) { d->reference->setText(text); }

bool GoToDialog::go()
{
    const Workbook *workbook = d->view.workbook();
    if (!workbook)
        return false;
    const std::optional<GoToTarget> target = goToTarget(*workbook, d->view.sheet(), d->reference->text());
    if (!target)
        return false;
    d->view.setSheet(target->sheet);
    d->view.setSelection(target->area);
    d->view.showActiveCell();
    return true;
}

void GoToDialog::accept()
{
    if (go())
        QDialog::accept();
    else
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Référence non valide."));
}

// Object format
// -------------

struct ObjectFormatDialog::Impl
{
    Workbook &workbook;
    int sheet;
    DrawnObject object;      // id 0 when the dialog found no such object
    QComboBox *colour = nullptr;
    QComboBox *style = nullptr;
    QLineEdit *text = nullptr;
};

ObjectFormatDialog::ObjectFormatDialog(Workbook &workbook, int sheet, int objectId, QWidget *parent)
    : QDialog(parent), d(new Impl{workbook, sheet, {}})
{
    setWindowTitle(QStringLiteral("Format de l'objet"));
    for (const DrawnObject &object : workbook.objects(sheet))
        if (object.id == objectId)
            d->object = object;
    d->colour = new QComboBox;
    for (int index = 1; index <= 56; ++index) {
        QPixmap swatch(24, 12);
        swatch.fill(QColor::fromRgb(workbook.paletteColor(index)));
        d->colour->addItem(QIcon(swatch), QString(), QVariant::fromValue(uint(workbook.paletteColor(index))));
    }
    d->style = new QComboBox;
    d->style->addItems({QStringLiteral("Continu"), QStringLiteral("Tirets"), QStringLiteral("Pointillés")});
    d->text = new QLineEdit(d->object.text);
    setColour(d->object.color);
    setLineStyle(d->object.lineStyle);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Couleur :"), d->colour);
    form->addRow(QStringLiteral("Trait :"), d->style);
    form->addRow(QStringLiteral("Texte :"), d->text);
    form->addRow(okCancel(this));
    giveTitleRoom(this);
}

ObjectFormatDialog::~ObjectFormatDialog() = default;

void ObjectFormatDialog::setColour(QRgb colour)
{
    const int index = d->colour->findData(QVariant::fromValue(uint(colour)));
    if (index >= 0) {
        d->colour->setCurrentIndex(index);
        return;
    }
    d->colour->addItem(QString(), QVariant::fromValue(uint(colour)));
    d->colour->setCurrentIndex(d->colour->count() - 1);
}

void ObjectFormatDialog::setLineStyle(int style) { d->style->setCurrentIndex(std::clamp(style, 0, 2)); }
void ObjectFormatDialog::setText(const QString &text) { d->text->setText(text); }

int ObjectFormatDialog::apply()
{
    if (d->object.id == 0)
        return 0;
    DrawnObject changed = d->object;
    changed.color = d->colour->currentData().toUInt();
    changed.lineStyle = d->style->currentIndex();
    changed.text = d->text->text();
    if (d->workbook.setObject(d->sheet, d->object.id, changed) != SheetError::None)
        return 0;
    d->object = changed;
    return d->object.id;
}

void ObjectFormatDialog::accept()
{
    apply();
    QDialog::accept();
}

} // namespace kz::sheet
