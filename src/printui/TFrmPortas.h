#pragma once

#include "print/PortSettings.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QThread;

// "Portas da Impressora": where each parallel and serial port sends its bytes, chosen from the
// devices found on the computer or typed as a network printer's address, with a serial line's
// speed. "Testar" prints a short text to a row's destination as it is on screen; "Gravar"
// checks every row and saves them, "Cancelar" leaves the settings as they were.
class TFrmPortas : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPortas(QWidget* parent = nullptr);
    // Waits for a test under way: its thread must not outlive the window.
    ~TFrmPortas() override;

    // The rows as on screen, each device as the technician typed or chose it.
    QList<PortSetting> Rows() const;
    // The last test's result, or the problem that kept it from starting.
    QString TestResult() const;
    bool Testing() const { return FTestThread != nullptr; }
    // The port whose row the technician changed or tested last; empty when none.
    QString LastPortSet() const { return FLastPortSet; }

    // Runs a test behind the program's progress window, as every print runs: parent is this
    // window, subject what is tested ("Porta COM1"), test the work, for a thread of its own.
    // Without one, a test runs on a thread while this window says it is under way.
    using TestRunner = std::function<void(QWidget* parent, const QString& subject,
                                          const std::function<void()>& test)>;
    static void SetTestRunner(TestRunner runner);

private:
    struct Row
    {
        QString port;
        QComboBox* device = nullptr;
        QComboBox* speed = nullptr; // serial ports only
        QPushButton* test = nullptr;
    };

    void LoadRows();
    void BtnGravarClick();
    void BtnTestarClick(int row);
    void ShowTestResult(const QString& text);
    // What the row's device box stands for: the device of a chosen entry, else the text typed.
    QString TypedDevice(const Row& row) const;
    QString TypedSpeed(const Row& row) const;
    void FollowDevice(const Row& row);

    QList<Row> FRows;
    QLabel* LblResultado;
    QPushButton* BtnGravar;
    QPushButton* BtnCancelar;
    QThread* FTestThread = nullptr;
    QString FLastPortSet;
    bool FLoaded = false;
};
