/*
 * Builds a test page for a printer port, sends it and words the result. Prepare settles the
 * target, the speed, the status options and the finished bytes, and Run works from those stored
 * values alone. Run opens a network or a device output, writes, asks for the status if that is
 * possible, and closes. A failure to open or send becomes an outcome with received false, while a
 * printer that is silent or reports trouble still counts as having received the test.
 */
#include "print/PortTest.h"

#include "common/AppError.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "print/PrinterStatus.h"
#include "print/TDeviceOutput.h"
#include "print/TDirectMode.h"
#include "print/TNetworkOutput.h"
#include "print/TPrinterPort.h"
#include "print/TStatusRequests.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QStringList>

namespace {

// Enough to bring the last line above a receipt printer's tear bar.
constexpr int kFeedLines = 7;

QString NotReceived(const QString& reason)
{
    return QStringLiteral("A impressora não recebeu o teste: ") + reason;
}

} // namespace

PortTest PortTest::Prepare(const QString& port, const QString& device, int speed)
{
    PortTest test;
    test.FPort = port;
    test.FTarget = device.isEmpty() ? TPrinterPort::DefaultDevice(port) : device;
    // A network target has no line speed, so the zero also keeps the speed line off the page.
    test.FSpeed = TPrinterPort::IsNetwork(test.FTarget) ? 0 : speed;
    test.FAskStatus = TStatusRequests::Enabled();
    test.FStatusWaitMs = TStatusRequests::AfterWait();

    QStringList lines{QStringLiteral("TESTE DA PORTA ") + port,
                      QStringLiteral("Destino: ") + test.FTarget};
    if (test.FSpeed > 0)
        lines << QStringLiteral("Velocidade: %1").arg(test.FSpeed);
    lines << ClockNow().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
          << QStringLiteral("ÁÉÍÓÚ ÂÊÔ ÃÕ Ç áéíóú âêô ãõ ç");
    for (int i = 0; i < kFeedLines; ++i)
        lines << QString();
    // The join puts breaks between lines only; the added one ends the last, so the seven empty
    // lines give seven full feeds.
    test.FBytes =
        WideToCodePage(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), CP_IBM860);
    // The paper cut a voucher ends with, so the test comes off the printer as a voucher does.
    const std::optional<QByteArray> cut =
        TDirectMode::CutBytes(ReadSetting(SettingsKeys::CorteParcial));
    // ESC m is sent only when CutBytes gives no value; a value that is present but empty adds just
    // the line break.
    test.FBytes += cut.value_or(QByteArray("\x1bm")) + "\r\n";
    return test;
}

PortTestOutcome PortTest::Run() const
{
    std::unique_ptr<TDirectOutput> output;
    try {
        output = TPrinterPort::IsNetwork(FTarget) ? TNetworkOutput::Open(FTarget, FPort)
                                                  : TDeviceOutput::Open(FTarget, FPort, FSpeed);
    } catch (const AppError& failure) {
        return {false, NotReceived(failure.message())};
    }
    std::optional<PrinterStatus> status;
    const bool asked = FAskStatus && output->CanAnswer();
    try {
        output->Write(FBytes);
        // The status must be asked between the write and Close, while the output is still open. An
        // AppError from any of the three steps is reported as not received.
        if (asked)
            status = output->AskStatus(FStatusWaitMs);
        output->Close();
    } catch (const AppError& failed) {
        return {false, NotReceived(failed.message())};
    }

    QString message = QStringLiteral("A impressora recebeu o teste");
    if (!asked)
        return {true, message + u'.'};
    if (!status)
        return {true, message + QStringLiteral(". Ela não respondeu à consulta de situação.")};
    // Paper near its end is no stop, so it passes this test and is named by PrinterStatusWord
    // below.
    if (const QString stop = PrinterStopMessage(*status); !stop.isEmpty())
        return {true, message + QStringLiteral(", mas respondeu: ") + stop + u'.'};
    return {true, message + QStringLiteral(". Situação: ") + PrinterStatusWord(*status) + u'.'};
}
