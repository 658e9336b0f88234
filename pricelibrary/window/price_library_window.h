#pragma once
// The main window GetDataF of the price-library program: the library's
// titles and four buttons. Ordering the library and installing its master go
// through the publisher's data client, which this suite does not carry: those
// two buttons say so in one message. "Convertir des bases BatiPrix" asks for
// the elements' folder and the database folder, then opens the conversion.

#include "pricelibrary/core/library_source.h"

#include <QWidget>

class QPushButton;

namespace kz::pricelib {

class PriceLibraryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PriceLibraryWindow(PriceLibrarySource &source, QWidget *parent = nullptr);

    // The button of index 0 to 3 ("SSCommand1_<index>").
    QPushButton &button(int index) const;
    // Shows the library installation dialog modally; its "Installer" expands
    // the elements and opens the conversion window.
    void convertLibrary();
    // Expands the elements from `source` and converts them into database
    // folder `folderNumber`.
    void ExpandNow(const QString &source, int folderNumber);
    // The target folder number of the running conversion, 0 when none runs.
    int targetFolder() const { return m_target; }

signals:
    void quitRequested();

private:
    void sayClientMissing();

    PriceLibrarySource &m_source;
    QPushButton *m_buttons[4] = {};
    int m_target = 0;
};

} // namespace kz::pricelib
