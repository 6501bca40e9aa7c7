/*
 * Shows one row of controls for each port and turns the rows into PortSetting values that are
 * checked, saved or tested. The constructor builds and connects the rows, then LoadRows fills them
 * from the stored settings. Gravar and Testar both read the boxes through TypedDevice and
 * TypedSpeed, so a test uses what is on screen even when it was not saved. A test runs through the
 * program's runner if one is set, otherwise on FTestThread, whose pointer also marks a test as
 * under way.
 */
#include "printui/TFrmPortas.h"

#include "common/AppError.h"
#include "common/widgets/MessDlgs.h"
#include "print/PortDevices.h"
#include "print/PortTest.h"
#include "print/TPrinterPort.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <memory>

namespace {

// The speeds offered; another one a file holds is shown as well.
const int kOfferedSpeeds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
const QString kKeepSpeed = QStringLiteral("(não alterar)");

// A static inside the function exists from the first call on, however early SetTestRunner is
// called. Until then the runner is empty, which BtnTestarClick takes as the sign to use its own
// thread.
TFrmPortas::TestRunner& Runner()
{
    static TFrmPortas::TestRunner runner;
    return runner;
}

// Row i starts at y = 32 + 30 * i, and the hint and the result box follow the last row. The
// buttons stay fixed at y 352, so eight rows fit: the result box then ends at 272 + 24 + 46 = 342,
// while a ninth row would push it to 372, over the buttons.
constexpr int kFirstRowY = 32;
constexpr int kRowHeight = 30;

template <typename W> W* Named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int width)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 18);
    return label;
}

} // namespace

TFrmPortas::TFrmPortas(QWidget* parent)
    : QDialog(parent), LblResultado(Named(new QLabel(this), QStringLiteral("LblResultado"))),
      BtnGravar(
          Named(new QPushButton(QStringLiteral("Gravar"), this), QStringLiteral("BtnGravar"))),
      BtnCancelar(
          Named(new QPushButton(QStringLiteral("Cancelar"), this), QStringLiteral("BtnCancelar")))
{
    setWindowTitle(QStringLiteral("Portas da Impressora"));
    setFixedSize(640, 396);

    Caption(QStringLiteral("Porta"), this, 12, 10, 50);
    Caption(QStringLiteral("Destino: dispositivo ou endereço de rede"), this, 70, 10, 320);
    Caption(QStringLiteral("Velocidade"), this, 398, 10, 120);

    // Looked up once, before the loop, so that the rows offer the same devices.
    const QList<PortDevice> devices = PortDevices::Discover();
    int y = kFirstRowY;
    QWidget* previous = nullptr;
    for (const QString& port : PortSettings::Ports()) {
        Row row;
        row.port = port;
        auto* label = Named(new QLabel(port, this), QStringLiteral("Lbl") + port);
        label->setGeometry(12, y + 3, 50, 18);

        row.device = Named(new QComboBox(this), QStringLiteral("EditDispositivo") + port);
        row.device->setGeometry(70, y, 320, 24);
        row.device->setEditable(true);
        // Enter in the box is the dialog's, not a new entry in the list.
        row.device->setInsertPolicy(QComboBox::NoInsert);
        row.device->lineEdit()->setPlaceholderText(QStringLiteral("IP ou nome[:porta]"));
        // The default entry carries an empty device as its data. LoadRows finds it by that data,
        // and TypedDevice gives the empty device back instead of the words shown.
        row.device->addItem(
            QStringLiteral("Padrão do sistema: ") + TPrinterPort::DefaultDevice(port), QString());
        for (const PortDevice& device : devices)
            row.device->addItem(device.description.isEmpty()
                                    ? device.path
                                    : device.path + QStringLiteral(" — ") + device.description,
                                device.path);
        label->setBuddy(row.device);

        // Other ports keep a null speed box, so each use of row.speed has to test it first.
        if (PortSettings::IsSerial(port)) {
            row.speed = Named(new QComboBox(this), QStringLiteral("EditVelocidade") + port);
            row.speed->setGeometry(398, y, 120, 24);
            row.speed->addItem(kKeepSpeed, QString());
            for (int speed : kOfferedSpeeds)
                row.speed->addItem(QString::number(speed), QString::number(speed));
        }

        row.test = Named(new QPushButton(QStringLiteral("Testar"), this),
                         QStringLiteral("BtnTestar") + port);
        row.test->setGeometry(526, y, 100, 24);

        // Tab goes through device, speed and test button, then on to the next row. previous lives
        // outside the row loop to link the rows, and after it to link the last one to Gravar.
        for (QWidget* next : {static_cast<QWidget*>(row.device), static_cast<QWidget*>(row.speed),
                              static_cast<QWidget*>(row.test)}) {
            if (!next)
                continue;
            if (previous)
                setTabOrder(previous, next);
            previous = next;
        }
        FRows.append(row);
        y += kRowHeight;
    }

    auto* hint =
        new QLabel(QStringLiteral("Impressora de rede: digite IP ou nome, e :porta se não for 9100 "
                                  "(192.168.0.50:9100)."),
                   this);
    hint->setGeometry(12, y + 2, 616, 18);
    LblResultado->setGeometry(12, y + 24, 616, 46);
    LblResultado->setWordWrap(true);
    LblResultado->setFrameShape(QFrame::StyledPanel);
    LblResultado->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LblResultado->setTextInteractionFlags(Qt::TextSelectableByMouse);

    BtnGravar->setGeometry(428, 352, 96, 32);
    BtnGravar->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BtnGravar->setDefault(true);
    BtnCancelar->setGeometry(532, 352, 96, 32);
    BtnCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    setTabOrder(previous, BtnGravar);
    setTabOrder(BtnGravar, BtnCancelar);

    connect(BtnGravar, &QPushButton::clicked, this, [this] { BtnGravarClick(); });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The handlers keep the row's index and look it up in FRows at each signal, so rows must not
    // be removed or reordered after this.
    for (int i = 0; i < FRows.size(); ++i) {
        connect(FRows[i].test, &QPushButton::clicked, this, [this, i] { BtnTestarClick(i); });
        // This signal comes both for typed text and for a chosen entry, so one handler covers the
        // two ways of setting a device.
        connect(FRows[i].device, &QComboBox::editTextChanged, this, [this, i] {
            FollowDevice(FRows[i]);
            if (FLoaded)
                FLastPortSet = FRows[i].port;
        });
        if (FRows[i].speed)
            connect(FRows[i].speed, &QComboBox::currentIndexChanged, this, [this, i] {
                if (FLoaded)
                    FLastPortSet = FRows[i].port;
            });
    }
    // Filling the boxes fires the handlers connected above. FLoaded is still false then, so they
    // adjust the speed box but do not record a port; set earlier, it would make LastPortSet name a
    // port nobody touched.
    LoadRows();
    FLoaded = true;
}

