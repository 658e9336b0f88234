#pragma once
// Decompo: the settings of the framed print of the price decomposition. The
// labour and supply kinds of the estimate stand in four lists, the four
// cost groups of the print, and are moved between them by dragging; four
// percentages and two switches complete them. OK writes "Decomp.TMP" in the
// TEMP folder, which the print reads; the same settings are saved as and
// opened from ".DCP" files.

#include "common/user_prompts.h"
#include "estimating/boqtools/price_decomposition.h"

#include <QDialog>
#include <QTimer>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace kz {

class Poste;

class Decompo : public QDialog
{
    Q_OBJECT
public:
    explicit Decompo(Poste &window, QWidget *parent = nullptr);

    QListWidget &list(int group) { return *m_lists[size_t(group)]; }
    QLineEdit &percent(int index) { return *m_texts[size_t(index)]; }
    // 0 adjusts the rows to the forced price, 1 takes the lines' selling prices.
    QCheckBox &check(int index) { return *m_checks[size_t(index)]; }
    QLabel &fileLabel() { return *m_fileLabel; }

    // Command1: 0 open, 1 save as, 2 defaults, 3 cancel, 5 OK.
    void Command1_Click(int index);
    // Moves the selected entry of list `from` to list `to`; a drop on its
    // own list only beeps.
    void moveEntry(int from, int to);
    // A press held on a list for 200 ms drags its selected entry.
    bool dragging() const { return m_dragStarted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDefaults();
    void fillFrom(const DecompositionFile &file);
    DecompositionFile contents() const;
    // Checks the numbers and writes the file; false when nothing was written.
    bool checkAndWrite(const QString &path);
    QString entryText(const QString &code) const;
    void selectFirstEntries();
    FileRequest fileRequest(int filterMessage, int titleMessage) const;

    Poste &m_window;
    std::array<QListWidget *, 4> m_lists{};
    std::array<QLineEdit *, 4> m_texts{};
    std::array<QCheckBox *, 2> m_checks{};
    QLabel *m_fileLabel = nullptr;
    int m_dragSource = -1;
    bool m_dragStarted = false;
    QTimer m_dragTimer; // Timer2
};

// Shows the dialog modally for the estimate window.
void showDecompositionSettings(Poste &window, QWidget *parent);

} // namespace kz
