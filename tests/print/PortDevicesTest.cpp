/*
 * Checks how printer and serial devices are found and described, and how typed network addresses
 * are read. The device tests build a tree with dev and sys folders of its own and pass both roots
 * in, so the computer's real hardware plays no part; DescribeHardware fills the sys side, while
 * the dev side differs from test to test. Shown flattens a result to text so that one comparison
 * covers order, path and description. The address tests are tables of typed text against a stored
 * form or an error message.
 */
#include "print/PortDevices.h"

#include "FakeDeviceTree.h"
#include "common/AppError.h"

#include <gtest/gtest.h>

namespace {

// The sysfs of a computer with two USB printers, three USB serial adapters and serial ports
// of the board: the maker and product on the USB device, the class entry a link to the
// interface (a printer, a CDC adapter) or to the port beneath it (an FTDI adapter).
void DescribeHardware(const FakeDeviceTree& tree)
{
    const QString usb = QStringLiteral("sys/devices/pci0000:00/usb1/");
    tree.write(usb + "1-1/manufacturer", "EPSON");
    tree.write(usb + "1-1/product", "TM-T20II");
    tree.folder(usb + "1-1/1-1:1.0");
    // The link is relative to its own folder: three steps up from sys/class/usbmisc/lp0 lead to
    // sys, where devices begins.
    tree.link("sys/class/usbmisc/lp0/device", "../../../devices/pci0000:00/usb1/1-1/1-1:1.0");
    // A printer that names itself only in its IEEE 1284 identity.
    tree.write(usb + "1-4/1-4:1.0/ieee1284_id", "MFG:Bematech;CMD:ESC/POS;MDL:MP-4200 TH;");
    tree.link("sys/class/usbmisc/lp2/device", "../../../devices/pci0000:00/usb1/1-4/1-4:1.0");
    tree.write(usb + "1-2/manufacturer", "FTDI");
    tree.write(usb + "1-2/product", "FT232R USB UART");
    // ttyUSB0 lies two levels below the USB device, a printer's interface one, so the search for
    // maker and product has to climb a varying number of folders.
    tree.folder(usb + "1-2/1-2:1.0/ttyUSB0");
    tree.link("sys/class/tty/ttyUSB0/device",
              "../../../devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0");
    // A product that already starts with its maker's name.
    tree.write(usb + "1-5/manufacturer", "Daruma");
    tree.write(usb + "1-5/product", "Daruma DR800");
    tree.folder(usb + "1-5/1-5:1.0/ttyUSB2");
    tree.link("sys/class/tty/ttyUSB2/device",
              "../../../devices/pci0000:00/usb1/1-5/1-5:1.0/ttyUSB2");
    // No maker is written for this one, so its description is the product alone, "Printer CDC".
    tree.write(usb + "1-3/product", "Printer CDC");
    tree.folder(usb + "1-3/1-3:1.0");
    tree.link("sys/class/tty/ttyACM0/device", "../../../devices/pci0000:00/usb1/1-3/1-3:1.0");
    // ttyS0 has a 16550A behind it, ttyS1 nothing; ttyS2 is unknown to sysfs.
    tree.write("sys/class/tty/ttyS0/type", "4");
    // Type 0 keeps ttyS1 out of the list, while ttyS2, which has no entry, is listed: missing
    // knowledge does not hide a port.
    tree.write("sys/class/tty/ttyS1/type", "0");
}

std::string Shown(const QList<PortDevice>& devices, const QString& root)
{
    std::string text;
    // The path is copied because remove() changes the string it is called on; the brackets make a
    // device without a description show as [].
    for (const PortDevice& d : devices)
        text +=
            QString(d.path).remove(root).toStdString() + " [" + d.description.toStdString() + "]\n";
    return text;
}

TEST(PortDevicesTest, FindsThePrinterAndSerialDevicesInOrderWithWhatTheSystemSays)
{
    FakeDeviceTree tree;
    // Ten devices and five decoys, made in another order than the expected one, so that the order
    // of the result cannot come from the order of creation.
    for (const char* device :
         {"dev/usb/lp2", "dev/usb/lp0", "dev/lp0", "dev/ttyUSB10", "dev/ttyUSB2", "dev/ttyUSB0",
          "dev/ttyACM0", "dev/ttyS0", "dev/ttyS1", "dev/ttyS2",
          // Not printers or serial lines, or not named as one.
          "dev/null", "dev/tty0", "dev/ttyS", "dev/lpx", "dev/usb/hiddev0"})
        if (!tree.charDevice(device))
            GTEST_SKIP() << "character devices cannot be made here (needs root)";
    // A print to a missing device can leave a plain file in its place; and a FIFO is never
    // what the kernel makes for a printer.
    tree.write("dev/usb/lp1", "a voucher");
    ASSERT_TRUE(tree.fifo("dev/ttyUSB1"));
    DescribeHardware(tree);

    const QList<PortDevice> found = PortDevices::Discover(tree.dev(), tree.sys());
    // USB printers come first, then the parallel port, then ttyUSB, ttyACM and ttyS. Within a kind
    // the number decides and not the text, so ttyUSB2 stands before ttyUSB10. /lp0 has no
    // description although sysfs knows an lp0, because that entry belongs to /usb/lp0.
    EXPECT_EQ(Shown(found, tree.dev()), "/usb/lp0 [EPSON TM-T20II]\n"
                                        "/usb/lp2 [Bematech MP-4200 TH]\n"
                                        "/lp0 []\n"
                                        "/ttyUSB0 [FTDI FT232R USB UART]\n"
                                        "/ttyUSB2 [Daruma DR800]\n"
                                        "/ttyUSB10 []\n"
                                        "/ttyACM0 [Printer CDC]\n"
                                        "/ttyS0 []\n"
                                        "/ttyS2 []\n");
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().path, tree.dev() + "/usb/lp0") << "a path the program can open";
}

