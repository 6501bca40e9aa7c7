#include "printui/TFrmPrnDialogo.h"

#include "common/AppError.h"
#include "common/TextUtils.h"
#include "print/PrintingService.h"
#include "print/PrnConfig.h"
#include "printui/TFrmPortas.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>

namespace {

const QString PortaSerial = QStringLiteral("Impressora Serial (COMx)");
const QString PortaParalela = QStringLiteral("Impressora Paralela (LPTx)");
const QString TituloPadrao = QStringLiteral("Impressora padrão : ");

template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Text that is not a whole number, blank text included, gives the fallback; spaces around a number
// are ignored.
int SavedNumber(const QString& key, int fallback)
{
    bool ok = false;
    const int value = ConfigRead(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TFrmPrnDialogo::TFrmPrnDialogo(QWidget* parent)
    : QDialog(parent), GroupBox1(Named(new QGroupBox(this), "GroupBox1")),
      EditCopias(Named(new QSpinBox(GroupBox1), "EditCopias")),
      Label1(Named(new QLabel(QStringLiteral("Cópias"), GroupBox1), "Label1")),
      EditPorta(Named(new QComboBox(GroupBox1), "EditPorta")),
      Label7(Named(new QLabel(QStringLiteral("Porta"), GroupBox1), "Label7")),
      BtnPortas(Named(new QPushButton(QStringLiteral("Portas…"), GroupBox1), "BtnPortas")),
      BtnImprimir(Named(new QPushButton(QStringLiteral("Imprimir"), this), "BtnImprimir")),
      BtnCancelar(Named(new QPushButton(QStringLiteral("Cancelar"), this), "BtnCancelar")),
      EditImpresoras(Named(new QComboBox(GroupBox1), "EditImpresoras")),
      Label2(Named(new QLabel(QStringLiteral("Impressoras"), GroupBox1), "Label2")),
      Memo1(Named(new QPlainTextEdit(this), "Memo1")),
      StatusBar1(Named(new QStatusBar(this), "StatusBar1"))
{
    setFixedSize(420, 322);
    setWindowTitle(QString());

    GroupBox1->setGeometry(8, 4, 404, 126);
    Label2->setGeometry(12, 16, 200, 18);
    EditImpresoras->setGeometry(12, 34, 380, 24);
    Label1->setGeometry(12, 66, 90, 18);
    EditCopias->setGeometry(12, 84, 80, 24);
    EditCopias->setRange(1, 10);
    Label7->setGeometry(110, 66, 120, 18);
    EditPorta->setGeometry(110, 84, 202, 24);
    // The port name is stored as data as well as text, because FillPortTexts replaces the text
    // with a longer one while PortText still needs the plain name.
    for (const QString& port : PrnPortas())
        EditPorta->addItem(port, port);
    FillPortTexts();
    BtnPortas->setGeometry(318, 84, 74, 24);
    setTabOrder(EditPorta, BtnPortas);
    Label1->setBuddy(EditCopias);
    Label7->setBuddy(EditPorta);
    Label2->setBuddy(EditImpresoras);

    Memo1->setGeometry(8, 136, 404, 118);
    Memo1->setReadOnly(true);

    BtnImprimir->setGeometry(212, 262, 96, 32);
    BtnImprimir->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BtnImprimir->setDefault(true);
    BtnCancelar->setGeometry(316, 262, 96, 32);
    BtnCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    StatusBar1->setGeometry(0, 302, 420, 20);
    StatusBar1->setSizeGripEnabled(false);

    connect(BtnImprimir, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes only from the operator's own choice, not from setCurrentIndex. Code that
    // changes an index has to call the matching update itself, as ChoosePrinter and ChoosePort do.
    connect(EditImpresoras, &QComboBox::activated, this, [this] { EditImpresorasChange(); });
    connect(EditPorta, &QComboBox::activated, this, [this] { ShowDriverInfo(); });
    connect(BtnPortas, &QPushButton::clicked, this, [this] { BtnPortasClick(); });
}

TTipoImpressora TFrmPrnDialogo::PrinterType() const
{
    // With two printers installed, indexes 0 and 1 are printers and 2 and 3 are ports. An index of
    // -1, nothing chosen, also gives tiWindows, so callers for whom that matters test the index
    // too.
    return EditImpresoras->currentIndex() >= FPrinterCount ? tiDireta : tiWindows;
}

QStringList TFrmPrnDialogo::GetPrinters() const
{
    return InstalledPrinterNames();
}

// A blank name stands for the default printer. Outer spaces and letter case do not count in the
// comparison, and -1 means that no installed printer matches.
int TFrmPrnDialogo::GetPrinterIndex(const QString& Name) const
{
    const QString wanted =
        AsciiUpper((Name.trimmed().isEmpty() ? DefaultPrinterName() : Name).trimmed());
    const QStringList printers = GetPrinters();
    for (int i = 0; i < printers.size(); ++i)
        if (AsciiUpper(printers[i].trimmed()) == wanted)
            return i;
    return -1;
}

void TFrmPrnDialogo::SetConfirmCaption(const QString& caption)
{
    BtnImprimir->setText(caption);
}
int TFrmPrnDialogo::Copies() const
{
    // A port entry counts as one copy whatever the box holds.
    return PrinterType() == tiDireta ? 1 : EditCopias->value();
}
void TFrmPrnDialogo::SetCopies(int copies)
{
    EditCopias->setValue(copies);
}

QStringList TFrmPrnDialogo::PrinterEntries() const
{
    QStringList entries;
    for (int i = 0; i < EditImpresoras->count(); ++i)
        entries << EditImpresoras->itemText(i);
    return entries;
}

int TFrmPrnDialogo::PrinterChoice() const
{
    return EditImpresoras->currentIndex();
}
QString TFrmPrnDialogo::PrinterText() const
{
    return EditImpresoras->currentText();
}

void TFrmPrnDialogo::ChoosePrinter(int index)
{
    EditImpresoras->setCurrentIndex(index);
    EditImpresorasChange();
}

int TFrmPrnDialogo::PortChoice() const
{
    return EditPorta->currentIndex();
}
QString TFrmPrnDialogo::PortText() const
{
    return EditPorta->currentData().toString();
}

void TFrmPrnDialogo::FillPortTexts()
{
    // Only the texts change, so the chosen port and the stored names stay. It can therefore run
    // again after the ports window has changed the destinations.
    for (int i = 0; i < EditPorta->count(); ++i)
        EditPorta->setItemText(i, PortListText(EditPorta->itemData(i).toString()));
}
void TFrmPrnDialogo::ChoosePort(int index)
{
    EditPorta->setCurrentIndex(index);
    ShowDriverInfo();
}
bool TFrmPrnDialogo::PortListEnabled() const
{
    return EditPorta->isEnabled();
}
QString TFrmPrnDialogo::DriverInfo() const
{
    return Memo1->toPlainText();
}

// The close runs inside Qt's event handling, where an error must not leave it and must
// not keep the dialog open either; ShowPrnDialogo raises it once the dialog has ended.
void TFrmPrnDialogo::done(int result)
{
    // Accepting, cancelling and closing the window all arrive here, which is why saving has its
    // place here and not in the button handlers.
    try {
        FormClose();
    } catch (const std::exception&) {
        // The first error is the one kept. RaiseCloseError does not clear it, so a second call
        // raises it again.
        if (!FCloseError)
            FCloseError = std::current_exception();
    }
    QDialog::done(result);
}

void TFrmPrnDialogo::RaiseCloseError() const
{
    if (FCloseError)
        std::rethrow_exception(FCloseError);
}

void TFrmPrnDialogo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Running FormShow for them would throw away what the operator has chosen so far.
    if (!event->spontaneous())
        FormShow();
}

void TFrmPrnDialogo::FormShow()
{
    Memo1->clear();
    FillPrinterList();
    const DestinationKeys& saved = SavedDestinationKeys(FPurpose);
    // The port saved at the last close; a machine without printers that never chose
    // starts on the file, so that it prints somewhere out of the box.
    const bool firstUseWithoutPrinters = FPrinterCount == 0 && !SettingExists(saved.impressora);
    FSavedPort = firstUseWithoutPrinters ? QStringLiteral("FILE") : ConfigRead(saved.porta);
    EditImpresorasChange();
    BtnImprimir->setFocus();

    int chosen = SavedNumber(saved.impressora, 0);
    // An installed printer is found by its name: the list closes up when one is removed, and
    // a printer that is gone leaves nothing chosen rather than its neighbour.
    if (SavedNumber(saved.tipo, tiCancelar) == tiWindows) {
        const QString name = ConfigRead(saved.descricao).trimmed();
        if (!name.isEmpty())
            chosen = int(GetPrinters().indexOf(name));
        else if (chosen >= FPrinterCount)
            chosen = -1;
    }
    EditImpresoras->setCurrentIndex(chosen >= 0 && chosen < EditImpresoras->count() ? chosen : -1);
    EditPorta->setCurrentIndex(PortIndexOf(FSavedPort));
    EditCopias->setValue(1);
    SetPortListState();
    // A saved port entry shows where its port goes; a saved printer keeps the lines of the
    // first choice, as it always has.
    if (PrinterType() == tiDireta)
        ShowDriverInfo();
    else if (EditImpresoras->currentIndex() < 0)
        ShowMissingPrinter();
}

void TFrmPrnDialogo::ShowMissingPrinter()
{
    TPrnDialogoResult saved = LoadPrnConfig(FPurpose);
    if (saved.PrinterType != tiWindows)
        return;
    try {
        CheckInstalledPrinter(saved);
    } catch (const AppError& gone) {
        Memo1->setPlainText(PurposeLine() + u'\n' + gone.message());
    }
}

void TFrmPrnDialogo::EditImpresorasChange()
{
    SetPortListState();
    ShowDriverInfo();
}

void TFrmPrnDialogo::SetPortListState()
{
    const bool portEntry = PrinterType() == tiDireta;
    EditPorta->setEnabled(portEntry);
    // A port entry goes back to FSavedPort and an installed printer shows the first port,
    // disabled. A port picked in the list is not kept in FSavedPort, so changing to a printer and
    // back returns to the saved one.
    EditPorta->setCurrentIndex(portEntry ? PortIndexOf(FSavedPort) : 0);
    // A port prints one copy; only an installed printer makes more.
    EditCopias->setEnabled(!portEntry);
    if (portEntry)
        EditCopias->setValue(1);
}

void TFrmPrnDialogo::FormClose()
{
    // Nothing chosen (the saved printer is gone): the saved choice stays for when it is back.
    if (EditImpresoras->currentIndex() < 0)
        return;
    const DestinationKeys& keys = DestinationKeysOf(FPurpose);
    ConfigWrite(keys.descricao, EditImpresoras->currentText());
    ConfigWrite(keys.impressora, QString::number(EditImpresoras->currentIndex()));
    ConfigWrite(keys.porta, PortText());
    ConfigWrite(keys.tipo, QString::number(int(PrinterType())));
}

void TFrmPrnDialogo::FillPrinterList()
{
    const QStringList printers = GetPrinters();
    const QString defaultName = DefaultPrinterName();
    EditImpresoras->clear();
    EditImpresoras->addItems(printers);
    // The port entries must follow the printers directly, serial first: BtnPortasClick reaches
    // them as FPrinterCount and FPrinterCount + 1.
    FPrinterCount = int(printers.size());
    EditImpresoras->addItem(PortaSerial);
    EditImpresoras->addItem(PortaParalela);
    // Stays -1, nothing chosen, when there is no default printer or its name is not in the list.
    int chosen = -1;
    if (!defaultName.isEmpty())
        for (int i = 0; i < FPrinterCount && chosen < 0; ++i)
            if (AsciiUpper(printers[i]) == AsciiUpper(defaultName))
                chosen = i;
    EditImpresoras->setCurrentIndex(chosen);
    setWindowTitle(printers.isEmpty()      ? QStringLiteral("Nenhuma impressora instalada")
                   : defaultName.isEmpty() ? TituloPadrao + QStringLiteral("(nenhuma)")
                                           : TituloPadrao + defaultName);
}

QString TFrmPrnDialogo::PurposeLine() const
{
    return FPurpose == DestinationFor::Reports ? QStringLiteral("Destino dos relatórios")
                                               : QStringLiteral("Destino das fichas");
}

void TFrmPrnDialogo::ShowDriverInfo()
{
    Memo1->clear();
    Memo1->appendPlainText(PurposeLine());
    const QStringList lines = PrinterType() == tiDireta
                                  ? PortInfoLines(PortText())
                                  : PrinterDriverInfo(EditImpresoras->currentText());
    for (const QString& line : lines)
        Memo1->appendPlainText(line);
}

void TFrmPrnDialogo::BtnPortasClick()
{
    TFrmPortas portas(this);
    // After a cancel nothing here changes, even if a port was tested in that window.
    if (portas.exec() != QDialog::Accepted)
        return;
    // Where each port goes may have just changed; the port just set up is the one to print to.
    FillPortTexts();
    if (const QString port = portas.LastPortSet(); !port.isEmpty()) {
        // Set before SetPortListState, which selects the port from it. With three printers, a port
        // starting with C then chooses entry 3, the serial one, and another port entry 4.
        FSavedPort = port;
        EditImpresoras->setCurrentIndex(FPrinterCount + (port.startsWith(u'C') ? 0 : 1));
        SetPortListState();
    }
    // Runs even when no port was set, since the shown port's destination may differ after the
    // save.
    ShowDriverInfo();
}

QString TFrmPrnDialogo::DefaultPrinterName() const
{
    // The leading :: calls the global function; without it this method would call itself without
    // end.
    return ::DefaultPrinterName();
}
