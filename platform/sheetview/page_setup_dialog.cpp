#include "page_setup_dialog.h"

#include "area_text.h"
#include "platform/sheet/cell_address.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kz::sheet {

namespace {

struct PaperName
{
    int code;
    const char *name;
};

constexpr PaperName kPaperNames[] = {
    {1, "Lettre"}, {3, "Tabloïd"}, {4, "Registre"}, {5, "Légal"}, {6, "Relevé"}, {7, "Exécutif"},
    {8, "A3"},     {9, "A4"},      {11, "A5"},      {12, "B4"},   {13, "B5"},    {27, "Enveloppe DL"},
    {28, "Enveloppe C5"}, {30, "Enveloppe C4"},
};

QString paperLabel(int code)
{
    for (const PaperName &paper : kPaperNames)
        if (paper.code == code)
            return QString::fromUtf8(paper.name);
    const QSizeF size = paperSize(code);
    return QStringLiteral("Format %1 (%2 × %3 mm)")
        .arg(code)
        .arg(qRound(size.width() * 25.4 / 72))
        .arg(qRound(size.height() * 25.4 / 72));
}

QDoubleSpinBox *inches(double value, const char *name)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(0, 20);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setValue(value);
    return box;
}

QString rangeOfTitles(int first, int last, bool rows)
{
    if (first < 1)
        return QString();
    return rows ? areaText({first, 1, last, kMaxColumns}) : areaText({1, first, kMaxRows, last});
}

} // namespace

struct PageSetupDialog::Impl
{
    PageSetup original;
    QComboBox *paper = nullptr;
    QRadioButton *portrait = nullptr, *landscape = nullptr;
    QRadioButton *byScale = nullptr, *byFit = nullptr;
    QSpinBox *scale = nullptr, *fitWidth = nullptr, *fitHeight = nullptr;
    QDoubleSpinBox *left = nullptr, *right = nullptr, *top = nullptr, *bottom = nullptr;
    QDoubleSpinBox *headerMargin = nullptr, *footerMargin = nullptr;
    QLineEdit *header = nullptr, *footer = nullptr;
    QCheckBox *centreAcross = nullptr, *centreDown = nullptr, *gridLines = nullptr, *headings = nullptr;
    QCheckBox *blackAndWhite = nullptr;
    QSpinBox *firstPage = nullptr;
    QLineEdit *printAreas = nullptr, *titleRows = nullptr, *titleColumns = nullptr;

    QWidget *pagePage();
    QWidget *marginsPage();
    QWidget *sheetPage();
};

QWidget *PageSetupDialog::Impl::pagePage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    paper = new QComboBox;
    for (int code = 1; isKnownPaper(code); ++code)
        paper->addItem(paperLabel(code), code);
    paper->setCurrentIndex(std::max(0, paper->findData(original.paper)));
    portrait = new QRadioButton(QStringLiteral("Portrait"));
    landscape = new QRadioButton(QStringLiteral("Paysage"));
    (original.landscape ? landscape : portrait)->setChecked(true);
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(portrait);
    orientation->addWidget(landscape);
    byScale = new QRadioButton(QStringLiteral("Réduire/agrandir à (%)"));
    byFit = new QRadioButton(QStringLiteral("Ajuster à (pages en largeur, en hauteur ; 0 : sans limite)"));
    (original.fitToPages ? byFit : byScale)->setChecked(true);
    auto spin = [](int low, int high, int value) {
        auto *box = new QSpinBox;
        box->setRange(low, high);
        box->setValue(value);
        return box;
    };
    scale = spin(10, 400, original.scale);
    fitWidth = spin(0, 999, original.fitWidth);
    fitHeight = spin(0, 999, original.fitHeight);
    firstPage = spin(1, 32767, original.firstPageNumber);
    auto *fit = new QHBoxLayout;
    fit->addWidget(fitWidth);
    fit->addWidget(fitHeight);
    form->addRow(QStringLiteral("Papier"), paper);
    form->addRow(QStringLiteral("Orientation"), orientation);
    form->addRow(byScale, scale);
    form->addRow(byFit, fit);
    form->addRow(QStringLiteral("Premier numéro de page"), firstPage);
    return page;
}

QWidget *PageSetupDialog::Impl::marginsPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    left = inches(original.leftMargin, "left");
    right = inches(original.rightMargin, "right");
    top = inches(original.topMargin, "top");
    bottom = inches(original.bottomMargin, "bottom");
    headerMargin = inches(original.headerMargin, "headerMargin");
    footerMargin = inches(original.footerMargin, "footerMargin");
    header = new QLineEdit(original.header);
    footer = new QLineEdit(original.footer);
    centreAcross = new QCheckBox(QStringLiteral("Centrer horizontalement"));
    centreAcross->setChecked(original.centerHorizontally);
    centreDown = new QCheckBox(QStringLiteral("Centrer verticalement"));
    centreDown->setChecked(original.centerVertically);
    form->addRow(QStringLiteral("Gauche (pouces)"), left);
    form->addRow(QStringLiteral("Droite (pouces)"), right);
    form->addRow(QStringLiteral("Haut (pouces)"), top);
    form->addRow(QStringLiteral("Bas (pouces)"), bottom);
    form->addRow(QStringLiteral("En-tête (pouces)"), headerMargin);
    form->addRow(QStringLiteral("Pied de page (pouces)"), footerMargin);
    form->addRow(QStringLiteral("En-tête"), header);
    form->addRow(QStringLiteral("Pied de page"), footer);
    form->addRow(centreAcross);
    form->addRow(centreDown);
    return page;
}

