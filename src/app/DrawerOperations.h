#pragma once

#include "app/CashierOperations.h"
#include "dataset/CashierDrawer.h"
#include "journal/JournalEvent.h"

#include <QString>

class ProductCatalogue;

// The drawer's operations below the windows: a float or a withdrawal recorded and its slip
// printed, the cash counted recorded, the drawer opened outside a sale and recorded, and what
// this station's drawer should hold by the shared journal. Each line is written under the
// folder's lock before the operation goes on; an error is raised as the program's error with
// the operator's text.
class DrawerOperations
{
public:
    DrawerOperations(ProductCatalogue& catalogue, CashierOperations& operations, QString folder);

    // This station's drawer in the open period.
    StationDrawer ThisDrawer() const;
    // Whether taking amount out takes more than should be in this station's drawer.
    bool Overdraws(qint64 amount) const;
    // Records a float ("Suprimento") or a withdrawal ("Sangria") of amount, in ten-thousandths,
    // with note; raises, recording nothing, for an amount of no money or a line that cannot
    // be kept. Gives the line, for its slip.
    JournalEvent Move(JournalKind kind, qint64 amount, const QString& note);
    // Prints the slip of a recorded float or withdrawal; an error says that it stands.
    void PrintSlip(const JournalEvent& line, const QString& empresa,
                   const TPrnDialogoResult& destination);
    // Records the cash counted in this station's drawer.
    JournalEvent Count(qint64 counted);
    // Opens the drawer of destination's port printer outside a sale, recorded first so that
    // no opening goes unseen. Another destination raises, and nothing is recorded.
    void OpenDrawer(const TPrnDialogoResult& destination);

private:
    ProductCatalogue& m_catalogue;
    CashierOperations& m_operations;
    QString m_folder;
};