// Without root no device node can be made, but whatever is not one must never be listed.
TEST(PortDevicesTest, PlainFilesAndFifosAreNoDevices)
{
    FakeDeviceTree tree;
    tree.write("dev/usb/lp0", "");
    tree.write("dev/lp0", "");
    tree.write("dev/ttyS0", "");
    ASSERT_TRUE(tree.fifo("dev/ttyUSB0"));
    tree.folder("dev/ttyACM0");
    // With the sys side filled in, lp0, ttyUSB0 and ttyACM0 are known to the system, so it has to
    // be the kind of file in dev that keeps them off the list.
    DescribeHardware(tree);
    EXPECT_TRUE(PortDevices::Discover(tree.dev(), tree.sys()).isEmpty());
    EXPECT_TRUE(PortDevices::Discover(tree.path("missing"), tree.path("missing")).isEmpty());
}

TEST(PortDevicesTest, DescribesADeviceByItsPathOrALinkToIt)
{
    FakeDeviceTree tree;
    DescribeHardware(tree);
    // Plain files are enough here: Describe goes by the path and does not ask for a character
    // device.
    for (const char* device : {"dev/usb/lp0", "dev/ttyUSB0", "dev/ttyS0", "dev/lp0"})
        tree.write(device, "");
    // Resolves to dev/ttyUSB0, so the longer name has to give the same description as the node it
    // points to.
    tree.link("dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "../../ttyUSB0");
    const struct
    {
        QString path;
        QString description;
    } cases[] = {
        {tree.path("dev/usb/lp0"), "EPSON TM-T20II"},
        {tree.path("dev/serial/by-id/usb-FTDI_FT232R-if00-port0"), "FTDI FT232R USB UART"},
        {tree.path("dev/ttyACM0"), "Printer CDC"}, // described even while unplugged
        {tree.path("dev/ttyS0"), ""},
        {tree.path("dev/lp0"), ""},
        {tree.path("dev/usb/../ttyUSB0"), "FTDI FT232R USB UART"},
        {tree.path("elsewhere/ttyUSB0"), ""},
        {"/dev/null", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortDevices::Describe(c.path, tree.dev(), tree.sys()), c.description)
            << c.path.toStdString();
}

TEST(PortDevicesTest, NetworkAddressesAsTypedBecomeTheStoredForm)
{
    // Blanks around the address go, the scheme becomes lowercase and port 9100 is added where none
    // was typed; a typed port stays, with 1 and 65535 as its limits. IPv6 keeps its brackets,
    // which divide its own colons from the one before the port.
    const struct
    {
        QString typed;
        QString stored;
    } cases[] = {
        {"192.168.0.50", "tcp://192.168.0.50:9100"},
        {"  192.168.0.50:9101\t", "tcp://192.168.0.50:9101"},
        {"impressora.local", "tcp://impressora.local:9100"},
        {"caixa-1:515", "tcp://caixa-1:515"},
        {"localhost:1", "tcp://localhost:1"},
        {"10.0.0.1:65535", "tcp://10.0.0.1:65535"},
        {"tcp://10.0.0.1:9100", "tcp://10.0.0.1:9100"},
        {"TCP://10.0.0.1", "tcp://10.0.0.1:9100"},
        {"[::1]:9100", "tcp://[::1]:9100"},
        {"[fe80::1]", "tcp://[fe80::1]:9100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortDevices::ParseNetworkAddress(c.typed), c.stored) << c.typed.toStdString();
    }
}

TEST(PortDevicesTest, AWrongAddressSaysWhatIsWrongWithIt)
{
    const QString notAnAddress =
        " não é um endereço de rede: digite um endereço IP como 192.168.0.50 ou um nome como "
        "impressora.local, seguido ou não de dois-pontos e a porta (:9100).";
    const QString badIp = " é inválido: são quatro números de 0 a 255 separados por pontos, "
                          "como 192.168.0.50.";
    const QString badPort =
        " é inválida: use um número de 1 a 65535 (as impressoras de rede costumam usar 9100).";
    // Digits and dots alone are judged as an IP address, so "192.168.0" is a bad IP and not a
    // name. "+80" is refused although it reads as a number. "fe80::1" gets the advice on brackets,
    // but "a:b:c", which is no IPv6 address, gets the general text.
    const struct
    {
        QString typed;
        QString error;
    } cases[] = {
        {"", "Digite o endereço da impressora de rede, por exemplo 192.168.0.50 ou "
             "192.168.0.50:9100."},
        {"   ", "Digite o endereço da impressora de rede, por exemplo 192.168.0.50 ou "
                "192.168.0.50:9100."},
        {"tcp://", "Digite o endereço da impressora de rede, por exemplo 192.168.0.50 ou "
                   "192.168.0.50:9100."},
        {"192.168.0.50 :9100", "O endereço \"192.168.0.50 :9100\" tem espaços; digite-o sem "
                               "espaços, por exemplo 192.168.0.50:9100."},
        {"192.168.0.256", "O endereço IP \"192.168.0.256\"" + badIp},
        {"192.168.0", "O endereço IP \"192.168.0\"" + badIp},
        {"192.168.0.50.1:9100", "O endereço IP \"192.168.0.50.1\"" + badIp},
        {"impressora:0", "A porta \"0\" do endereço \"impressora:0\"" + badPort},
        {"impressora:65536", "A porta \"65536\" do endereço \"impressora:65536\"" + badPort},
        {"impressora:", "A porta \"\" do endereço \"impressora:\"" + badPort},
        {"impressora:+80", "A porta \"+80\" do endereço \"impressora:+80\"" + badPort},
        {"impressora:9100x", "A porta \"9100x\" do endereço \"impressora:9100x\"" + badPort},
        {"[::1]:99999", "A porta \"99999\" do endereço \"[::1]:99999\"" + badPort},
        {"fe80::1", "Escreva o endereço IPv6 \"fe80::1\" entre colchetes, como [fe80::1]:9100."},
        {"[fe80::zz]", "O endereço IPv6 \"fe80::zz\" é inválido."},
        {"[::1", "\"[::1\"" + notAnAddress},
        {"[::1]9100", "\"[::1]9100\"" + notAnAddress},
        {"impressora_1", "\"impressora_1\"" + notAnAddress},
        {"-impressora", "\"-impressora\"" + notAnAddress},
        {"caixa..local", "\"caixa..local\"" + notAnAddress},
        {"impressão", "\"impressão\"" + notAnAddress},
        {"http://10.0.0.1", "\"http://10.0.0.1\"" + notAnAddress},
        {"a:b:c", "\"a:b:c\"" + notAnAddress},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE is reached when the call returns; an exception of another type leaves the
        // test body, and GoogleTest reports that as a failure too.
        try {
            PortDevices::ParseNetworkAddress(c.typed);
            ADD_FAILURE() << c.typed.toStdString() << " was taken";
        } catch (const AppError& wrong) {
            EXPECT_EQ(wrong.message(), c.error) << c.typed.toStdString();
        }
    }
}

} // namespace