QWidget *PageSetupDialog::Impl::sheetPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    printAreas = new QLineEdit(areasText(original.printAreas));
    titleRows = new QLineEdit(rangeOfTitles(original.titleFirstRow, original.titleLastRow, true));
    titleColumns = new QLineEdit(rangeOfTitles(original.titleFirstColumn, original.titleLastColumn, false));
    gridLines = new QCheckBox(QStringLiteral("Quadrillage"));
    gridLines->setChecked(original.gridLines);
    headings = new QCheckBox(QStringLiteral("En-têtes de lignes et de colonnes"));
    headings->setChecked(original.headings);
    blackAndWhite = new QCheckBox(QStringLiteral("Noir et blanc"));
    blackAndWhite->setChecked(original.blackAndWhite);
    form->addRow(QStringLiteral("Zone d'impression"), printAreas);
    form->addRow(QStringLiteral("Lignes à répéter en haut"), titleRows);
    form->addRow(QStringLiteral("Colonnes à répéter à gauche"), titleColumns);
    form->addRow(gridLines);
    form->addRow(headings);
    form->addRow(blackAndWhite);
    return page;
}

PageSetupDialog::PageSetupDialog(const PageSetup &setup, QWidget *parent)
    : QDialog(parent), d(new Impl{setup})
{
    setWindowTitle(QStringLiteral("Mise en page"));
    auto *tabs = new QTabWidget;
    tabs->addTab(d->pagePage(), QStringLiteral("Page"));
    tabs->addTab(d->marginsPage(), QStringLiteral("Marges, en-tête et pied"));
    tabs->addTab(d->sheetPage(), QStringLiteral("Feuille"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

PageSetupDialog::~PageSetupDialog() = default;

PageSetup PageSetupDialog::pageSetup() const
{
    PageSetup setup = d->original;
    setup.paper = d->paper->currentData().toInt();
    setup.landscape = d->landscape->isChecked();
    setup.fitToPages = d->byFit->isChecked();
    setup.scale = d->scale->value();
    setup.fitWidth = d->fitWidth->value();
    setup.fitHeight = d->fitHeight->value();
    setup.leftMargin = d->left->value();
    setup.rightMargin = d->right->value();
    setup.topMargin = d->top->value();
    setup.bottomMargin = d->bottom->value();
    setup.headerMargin = d->headerMargin->value();
    setup.footerMargin = d->footerMargin->value();
    setup.header = d->header->text();
    setup.footer = d->footer->text();
    setup.centerHorizontally = d->centreAcross->isChecked();
    setup.centerVertically = d->centreDown->isChecked();
    setup.gridLines = d->gridLines->isChecked();
    setup.headings = d->headings->isChecked();
    setup.firstPageNumber = d->firstPage->value();
    setup.blackAndWhite = d->blackAndWhite->isChecked();
    const auto areas = parseAreasText(d->printAreas->text().remove(u'$'));
    setup.printAreas = d->printAreas->text().trimmed().isEmpty() || !areas ? std::vector<Area>{} : *areas;
    const auto rows = parseAreaText(d->titleRows->text().remove(u'$'));
    setup.titleFirstRow = rows ? rows->firstRow : 0;
    setup.titleLastRow = rows ? rows->lastRow : 0;
    const auto columns = parseAreaText(d->titleColumns->text().remove(u'$'));
    setup.titleFirstColumn = columns ? columns->firstColumn : 0;
    setup.titleLastColumn = columns ? columns->lastColumn : 0;
    return setup;
}

bool PageSetupDialog::isValid(QString *message) const
{
    struct Field
    {
        const QLineEdit *edit;
        const char *text;
    };
    const Field fields[] = {{d->printAreas, "La zone d'impression n'est pas valide."},
                            {d->titleRows, "Les lignes à répéter ne sont pas valides."},
                            {d->titleColumns, "Les colonnes à répéter ne sont pas valides."}};
    for (const Field &field : fields)
        if (!field.edit->text().trimmed().isEmpty() && !parseAreasText(field.edit->text().remove(u'$'))) {
            if (message)
                *message = QString::fromUtf8(field.text);
            return false;
        }
    return true;
}

void PageSetupDialog::accept()
{
    QString message;
    if (!isValid(&message)) {
        QMessageBox::warning(this, windowTitle(), message);
        return;
    }
    QDialog::accept();
}

} // namespace kz::sheet
