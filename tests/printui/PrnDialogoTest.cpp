#include "printui/PrnDialogo.h"

#include "FakeDeviceTree.h"
#include "QtPrinters.h"
#include "TempAppDir.h"
#include "common/AppError.h"
#include "print/PortDevices.h"
#include "print/PrintingService.h"
#include "printui/TFrmPortas.h"
#include "printui/TFrmPrnDialogo.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// These two entries follow the installed printers in the list, so with the two usual printers they
// are at positions 2 and 3, and without printers at 0 and 1.
const QString Serial = "Impressora Serial (COMx)";
const QString Paralela = "Impressora Paralela (LPTx)";

// What the port lines add to a device that this computer does not have.
QString Missing(const QString& device)
{
    // The serial devices may or may not exist where the tests run, so the expected text has to ask
    // the same question as the dialog.
    return QFileInfo::exists(device) ? QString() : QStringLiteral(" (não existe neste computador)");
}

// The information box below its first line, which names the destination chosen: the vouchers'
// unless a test chose the reports'.
QString DriverLines(const TFrmPrnDialogo& d)
{
    const QString info = d.DriverInfo();
    const QString first = d.Purpose() == DestinationFor::Reports
                              ? QStringLiteral("Destino dos relatórios")
                              : QStringLiteral("Destino das fichas");
    EXPECT_EQ(info.section(u'\n', 0, 0), first);
    return info.section(u'\n', 1);
}

// What the dialog shows once it is open.
struct Screen
{
    QString title;
    QStringList entries;
    // Neither a position nor -1 for no choice, so a snapshot that was never taken can't pass for a
    // real one.
    int choice = -2;
    bool portsEnabled = false;
    QString port;
    int copies = 0;
    QString driverInfo;
    QString focus;
    QString button;
};

Screen Read(TFrmPrnDialogo& d)
{
    Screen s;
    s.title = d.windowTitle();
    s.entries = d.PrinterEntries();
    s.choice = d.PrinterChoice();
    s.portsEnabled = d.PortListEnabled();
    s.port = d.PortText();
    s.copies = d.Copies();
    s.driverInfo = DriverLines(d);
    s.focus = d.focusWidget() ? d.focusWidget()->objectName() : "";
    s.button = d.findChild<QPushButton*>("BtnImprimir")->text();
    return s;
}

class PrnDialogoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UsePrinters({"Caixa", "Cozinha"}, "Cozinha");
        // Other names, the empty one included, get the single fallback line, which is what a
        // missing default printer shows.
        SetDriverInfoForTesting([](const QString& name) {
            if (name == "Caixa" || name == "Cozinha")
                return QStringList{"Versão: 3", "driver de " + name};
            return QStringList{"Sem informações = 0"};
        });
    }
    void TearDown() override
    {
        ClearPrinterListForTesting();
        SetPrnDialogoAnswerForTesting(nullptr);
    }
    void UsePrinters(const QStringList& printers, const QString& defaultPrinter)
    {
        SetPrinterListForTesting(printers, defaultPrinter);
    }
    // PrnTipo is left out, so it holds whatever the last dialog wrote. Tests check it only after
    // the dialog has closed and saved it again.
    void Save(const QString& impressora, const QString& porta)
    {
        ConfigWrite("PrnImpressora", impressora);
        ConfigWrite("PrnPorta", porta);
        ConfigWrite("PrnDescricao", "");
    }
    // Opens the dialog, lets act do what the operator does, and returns its answer.
    TPrnDialogoResult Run(std::function<bool(TFrmPrnDialogo&)> act,
                          const QString& caption = "Imprimir")
    {
        // The snapshot comes before act, so it holds the opening state. The value act returns
        // confirms with true and cancels with false, but it has no effect once act has closed the
        // dialog itself. The stored callback refers to this fixture, so TearDown has to remove it.
        SetPrnDialogoAnswerForTesting([this, act](TFrmPrnDialogo& d) {
            screen = Read(d);
            return act(d);
        });
        return ShowPrnDialogo(caption);
    }
    static bool Confirm(TFrmPrnDialogo&) { return true; }
    static bool Cancel(TFrmPrnDialogo&) { return false; }
    // Compares the raw strings in the settings, so "0" and an empty value are told apart.
    void ExpectSaved(const QString& descricao, const QString& impressora, const QString& porta,
                     const QString& tipo)
    {
        EXPECT_EQ(ConfigRead("PrnDescricao"), descricao);
        EXPECT_EQ(ConfigRead("PrnImpressora"), impressora);
        EXPECT_EQ(ConfigRead("PrnPorta"), porta);
        EXPECT_EQ(ConfigRead("PrnTipo"), tipo);
    }

    TempAppDir dir;
    Screen screen;
};

