#include "AnsweringPrinter.h"
#include "BenchFolder.h"
#include "BlockFigures.h"
#include "VoucherJob.h"
#include "app/VoucherIssue.h"
#include "print/PrinterStatus.h"

#include <QCoreApplication>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// Vouchers to a network receipt printer on loopback that answers its status, each a
// connection and a print of its own with the status asked before and after it, against
// the floor: the same bytes and the same status exchange on one connection each, with bare
// sockets. The two run in alternate blocks so that both see the same machine.
namespace {

constexpr double kTarget = 1.5;
constexpr int kBlock = 50;

void Acknowledge(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

bool SendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent =
            send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

bool ReadAnswers(int fd)
{
    char answers[3];
    for (int got = 0; got < 3;) {
        Acknowledge(fd);
        const ssize_t n = recv(fd, answers + got, size_t(3 - got), 0);
        if (n <= 0)
            return false;
        got += int(n);
    }
    Acknowledge(fd);
    return true;
}

// One voucher with bare sockets: connect, status, the voucher's bytes with the second status
// request behind them in one send, its answer, end.
bool FloorVoucher(int port, const QByteArray& voucherAndRequests)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    SendAll(fd, PrinterStatus::Requests()) && ReadAnswers(fd) &&
                    SendAll(fd, voucherAndRequests) && ReadAnswers(fd) &&
                    shutdown(fd, SHUT_WR) == 0;
    close(fd);
    return ok;
}

} // namespace

// Argument: the vouchers of each side, 1,000 unless given; a multiple of 50.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int vouchers = argc > 1 ? std::max(kBlock, atoi(argv[1]) / kBlock * kBlock) : 1000;
    AnsweringPrinter printer;
    if (printer.port() == 0) {
        std::fprintf(stderr, "no loopback printer\n");
        return 2;
    }
    // The program's folder, its vouchers going to the printer.
    BenchFolder dir("[Config]\r\nPrnTipo=1\r\nPrnImpressora=0\r\nImprPreco=Sim\r\nPrnPorta=tcp://"
                    "127.0.0.1:" +
                    QByteArray::number(printer.port()) + "\r\n");

    // The first print writes the driver's defaults to the settings, once in a station's life;
    // its bytes, less the first status request, are what the floor sends.
    int printed = 0;
    IssueVouchers(VoucherJob(1), WithPrice, printed);
    const QByteArray requests = PrinterStatus::Requests();
    while (printer.connections() < 1)
        usleep(1000);
    const QByteArray stream = printer.lastStream();
    if (printed != 1 || !stream.startsWith(requests) || !stream.endsWith(requests)) {
        std::fprintf(stderr, "the first voucher did not print with its status exchange\n");
        return 2;
    }
    const QByteArray voucherAndRequests = stream.mid(requests.size());

    QList<double> program, floor, ratios;
    const int connectionsBefore = printer.connections();
    const int requestsBefore = printer.requests();
    for (int done = 0; done < vouchers; done += kBlock) {
        const double mine = MsEachIssued(kBlock);
        if (mine < 0) {
            std::fprintf(stderr, "not every voucher printed\n");
            return 2;
        }
        const double bare =
            MsEachOf(kBlock, [&] { return FloorVoucher(printer.port(), voucherAndRequests); });
        if (bare < 0) {
            std::fprintf(stderr, "the floor's voucher failed\n");
            return 2;
        }
        program << mine;
        floor << bare;
        ratios << mine / bare;
    }
    // Each voucher of both sides: a connection of its own and three requests before and after.
    while (printer.connections() < connectionsBefore + 2 * vouchers)
        usleep(1000);
    const int perVoucher = (printer.requests() - requestsBefore) / (2 * vouchers);

    std::printf("%d vouchers of %lld bytes to a loopback printer answering its status, "
                "%d requests a voucher, in blocks of %d (ms a voucher)\n",
                vouchers, qlonglong(voucherAndRequests.size() - requests.size()), perVoucher,
                kBlock);
    PrintFigures("program:", program);
    PrintFigures("bare sockets (floor):", floor);
    PrintFigures("ratio:", ratios);
    return PrintRatioOfMedians(program, floor, kTarget);
}
