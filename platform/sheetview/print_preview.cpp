#include "print_preview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kz::sheet {

namespace {

constexpr double kScreenDotsPerInch = 96;

} // namespace

struct PrintPreview::Impl
{
    const Workbook &workbook;
    int sheet;
    PrintOptions options;
    std::unique_ptr<SheetPrinter> printer;
    int current = 0;
    QHBoxLayout *buttons = nullptr;
    QLabel *page = nullptr;
    QLabel *position = nullptr;
    QPushButton *previous = nullptr;
    QPushButton *next = nullptr;

    Impl(const Workbook &w, int s, const PrintOptions &o)
        : workbook(w), sheet(s), options(o), printer(std::make_unique<SheetPrinter>(w, s, o))
    {
    }
};

PrintPreview::PrintPreview(const Workbook &workbook, int sheet, const PrintOptions &options, QWidget *parent)
    : QDialog(parent), d(new Impl(workbook, sheet, options))
{
    setWindowTitle(QStringLiteral("Aperçu avant impression"));
    d->page = new QLabel;
    d->page->setAlignment(Qt::AlignCenter);
    auto *scroll = new QScrollArea;
    scroll->setWidget(d->page);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    d->position = new QLabel;
    d->previous = new QPushButton(QStringLiteral("Précédente"));
    d->next = new QPushButton(QStringLiteral("Suivante"));
    auto *print = new QPushButton(QStringLiteral("Imprimer..."));
    auto *close = new QPushButton(QStringLiteral("Fermer"));
    auto *buttons = d->buttons = new QHBoxLayout;
    for (QWidget *widget : {static_cast<QWidget *>(d->previous), static_cast<QWidget *>(d->next),
                            static_cast<QWidget *>(d->position)})
        buttons->addWidget(widget);
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(scroll);
    connect(d->previous, &QPushButton::clicked, this, &PrintPreview::previousPage);
    connect(d->next, &QPushButton::clicked, this, &PrintPreview::nextPage);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(print, &QPushButton::clicked, this, [this] {
        // The print dialog offers the page shown.
        PrintOptions options = d->options;
        options.currentPage = d->current + 1;
        if (printSheet(d->workbook, d->sheet, true, this, options))
            accept();
    });
    // A tall window for the page, kept whole on the screen with its frame.
    QSize size(800, 900);
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
    showPage(0);
}

PrintPreview::~PrintPreview() = default;

int PrintPreview::pageCount() const { return d->printer->pageCount(); }

void PrintPreview::addButton(QPushButton *button)
{
    // After the page position, before the stretch.
    d->buttons->insertWidget(3, button);
}

void PrintPreview::reload()
{
    d->printer = std::make_unique<SheetPrinter>(d->workbook, d->sheet, d->options);
    showPage(d->current);
}
int PrintPreview::currentPage() const { return d->current; }

void PrintPreview::showPage(int index)
{
    d->current = std::clamp(index, 0, std::max(0, pageCount() - 1));
    d->page->setPixmap(QPixmap::fromImage(pageImage(d->current, kScreenDotsPerInch)));
    d->position->setText(QStringLiteral("Page %1 sur %2").arg(d->current + 1).arg(pageCount()));
    d->previous->setEnabled(d->current > 0);
    d->next->setEnabled(d->current + 1 < pageCount());
}

void PrintPreview::nextPage() { showPage(d->current + 1); }
void PrintPreview::previousPage() { showPage(d->current - 1); }

QImage PrintPreview::pageImage(int index, double dotsPerInch) const
{
    const QSizeF paper = d->printer->layout().paper * (dotsPerInch / 72.0);
    QImage image(paper.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    d->printer->paintPage(painter, index, dotsPerInch);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(QPoint(0, 0), image.size() - QSize(1, 1)));
    return image;
}

} // namespace kz::sheet