TEST_F(PrnDialogoTest, NothingSavedMeansNoPrint)
{
    // With no keys at all the type is tiCancelar, so a print without a saved choice does nothing.
    const TPrnDialogoResult r = LoadPrnConfig();
    EXPECT_EQ(r.PrinterType, tiCancelar);
    EXPECT_EQ(r.Copies, 1);
    EXPECT_EQ(r.PrinterIndex, 0);
    EXPECT_EQ(r.NumCol, 0);
    EXPECT_EQ(r.Port, "");
    EXPECT_EQ(r.PrinterName, "");
}

TEST_F(PrnDialogoTest, LoadPrnConfigReadsTheFourKeys)
{
    // Text that is no number gives index 0 for the printer and tiCancelar for the type. Numbers
    // pass through unchecked, so -1 and type 7 come back as they are.
    const struct
    {
        QString impressora, tipo;
        int index;
        TTipoImpressora type;
    } cases[] = {
        {"1", "0", 1, tiWindows}, {"-1", "1", -1, tiDireta},         {"abc", "x", 0, tiCancelar},
        {"", "2", 0, tiCancelar}, {"3", "7", 3, TTipoImpressora(7)},
    };
    for (const auto& c : cases) {
        ConfigWrite("PrnDescricao", "Cozinha");
        ConfigWrite("PrnImpressora", c.impressora);
        ConfigWrite("PrnPorta", "com2");
        ConfigWrite("PrnTipo", c.tipo);
        const TPrnDialogoResult r = LoadPrnConfig();
        EXPECT_EQ(r.PrinterIndex, c.index) << c.impressora.toStdString();
        EXPECT_EQ(r.PrinterType, c.type) << c.tipo.toStdString();
        EXPECT_EQ(r.PrinterName, "Cozinha");
        // The port comes back as it was written; its case is not changed here.
        EXPECT_EQ(r.Port, "com2");
        EXPECT_EQ(r.Copies, 1);
    }
}

