#pragma once
// The quotation's settings of an open estimate: the bill's reserved rows and
// VAT, rounding and alignment of quantities and prices, the colours of the
// price cells and the bill's three text styles. The loading of the window
// sets them from the estimate's options; the quotation's own state
// (quotationSettings()).

#include "estimating/estimate/estimate_context.h"

#include <QString>

namespace kz {

// One of the bill's three text styles (ST, MT, NT): the font and alignment of
// its sample cell.
struct TextStyle
{
    QString pName = QStringLiteral("Arial");
    int pSize = 8;            // points
    bool pBold = true;
    bool pItalic = false, pUnderline = false, pStrikeout = false;
    quint32 pcrColor = 0;     // colour as stored (0x00BBGGRR)
    bool pOutline = false, pShadow = false;
    int HAlign = 4, VAlign = 2;
    bool bWordWrap = true;
    int nOrientation = 0;
};

struct QuotationSettings
{
    // The bill's reserved rows under the grand total and the VAT rate.
    qint32 FreeBottomLines = 0;
    qint32 MaxiTotalLine = 0;
    double TVADouble = 0;
    // The product of the bill coefficients when one set serves every task (EnvirWord 0x4000), else 0.
    double SharedBordereauCoeff = 0;
    QString TVAEuroString;

    // Rounding and alignment of the bill.
    qint16 SetRowManual = 0;
    qint16 RoundedQtyInBordereau = 0, NbDecQty = 0, NbDecPrice = 0;
    qint16 AlignTheQuantity = 0, AlignThePrices = 0;
    qint16 ArrondiWord = 1;

    // Colours as stored (0x00BBGGRR) and the text styles (sub-total, main, normal).
    quint32 GenHeaderColor = 0, ForcedCellsColor = 0, UnForcedCellsColor = 0;
    TextStyle ST, MT, NT;
};

inline QuotationSettings &quotationSettings(EstimateContext &estimate)
{
    return estimate.subsystemState<QuotationSettings>();
}

// Read-only code that holds a const estimate reads the same settings.
inline const QuotationSettings &quotationSettings(const EstimateContext &estimate)
{
    return const_cast<EstimateContext &>(estimate).subsystemState<QuotationSettings>();
}

} // namespace kz
