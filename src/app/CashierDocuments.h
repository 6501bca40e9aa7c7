#pragma once

#include "print/TPrnDialogoResult.h"

#include <QString>
#include <QVector>

class TMemoPrint;

// One product as the counter report shows it.
struct ReportProduct
{
    QString produto;
    qint64 precoCurrency = 0; // ten-thousandths
    qint32 contador = 0;
};

// The counter report: every product with its vouchers and their amount, then the totals.
// Amounts are exact in ten-thousandths and rounded to cents only as they print. Raises
// AppError when an amount is beyond what money can hold.
void BuildCounterReport(TMemoPrint& document, const QVector<ReportProduct>& products,
                        const QString& empresa);

// A page to set a printer up with: what shapes the print, a ruler as wide as the page,
// the Portuguese letters and a line in the large font.
void BuildTestPage(TMemoPrint& document, const QString& empresa,
                   const TPrnDialogoResult& destination);