// LPT1 to LPT4 have positions 0 to 3, COM1 to COM4 have 4 to 7 and FILE has 8, so "Com2" is 5.
// Blanks are not trimmed, and " COM1" is therefore unknown.
TEST_F(PrnDialogoTest, PortIndexOfIgnoresCaseAndRejectsOtherNames)
{
    const struct
    {
        QString text;
        int index;
    } cases[] = {{"LPT1", 0},  {"lpt4", 3}, {"Com2", 5},  {"COM4", 7},   {"file", 8},
                 {"NONE", -1}, {"", -1},    {"LPT5", -1}, {" COM1", -1}, {"FILE.TXT", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PortIndexOf(c.text), c.index) << c.text.toStdString();
    EXPECT_EQ(PrnPortas(), (QStringList{"LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2", "COM3",
                                        "COM4", "FILE"}));
}

// The default printer is Cozinha at position 1, yet the first entry is chosen while the driver
// lines are those of Cozinha. An installed printer still answers and saves a port, LPT1, although
// the port list is off.
TEST_F(PrnDialogoTest, FirstUseChoosesTheFirstPrinterAndShowsTheDefaultsDriver)
{
    const TPrnDialogoResult r = Run(Confirm);
    EXPECT_EQ(screen.title, "Impressora padrão : Cozinha");
    EXPECT_EQ(screen.entries, (QStringList{"Caixa", "Cozinha", Serial, Paralela}));
    EXPECT_EQ(screen.choice, 0);
    EXPECT_FALSE(screen.portsEnabled);
    EXPECT_EQ(screen.port, "LPT1");
    EXPECT_EQ(screen.copies, 1);
    EXPECT_EQ(screen.driverInfo, "Versão: 3\ndriver de Cozinha");
    EXPECT_EQ(screen.focus, "BtnImprimir");
    EXPECT_EQ(screen.button, "Imprimir");

    EXPECT_EQ(r.PrinterType, tiWindows);
    EXPECT_EQ(r.PrinterName, "Caixa");
    EXPECT_EQ(r.PrinterIndex, 0);
    EXPECT_EQ(r.Port, "LPT1");
    EXPECT_EQ(r.Copies, 1);
    EXPECT_EQ(r.NumCol, 0);
    ExpectSaved("Caixa", "0", "LPT1", "0");
}

TEST_F(PrnDialogoTest, TheSavedChoiceIsShownAgain)
{
    const QString com2 = "Porta: COM2\nDestino: /dev/ttyS1" + Missing("/dev/ttyS1") +
                         "\nPadrão do sistema para a porta\nVelocidade: a da linha, sem "
                         "alteração";
    // The driver lines of a printer stay those of the default printer's first choice.
    const QString driver = "Versão: 3\ndriver de Cozinha";
    // Printer positions are saved from 0 but named to the operator from 1, so a saved 9 reads as
    // nº 10 and -1 as nº 0. A port entry takes up the saved port in any case, whereas an installed
    // printer shows LPT1 whatever port was saved. Text that is no number counts as position 0.
    const struct
    {
        QString impressora, porta;
        int choice;
        bool portsEnabled;
        QString port;
        QString info;
        // what confirming gives
        TTipoImpressora type;
        QString name;
        int index;
    } cases[] = {
        {"3", "COM2", 3, true, "COM2", com2, tiDireta, "", -1},
        {"2", "com2", 2, true, "COM2", com2, tiDireta, "", -1},
        {"2", "file", 2, true, "FILE",
         "Porta: FILE\nDestino: " + QDir::toNativeSeparators(dir.file("FILE.TXT")) +
             "\nArquivo de texto",
         tiDireta, "", -1},
        // A port the list doesn't hold chooses none, and confirming gives an empty port.
        {"3", "NONE", 3, true, "", "Nenhuma porta escolhida.", tiDireta, "", -1},
        {"3", "", 3, true, "", "Nenhuma porta escolhida.", tiDireta, "", -1},
        {"1", "COM3", 1, false, "LPT1", driver, tiWindows, "Cozinha", 1},
        {"abc", "COM3", 0, false, "LPT1", driver, tiWindows, "Caixa", 0},
        // A position beyond the list chooses nothing, and says that printer is gone.
        {"9", "COM3", -1, false, "LPT1",
         "A impressora escolhida (nº 10) não está mais instalada neste computador.", tiWindows, "",
         -1},
        {"-1", "COM3", -1, false, "LPT1",
         "A impressora escolhida (nº 0) não está mais instalada neste computador.", tiWindows, "",
         -1},
    };
    for (const auto& c : cases) {
        // Writes both keys afresh, since the dialog of the previous case has already saved its own
        // choice.
        Save(c.impressora, c.porta);
        const TPrnDialogoResult r = Run(Confirm);
        const std::string label = (c.impressora + " " + c.porta).toStdString();
        EXPECT_EQ(screen.choice, c.choice) << label;
        EXPECT_EQ(screen.portsEnabled, c.portsEnabled) << label;
        EXPECT_EQ(screen.port, c.port) << label;
        EXPECT_EQ(screen.driverInfo, c.info) << label;
        EXPECT_EQ(r.PrinterType, c.type) << label;
        EXPECT_EQ(r.Port, c.port) << label;
        EXPECT_EQ(r.PrinterName, c.name) << label;
        EXPECT_EQ(r.PrinterIndex, c.index) << label;
        // Nothing chosen leaves the saved choice as it was, for when its printer is back.
        EXPECT_EQ(ConfigRead("PrnImpressora"),
                  c.choice < 0 ? c.impressora : QString::number(c.choice))
            << label;
        // For an installed printer the saved COM3 is replaced by the LPT1 on screen; only a
        // missing choice protects the old port.
        EXPECT_EQ(ConfigRead("PrnPorta"), c.choice < 0 ? c.porta : c.port) << label;
        // The type is written even when no printer is chosen, and is then 0.
        EXPECT_EQ(ConfigRead("PrnTipo"), c.type == tiDireta ? "1" : "0") << label;
    }
}

// The answer to the caller is emptied, with port NONE, no copies and index -1, while the settings
// get the entry and port that were on screen. A later print to the saved destination therefore
// uses LPT3 even though this dialog was cancelled.
TEST_F(PrnDialogoTest, CancellingStillSavesTheChoiceOnScreen)
{
    Save("0", "COM2");
    const TPrnDialogoResult r = Run([](TFrmPrnDialogo& d) {
        d.ChoosePrinter(3);
        EXPECT_TRUE(d.PortListEnabled());
        EXPECT_EQ(d.PortText(), "COM2");
        // Position 2 in the port list is LPT3.
        d.ChoosePort(2);
        d.SetCopies(4);
        return false;
    });
    EXPECT_EQ(r.PrinterType, tiCancelar);
    EXPECT_EQ(r.Port, "NONE");
    EXPECT_EQ(r.Copies, 0);
    EXPECT_EQ(r.PrinterIndex, -1);
    EXPECT_EQ(r.PrinterName, "");
    ExpectSaved(Paralela, "3", "LPT3", "1");

    const TPrnDialogoResult saved = LoadPrnConfig();
    // The cancelling itself is not saved: the type comes from the chosen entry. The four copies
    // are not saved either, so loading gives one.
    EXPECT_EQ(saved.PrinterType, tiDireta);
    EXPECT_EQ(saved.Port, "LPT3");
    EXPECT_EQ(saved.PrinterIndex, 3);
    EXPECT_EQ(saved.PrinterName, Paralela);
    EXPECT_EQ(saved.Copies, 1);
}

// The operator moves through the printer list with the keyboard and confirms with Enter.
TEST_F(PrnDialogoTest, ChangingThePrinterFollowsWithThePortsAndTheDriver)
{
    Save("0", "com4");
    const TPrnDialogoResult r = Run([](TFrmPrnDialogo& d) {
        auto* printers = d.findChild<QComboBox*>("EditImpresoras");
        QTest::keyClick(printers, Qt::Key_Down);
        EXPECT_EQ(d.PrinterChoice(), 1);
        EXPECT_FALSE(d.PortListEnabled());
        EXPECT_EQ(DriverLines(d), "Versão: 3\ndriver de Cozinha");
        QTest::keyClick(printers, Qt::Key_Down);
        EXPECT_TRUE(d.PortListEnabled());
        EXPECT_EQ(d.PortText(), "COM4");
        EXPECT_EQ(DriverLines(d), "Porta: COM4\nDestino: /dev/ttyS3" + Missing("/dev/ttyS3") +
                                      "\nPadrão do sistema para a porta\nVelocidade: a da "
                                      "linha, sem alteração");
        d.ChoosePort(0);
        QTest::keyClick(printers, Qt::Key_Down);
        // The port chosen at the last close comes back, not the one on screen.
        EXPECT_EQ(d.PortText(), "COM4");
        QTest::keyClick(printers, Qt::Key_Home);
        EXPECT_FALSE(d.PortListEnabled());
        EXPECT_EQ(d.PortText(), "LPT1");
        EXPECT_EQ(DriverLines(d), "Versão: 3\ndriver de Caixa");
        QTest::keyClick(printers, Qt::Key_End);
        QTest::keyClick(d.findChild<QPushButton*>("BtnImprimir"), Qt::Key_Return);
        return false; // not reached: Enter has confirmed
    });
    EXPECT_EQ(r.PrinterType, tiDireta);
    EXPECT_EQ(r.Port, "COM4");
    ExpectSaved(Paralela, "3", "COM4", "1");
}

// A port entry shows where its port's bytes go instead of a printer driver's lines.
TEST_F(PrnDialogoTest, ThePortEntryNamesWhereThePortGoes)
{
    FakeDeviceTree tree;
    tree.write("dev/usb/lp0", "");
    tree.write("sys/devices/usb1/1-1/manufacturer", "EPSON");
    tree.write("sys/devices/usb1/1-1/product", "TM-T20II");
    tree.folder("sys/devices/usb1/1-1/1-1:1.0");
    tree.link("sys/class/usbmisc/lp0/device", "../../../devices/usb1/1-1/1-1:1.0");
    PortDevices::SetRootsForTesting(tree.dev(), tree.sys());
    const QString usb = tree.dev() + "/usb/lp0";
    const QString missing = dir.file("nao-ha");
    dir.write("Caixa01.ini", "[Config]\r\nDispositivoCOM1=tcp://192.168.0.50:9100\r\n"
                             "DispositivoCOM2=/dev/null\r\nVelocidadeCOM2=9600\r\n"
                             "DispositivoLPT1=" +
                                 QFile::encodeName(usb) +
                                 "\r\n"
                                 "DispositivoLPT2=" +
                                 QFile::encodeName(missing) +
                                 "\r\n"
                                 "VelocidadeCOM3=12345\r\n");
    const struct
    {
        QString port;
        QString info;
    } cases[] = {
        {"COM1", "Porta: COM1\nDestino: tcp://192.168.0.50:9100\nImpressora de rede\n"
                 "Configurada em Portas…"},
        {"COM2", "Porta: COM2\nDestino: /dev/null\nConfigurada em Portas…\n"
                 "Velocidade: 9600 bps"},
        {"LPT1",
         "Porta: LPT1\nDestino: " + usb + "\nAparelho: EPSON TM-T20II\nConfigurada em Portas…"},
        {"LPT2", "Porta: LPT2\nDestino: " + missing +
                     " (não existe neste computador)\nConfigurada em Portas…"},
        {"COM3", "Porta: COM3\nDestino: /dev/ttyS2" + Missing("/dev/ttyS2") +
                     "\nPadrão do sistema para a porta\nVelocidade: inválida em VelocidadeCOM3"},
        {"FILE", "Porta: FILE\nDestino: " + QDir::toNativeSeparators(dir.file("FILE.TXT")) +
                     "\nArquivo de texto"},
    };
    Run([&](TFrmPrnDialogo& d) {
        d.ChoosePrinter(3);
        for (const auto& c : cases) {
            d.ChoosePort(PortIndexOf(c.port));
            EXPECT_EQ(DriverLines(d), c.info) << c.port.toStdString();
        }
        // The operator's keys on the port list do the same.
        d.ChoosePort(PortIndexOf("COM1"));
        QTest::keyClick(d.findChild<QComboBox*>("EditPorta"), Qt::Key_Down);
        EXPECT_EQ(DriverLines(d), cases[1].info);
        // An installed printer shows its driver again.
        QTest::keyClick(d.findChild<QComboBox*>("EditImpresoras"), Qt::Key_Home);
        EXPECT_EQ(DriverLines(d), "Versão: 3\ndriver de Caixa");
        return false;
    });
}

// A network printer set up in the ports window is where the port entry then goes.
TEST_F(PrnDialogoTest, PortasOpensThePortsWindowAndTheInfoFollowsItsGravar)
{
    QString title;
    const TPrnDialogoResult r = Run([&](TFrmPrnDialogo& d) -> bool {
        d.ChoosePrinter(2);
        d.ChoosePort(PortIndexOf("COM1"));
        EXPECT_TRUE(DriverLines(d).contains("Padrão do sistema para a porta"));
        QTimer::singleShot(0, &d, [&title] {
            auto* portas = qobject_cast<TFrmPortas*>(QApplication::activeModalWidget());
            if (!portas)
                return;
            title = portas->windowTitle();
            QLineEdit* com1 = portas->findChild<QComboBox*>("EditDispositivoCOM1")->lineEdit();
            com1->selectAll();
            QTest::keyClicks(com1, "127.0.0.1");
            QTest::mouseClick(portas->findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
        });
        auto* portas = d.findChild<QPushButton*>("BtnPortas");
        EXPECT_EQ(portas->text(), "Portas…");
        portas->setFocus();
        EXPECT_EQ(d.focusWidget(), portas);
        QTest::keyClick(portas, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter pressed the focused button, not Imprimir";
        EXPECT_EQ(DriverLines(d), "Porta: COM1\nDestino: tcp://127.0.0.1:9100\n"
                                  "Impressora de rede\nConfigurada em Portas…");
        return true;
    });
    EXPECT_EQ(title, "Portas da Impressora");
    EXPECT_EQ(r.PrinterType, tiDireta);
    EXPECT_EQ(r.Port, "COM1");
    EXPECT_EQ(ConfigRead("DispositivoCOM1"), "tcp://127.0.0.1:9100");
}

// The port just set in the ports window is the one chosen when it closes, whichever entry was
// on screen, and the port list says where each port goes.
TEST_F(PrnDialogoTest, GravarInPortasChoosesThePortJustSetAndTheListShowsWhereItGoes)
{
    const TPrnDialogoResult r = Run([&](TFrmPrnDialogo& d) -> bool {
        d.ChoosePrinter(2); // "Impressora Serial (COMx)"
        d.ChoosePort(PortIndexOf("COM1"));
        // Queued before the click below, since that click does not return until the ports window
        // has closed.
        QTimer::singleShot(0, &d, [] {
            auto* portas = qobject_cast<TFrmPortas*>(QApplication::activeModalWidget());
            if (!portas)
                return;
            QLineEdit* lpt1 = portas->findChild<QComboBox*>("EditDispositivoLPT1")->lineEdit();
            lpt1->selectAll();
            QTest::keyClicks(lpt1, "192.168.0.50");
            QTest::mouseClick(portas->findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
        });
        QTest::mouseClick(d.findChild<QPushButton*>("BtnPortas"), Qt::LeftButton);
        // The serial entry with COM1 was on screen, but LPT1 was the port that changed, so the
        // dialog moves to the parallel entry as well as to the port.
        EXPECT_EQ(d.PrinterText(), Paralela);
        EXPECT_EQ(d.PortText(), "LPT1");
        auto* ports = d.findChild<QComboBox*>("EditPorta");
        EXPECT_EQ(ports->currentText(), "LPT1 → 192.168.0.50:9100");
        EXPECT_EQ(ports->itemText(PortIndexOf("FILE")), "FILE → FILE.TXT");
        EXPECT_TRUE(ports->itemText(PortIndexOf("COM2")).startsWith("COM2 → /dev/"));
        return true;
    });
    EXPECT_EQ(r.PrinterType, tiDireta);
    EXPECT_EQ(r.Port, "LPT1");
    ExpectSaved(Paralela, "3", "LPT1", "1");
}

// Leaving with Esc saves the choice on screen just as the Cancelar path does, so the second
// printer is stored although the caller is told that printing was cancelled.
TEST_F(PrnDialogoTest, EscapeCancels)
{
    const TPrnDialogoResult r = Run([](TFrmPrnDialogo& d) {
        d.ChoosePrinter(1);
        QTest::keyClick(&d, Qt::Key_Escape);
        return true; // not reached: Esc has cancelled
    });
    EXPECT_EQ(r.PrinterType, tiCancelar);
    ExpectSaved("Cozinha", "1", "LPT1", "0");
}

// The caption passed to the dialog becomes the text of the confirming button. The answer for a
// port has no printer name and index -1, while the saved keys do hold the entry's text and
// position.
TEST_F(PrnDialogoTest, ThePortEntryGivesThePortAndOneCopy)
{
    const TPrnDialogoResult r = Run(
        [](TFrmPrnDialogo& d) {
            d.ChoosePrinter(2);
            d.ChoosePort(8);
            // A port printer prints one copy: the box is off.
            EXPECT_FALSE(d.findChild<QSpinBox*>("EditCopias")->isEnabled());
            // The setter doesn't get round the disabled box either: the count stays at one.
            d.SetCopies(3);
            EXPECT_EQ(d.Copies(), 1);
            return true;
        },
        "Confirmar");
    EXPECT_EQ(screen.button, "Confirmar");
    EXPECT_EQ(r.PrinterType, tiDireta);
    EXPECT_EQ(r.Port, "FILE");
    EXPECT_EQ(r.Copies, 1);
    EXPECT_EQ(r.PrinterName, "");
    EXPECT_EQ(r.PrinterIndex, -1);
    ExpectSaved(Serial, "2", "FILE", "1");
}

// With no printer installed the two port entries move up to positions 0 and 1, and FILE is offered
// so that the first print doesn't depend on a device.
TEST_F(PrnDialogoTest, WithoutPrintersTheFirstUsePrintsToTheFile)
{
    UsePrinters({}, "");
    TPrnDialogoResult r = Run(Confirm);
    EXPECT_EQ(screen.title, "Nenhuma impressora instalada");
    EXPECT_EQ(screen.entries, (QStringList{Serial, Paralela}));
    EXPECT_EQ(screen.choice, 0);
    EXPECT_TRUE(screen.portsEnabled);
    EXPECT_EQ(screen.port, "FILE");
    EXPECT_EQ(r.PrinterType, tiDireta);
    EXPECT_EQ(r.Port, "FILE");
    ExpectSaved(Serial, "0", "FILE", "1");

    // Once a choice is saved it is what comes back.
    Save("1", "COM1");
    r = Run(Confirm);
    EXPECT_EQ(screen.choice, 1);
    EXPECT_EQ(screen.port, "COM1");
    EXPECT_EQ(r.Port, "COM1");
    // An empty port that was saved stays empty. FILE is the suggestion only while nothing has been
    // saved.
    Save("1", "");
    r = Run(Confirm);
    EXPECT_EQ(screen.port, "");
}

TEST_F(PrnDialogoTest, WithoutADefaultPrinterTheFirstPrinterIsChosen)
{
    UsePrinters({"Caixa", "Cozinha"}, "");
    const TPrnDialogoResult r = Run(Confirm);
    EXPECT_EQ(screen.title, "Impressora padrão : (nenhuma)");
    EXPECT_EQ(screen.choice, 0);
    EXPECT_FALSE(screen.portsEnabled);
    // The lines belong to the default printer, not to the chosen one, and without a default only
    // the fallback line is left.
    EXPECT_EQ(screen.driverInfo, "Sem informações = 0");
    EXPECT_EQ(r.PrinterType, tiWindows);
    EXPECT_EQ(r.PrinterIndex, 0);
}

// The settings file cannot be written (here a folder stands in its place): however the
// dialog closes, it closes, and ShowPrnDialogo raises the write error instead of answering.
TEST_F(PrnDialogoTest, AChoiceThatCannotBeSavedIsRaisedAfterTheDialogHasClosed)
{
    const struct
    {
        const char* name;
        std::function<bool(TFrmPrnDialogo&)> act;
    } cases[] = {
        {"confirm button",
         [](TFrmPrnDialogo& d) {
             QTest::mouseClick(d.findChild<QPushButton*>("BtnImprimir"), Qt::LeftButton);
             return false;
         }},
        {"enter",
         [](TFrmPrnDialogo& d) {
             d.ChoosePrinter(2);
             QTest::keyClick(d.findChild<QPushButton*>("BtnImprimir"), Qt::Key_Return);
             return false;
         }},
        {"cancel button",
         [](TFrmPrnDialogo& d) {
             QTest::mouseClick(d.findChild<QPushButton*>("BtnCancelar"), Qt::LeftButton);
             return true;
         }},
        {"escape",
         [](TFrmPrnDialogo& d) {
             QTest::keyClick(&d, Qt::Key_Escape);
             return true;
         }},
        {"close box",
         [](TFrmPrnDialogo& d) {
             d.close();
             return true;
         }},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("Caixa01.ini"));
    const QString expected = "Não foi possível gravar as configurações em " +
                             QDir::toNativeSeparators(dir.file("Caixa01.ini"));
    for (const auto& c : cases) {
        bool closed = false;
        try {
            Run([&](TFrmPrnDialogo& d) {
                c.act(d);
                closed = !d.isVisible();
                return true;
            });
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith(expected))
                << c.name << ": " << e.message().toStdString();
        }
        EXPECT_TRUE(closed) << c.name;
    }
}

// An empty or blank name stands for the default printer, so it gives 1: "cozinha" matches "
// Cozinha " once blanks and case are ignored. An unknown name gives -1. The printer list itself
// keeps the names untrimmed.
TEST_F(PrnDialogoTest, GetPrinterIndexComparesTrimmedAndIgnoringCase)
{
    UsePrinters({"Caixa", " Cozinha ", "\\\\servidor\\Balcao"}, "cozinha");
    // Built directly, without ShowPrnDialogo, because only its lookups are used; the printer list
    // has to be set before this.
    TFrmPrnDialogo d;
    const struct
    {
        QString name;
        int index;
    } cases[] = {{"caixa", 0}, {"  COZINHA", 1}, {"\\\\SERVIDOR\\balcao", 2},
                 {"", 1},      {"   ", 1},       {"Bar", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(d.GetPrinterIndex(c.name), c.index) << c.name.toStdString();
    EXPECT_EQ(d.GetPrinters(), (QStringList{"Caixa", " Cozinha ", "\\\\servidor\\Balcao"}));
}

} // namespace
