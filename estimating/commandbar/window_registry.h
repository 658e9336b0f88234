#pragma once
// The registry of open estimate windows: one slot per estimate window, numbered
// from 0, holding what belongs to the open estimate outside the window object
// (paths, environment variables, level fonts, kinds, currencies, rates, minute
// buffers and column layouts). CurrentWindowIndex names the active slot, and
// WhereAmI answers the question asked before nearly every command: which view
// the active window shows. The browsers of the price databases keep two smaller
// registries of the same kind.
//
// Slots never move while a window lives (its temporary files are named after
// its slot): the table only grows or shrinks at its end, one slot at a time,
// and never below one slot.

#include "estimating/minutecolumns/minute_column_descriptor.h"

#include <QPointer>
#include <QString>
#include <array>
#include <vector>

class QWidget;

namespace kz {

// What the registry, the interface switch and the shut-down need of an
// estimate window. The estimate window implements it.
class RegisteredEstimateWindow
{
public:
    virtual ~RegisteredEstimateWindow() = default;

    // The window's view letter: "A", "B", "T", "M", "N" or "E"; empty while it opens.
    virtual QString TheWhereAmIString() const = 0;
    // Unloads the window (its own unload handling runs).
    virtual void unloadWindow() = 0;

    // The enabled states the interface switch sets: the window, its task tree
    // and its three grids (0 quotation, 1 environment, 2 minute).
    virtual void setWindowEnabled(bool enabled) = 0;
    virtual void setTreeEnabled(bool enabled) = 0;
    virtual void setGridEnabled(int grid, bool enabled) = 0;
    virtual void focusTree() = 0;
    virtual void focusGrid(int grid) = 0;

    // The window's close command (File command 3); it may be refused by the user.
    virtual void closeEstimate() = 0;
    // Commits the window's pending minute transaction and opens the next one.
    virtual void commitAndBeginTransaction() = 0;
    // Makes the window the active MDI child and brings it to the front.
    virtual void activateWindow() = 0;
};

struct EstimateWindowSlot
{
    RegisteredEstimateWindow *SlotWindow = nullptr;
    QString WindowFilePath;
    QString WindowArchivePath;
    qint16 WindowIsZipped = 0;
    qint16 WindowInUse = 0;

    std::array<QString, 100> EnvVarNames;
    std::array<QString, 100> EnvVarValues;
    std::array<QString, 8> LevelFontName;
    std::array<qint16, 8> LevelFontSize{};
    std::array<qint16, 8> LevelFontType{};
    std::array<double, 100> SupplyKindCoeff{};
    std::array<double, 100> TimeKindCoeff{};
    std::array<double, 100> CurrencyRate{};
    std::array<QString, 100> CurrencyCode;      // fixed texts of 3 characters
    std::array<QString, 100> SupplyKindName;
    std::array<double, 100> HoursRateInBasis{};
    std::array<double, 100> HoursRateUnitPerHour{};
    std::array<double, 100> HoursRateValue{};
    std::array<qint16, 100> HoursRateCurrency{};
    std::array<QString, 100> HoursRateName;
    std::array<QString, 100> HoursRateUnitName;
    std::array<double, 96> MinuteLineBufferNumbers{};
    std::array<QString, 96> MinuteLineBufferTexts;
    QString QuotedTaskCode = QString(18, QLatin1Char(' '));
    QString OpenTaskCode = QString(16, QLatin1Char(' '));
    QString WalkTaskCode = QString(16, QLatin1Char(' '));
    QString TaskCodeToOpen = QString(16, QLatin1Char(' '));

    // Grid fonts: 0 the current set, 1 the minute layout, 2 the nomenclature layout.
    std::array<qint32, 3> GridFontColour{};
    std::array<QString, 3> GridFontName;
    std::array<qint16, 3> GridFontSize{};
    MinuteColumnLayout MinuteColumns;
    StoredMinuteColumnLayouts StoredMinuteColumns;
    std::array<SummarySlot, 10> SummarySlots;

    // Resets the per-estimate lists as closing a window does: coefficients to 0,
    // level fonts to Arial 8 plain, currencies, kinds and rates emptied, the four
    // task codes blank, the paths and the zipped flag cleared.
    void resetForClose();
};

// Assigns a fixed text: left-aligned, padded with blanks or cut to `width`.
QString fixedText(const QString &value, int width);

class EstimateWindowRegistry
{
public:
    EstimateWindowRegistry() { m_slots.resize(1); }

    int upperBound() const { return int(m_slots.size()) - 1; }
    EstimateWindowSlot &operator[](int slot) { return m_slots.at(size_t(slot)); }
    const EstimateWindowSlot &operator[](int slot) const { return m_slots.at(size_t(slot)); }
    bool isInUse(int slot) const;
    bool anyInUse() const;
    // The slots whose window has finished opening, in slot order.
    std::vector<int> slotsInUse() const;

    // A slot for a new estimate window: the first one not in use, else a new one
    // at the end. Neither marked in use nor made current.
    int AllocEstimateWindowSlot();
    // Unloads the slot's window, clears the slot, shrinks the table when it was
    // the last slot, and makes the highest slot still in use current.
    void FreeEstimateWindowSlot(int slot);

    // Back to one free slot (start-up and tests).
    void reset();

private:
    std::vector<EstimateWindowSlot> m_slots;
};

// A registry of browser windows (article or group databases).
class BrowserWindowRegistry
{
public:
    BrowserWindowRegistry() { m_slots.resize(1); }

    int upperBound() const { return int(m_slots.size()) - 1; }
    bool isInUse(int slot) const;
    QWidget *window(int slot) const;
    void setWindow(int slot, QWidget *window);

    // A slot already marked in use.
    int allocate();
    // Releases a slot; the browser is already unloading. False when the slot
    // does not exist (the caller shows its message).
    bool release(int slot);
    void reset();

private:
    struct Slot
    {
        QPointer<QWidget> window;
        qint16 inUse = 0;
    };
    std::vector<Slot> m_slots;
};

extern EstimateWindowRegistry EstimateWindows;
extern BrowserWindowRegistry ArticleWindowRegistry;
extern BrowserWindowRegistry GroupWindowRegistry;
// The slot of the active estimate window.
extern qint16 CurrentWindowIndex;
// -1 while the open command loads an estimate into a new window.
extern qint16 WindowOpening;

// The registry operations under the names the program uses.
int AllocEstimateWindowSlot();
void FreeEstimateWindowSlot(int slot);
int AllocArticleWindowSlot();
int AllocGroupWindowSlot();
void FreeArticleWindowSlot(int slot);
void FreeGroupWindowSlot(int slot);

// The view letter of the active estimate window, "X" when none is in use. A
// window still opening is waited for up to two seconds (events are processed
// meanwhile) and counts as "A" when its view is still empty.
QString WhereAmI();

// The window of CurrentWindowIndex when that slot is in use, else nullptr.
RegisteredEstimateWindow *activeEstimateWindow();

} // namespace kz
