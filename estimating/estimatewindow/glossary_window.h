#pragma once
// Glossary: the modal window through which the user picks a glossary entry
// of the glossary in use (glossary_store.h), either the entry to insert into
// the open minute or the number to store the selected lines under. It lists
// the 999 entry numbers with their description and reference, clears an
// entry, and loads, saves and deletes glossary files of the data folder.
// The caller inserts or stores after the window closed.

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kz {

class GlossaryWindow : public QDialog
{
    Q_OBJECT
public:
    // `store`: the user chooses where to store lines; otherwise what to insert.
    explicit GlossaryWindow(bool store, QWidget *parent = nullptr);

    QTableWidget &list() { return *m_list; }
    QComboBox &files() { return *m_files; }
    QPushButton &chooseButton() { return *m_choose; }
    QPushButton &clearButton() { return *m_clear; }
    QPushButton &saveAsButton() { return *m_saveAs; }
    QPushButton &deleteButton() { return *m_delete; }

    // The entry chosen (0: none), once the window closed by its choose button.
    std::optional<int> answer() const { return m_answer; }

    // The buttons' work.
    void choose();
    void clearEntry();
    void loadFile(int index);
    void saveAs();
    void deleteFile();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillList();
    void fillFiles(bool warnPastLimit);
    int currentNumber() const;

    bool m_store;
    std::optional<int> m_answer;
    QTableWidget *m_list = nullptr;
    QComboBox *m_files = nullptr;
    QLabel *m_mode = nullptr;
    QPushButton *m_choose = nullptr, *m_clear = nullptr, *m_cancel = nullptr;
    QPushButton *m_saveAs = nullptr, *m_delete = nullptr;
};

// Shows the window modally over the active window: the entry chosen (0 for
// none), nothing when cancelled.
std::optional<int> askGlossaryEntry(bool store);

} // namespace kz