TFrmPortas::~TFrmPortas()
{
    // A pointer still set means the finished handler has not run, so the thread is deleted here.
    // The wait comes first because a QThread must not be deleted while it runs, and it can hold up
    // the closing until the test ends.
    if (FTestThread) {
        FTestThread->wait();
        delete FTestThread;
    }
}

// Stored settings are matched to rows by position, so Load has to give them in the order of
// PortSettings::Ports. If they cannot be read, the window still opens, with the rows on their
// first entries and the reason in the result box.
void TFrmPortas::LoadRows()
{
    QList<PortSetting> stored;
    try {
        stored = PortSettings::Load();
    } catch (const AppError& unreadable) {
        ShowTestResult(unreadable.message());
        return;
    }
    for (int i = 0; i < FRows.size() && i < stored.size(); ++i) {
        const Row& row = FRows[i];
        const int chosen = row.device->findData(stored[i].device);
        if (chosen >= 0) {
            row.device->setCurrentIndex(chosen);
        } else {
            row.device->setCurrentIndex(-1);
            row.device->setEditText(stored[i].device);
        }
        if (row.speed) {
            int speed = row.speed->findData(stored[i].speed);
            // A speed written by hand stays in sight, and Gravar names it if it is wrong.
            if (speed < 0) {
                // With the "keep" entry and seven offered speeds in the list, a stored 14400 is
                // added at index 8 and chosen there, so Rows returns it unchanged.
                row.speed->addItem(stored[i].speed, stored[i].speed);
                speed = row.speed->count() - 1;
            }
            row.speed->setCurrentIndex(speed);
        }
        FollowDevice(row);
    }
}

QList<PortSetting> TFrmPortas::Rows() const
{
    QList<PortSetting> rows;
    for (const Row& row : FRows)
        rows.append({row.port, TypedDevice(row), TypedSpeed(row)});
    return rows;
}

QString TFrmPortas::TestResult() const
{
    return LblResultado->text();
}

QString TFrmPortas::TypedDevice(const Row& row) const
{
    // The text decides, not the current index, because typing over a chosen entry can leave the
    // index on the old one. An entry's full text gives its path; a bare path typed by hand matches
    // no described entry and is returned as it is.
    const QString text = row.device->currentText().trimmed();
    const int entry = row.device->findText(text);
    return entry >= 0 ? row.device->itemData(entry).toString() : text;
}

QString TFrmPortas::TypedSpeed(const Row& row) const
{
    return row.speed ? row.speed->currentData().toString() : QString();
}

// A network printer has no line speed.
void TFrmPortas::FollowDevice(const Row& row)
{
    if (!row.speed)
        return;
    const QString device = TypedDevice(row);
    row.speed->setEnabled(device.isEmpty() || device.startsWith(u'/'));
}

void TFrmPortas::BtnGravarClick()
{
    const QList<PortSetting> rows = Rows();
    const PortSettingsCheck check = PortSettings::Check(rows);
    // wrongRow indexes FRows directly, which works because Rows keeps their order; a negative
    // value means that no row was refused.
    if (check.wrongRow >= 0) {
        MessDlg(check.message, dkWarning, MessDlgButtonBit(dbOK), 0);
        const Row& row = FRows[check.wrongRow];
        (!check.wrongDevice && row.speed ? static_cast<QWidget*>(row.speed)
                                         : static_cast<QWidget*>(row.device))
            ->setFocus();
        return;
    }
    try {
        PortSettings::Save(rows);
    } catch (const AppError& failed) {
        // A failed save leaves the window open with the entries as typed, so the operator can try
        // again.
        MessDlg(failed.message(), dkError, MessDlgButtonBit(dbOK), 0);
        return;
    }
    accept();
}

// The runner is shared by all windows of this class. Passing an empty one brings back the window's
// own thread.
void TFrmPortas::SetTestRunner(TestRunner runner)
{
    Runner() = std::move(runner);
}

void TFrmPortas::BtnTestarClick(int index)
{
    // One test at a time; the result of the one under way is on its way.
    if (FTestThread)
        return;
    const Row& row = FRows[index];
    // Recorded before the checks, so a port whose test cannot start also counts as the last one
    // set.
    FLastPortSet = row.port;
    PortTest test;
    try {
        const QString device = PortSettings::DeviceToStore(row.port, TypedDevice(row));
        const QString speed = PortSettings::SpeedToStore(row.port, TypedSpeed(row));
        test = PortTest::Prepare(row.port, device, speed.toInt());
    } catch (const AppError& failed) {
        ShowTestResult(failed.message());
        return;
    }
    ShowTestResult(QStringLiteral("%1: testando %2…").arg(row.port, test.Target()));
    if (Runner()) {
        // The work refers to test and outcome on this stack frame, so the runner must not return
        // before the work has ended. The outcome is read right after it.
        PortTestOutcome outcome;
        Runner()(this, QStringLiteral("Porta ") + row.port,
                 [&test, &outcome] { outcome = test.Run(); });
        ShowTestResult(row.port + QStringLiteral(": ") + outcome.message);
        return;
    }
    // A network printer that does not answer takes seconds; the window stays alive meanwhile.
    auto outcome = std::make_shared<PortTestOutcome>();
    // This function returns while the thread runs, so the thread takes its own copy of test and
    // shares ownership of outcome with the handler below.
    FTestThread = QThread::create([test, outcome] { *outcome = test.Run(); });
    // With the window as context, the handler runs in the window's thread, where labels may be
    // changed. It is connected before the start so that even a very short test is not missed.
    connect(FTestThread, &QThread::finished, this, [this, port = row.port, outcome] {
        // Clearing the pointer first lets the next test start. The signal is sent shortly before
        // the thread has really ended, hence the wait before it is deleted.
        QThread* done = std::exchange(FTestThread, nullptr);
        done->wait();
        done->deleteLater();
        ShowTestResult(port + QStringLiteral(": ") + outcome->message);
    });
    FTestThread->start();
}

void TFrmPortas::ShowTestResult(const QString& text)
{
    LblResultado->setText(text);
}
