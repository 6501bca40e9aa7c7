/*
 * Finds the local devices a printer may be attached to, names them from sysfs, and brings a typed
 * network address into one form. Discover goes through the table of device kinds, keeps the
 * character devices whose names fit, and asks Describe for each one's maker and product. The
 * overloads without roots use /dev and /sys, or the folders set for testing. ParseNetworkAddress
 * is independent of all this: it only checks text and never contacts the host.
 */
#include "print/PortDevices.h"

#include "common/AppError.h"
#include "common/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <arpa/inet.h>
#include <sys/stat.h>

namespace {

QString g_devRoot;
QString g_sysRoot;

// The value itself is not used: initialising it registers the function that puts both roots back
// to their defaults. The roots are defined above it, so they are constructed first.
const bool g_seam = RegisterSeam([] {
    g_devRoot.clear();
    g_sysRoot.clear();
});

QString DevRoot()
{
    return g_devRoot.isEmpty() ? QStringLiteral("/dev") : g_devRoot;
}

QString SysRoot()
{
    return g_sysRoot.isEmpty() ? QStringLiteral("/sys") : g_sysRoot;
}

// A kind of device: the folder under /dev, the name's prefix before its number, and the
// device class under /sys/class that describes it.
struct DeviceKind
{
    // Empty when the devices lie directly in the device root.
    QLatin1StringView folder;
    QLatin1StringView prefix;
    QLatin1StringView sysClass;
};

// The order here is the order of Discover's list: USB printers first, the board's serial ports
// last. The prefix "lp" appears twice and is told apart by the folder.
constexpr DeviceKind kKinds[] = {
    {QLatin1StringView("usb"), QLatin1StringView("lp"), QLatin1StringView("usbmisc")},
    {QLatin1StringView(), QLatin1StringView("lp"), QLatin1StringView("printer")},
    {QLatin1StringView(), QLatin1StringView("ttyUSB"), QLatin1StringView("tty")},
    {QLatin1StringView(), QLatin1StringView("ttyACM"), QLatin1StringView("tty")},
    {QLatin1StringView(), QLatin1StringView("ttyS"), QLatin1StringView("tty")},
};

// The number after the kind's prefix, or -1 when name is not prefix and digits.
int DeviceNumber(const QString& name, QLatin1StringView prefix)
{
    // Asks for one to four digits after the prefix, which also keeps the number far from overflow:
    // "lp0" gives 0 and "ttyUSB12" gives 12, while "lp" and "ttySAC0" against "ttyS" give -1.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 || !name.startsWith(prefix))
        return -1;
    int number = 0;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        if (name.at(i) < u'0' || name.at(i) > u'9')
            return -1;
        number = number * 10 + (name.at(i).unicode() - u'0');
    }
    return number;
}

bool IsCharacterDevice(const QString& path)
{
    struct stat info
    {};
    // stat follows links, so a link to a character device counts as one.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

// A sysfs attribute as one line of text: control characters gone, blanks folded.
QString ReadAttribute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Reads at most 4096 bytes. Control characters become blanks first, so that simplified can
    // then fold and trim them.
    QString text = QString::fromUtf8(file.read(4096));
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u' ';
    return text.simplified();
}

// ttyS devices exist for every port the driver could take; the ones without hardware
// behind them have the port type 0 (unknown).
bool IsRealSerialPort(const QString& sysRoot, const QString& name)
{
    const QString type = sysRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/type");
    // When the type is absent or not a number the port is kept; only a plain 0 leaves it out.
    if (!QFileInfo::exists(type))
        return true;
    bool ok = false;
    const int value = ReadAttribute(type).toInt(&ok);
    return !ok || value != 0;
}

// Avoids naming the maker twice: "EPSON" with "EPSON TM-T20" stays "EPSON TM-T20", while "EPSON"
// with "TM-T20" is joined. Empty when both are empty.
QString MakerAndProduct(const QString& maker, const QString& product)
{
    if (product.isEmpty())
        return maker;
    if (maker.isEmpty() || product.startsWith(maker, Qt::CaseInsensitive))
        return product;
    return maker + u' ' + product;
}

// The maker and model of an IEEE 1284 device identity: "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20;".
QString FromIeee1284Id(const QString& identity)
{
    QString maker, model;
    // Splitting also yields an empty piece after the closing semicolon, which has no colon and is
    // skipped. Only the first colon separates, so a value may contain others, and a repeated key
    // takes its last value.
    for (const QString& field : identity.split(u';')) {
        const qsizetype colon = field.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = field.left(colon).trimmed().toUpper();
        const QString value = field.mid(colon + 1).trimmed();
        if (key == QLatin1String("MFG") || key == QLatin1String("MANUFACTURER"))
            maker = value;
        else if (key == QLatin1String("MDL") || key == QLatin1String("MODEL"))
            model = value;
    }
    return MakerAndProduct(maker, model);
}

// The device behind a class entry of sysfs is a link into its device tree; a USB printer's
// or serial adapter's maker and product sit on the USB device, one or two levels above the
// interface or port the link names.
QString DescribeSysDevice(const QString& sysRoot, const QString& classEntry)
{
    // Both paths are resolved to their real form, since the prefix test below would fail if one
    // still went through a link. A missing device link resolves to an empty path and ends here
    // with no description.
    const QString root = QFileInfo(sysRoot).canonicalFilePath();
    QString dir = QFileInfo(classEntry + QStringLiteral("/device")).canonicalFilePath();
    if (root.isEmpty() || !dir.startsWith(root + u'/'))
        return QString();
    // Kept because the loop climbs away from it, and the IEEE 1284 identity is read at the level
    // where the link points.
    const QString interfaceDir = dir;
    // Looks at the device's own folder and up to two above it, never at the root itself, and takes
    // the first level that gives a maker or a product.
    for (int level = 0; level < 3 && dir.startsWith(root + u'/'); ++level) {
        const QString maker = ReadAttribute(dir + QStringLiteral("/manufacturer"));
        const QString product = ReadAttribute(dir + QStringLiteral("/product"));
        if (!maker.isEmpty() || !product.isEmpty())
            return MakerAndProduct(maker, product);
        dir = QFileInfo(dir).path();
    }
    // Reached when no level names the device; a missing attribute reads as empty and gives an
    // empty description.
    return FromIeee1284Id(ReadAttribute(interfaceDir + QStringLiteral("/ieee1284_id")));
}

} // namespace

// A device without a description is still listed, with an empty one. A folder that does not exist
// adds nothing.
QList<PortDevice> PortDevices::Discover(const QString& devRoot, const QString& sysRoot)
{
    QList<PortDevice> found;
    for (const DeviceKind& kind : kKinds) {
        const QString folder = kind.folder.isEmpty() ? devRoot : devRoot + u'/' + kind.folder;
        QList<std::pair<int, QString>> numbered;
        // QDir::System is needed here: Qt counts device nodes as system files and would leave them
        // out of a listing of plain files.
        for (const QString& name :
             QDir(folder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const int number = DeviceNumber(name, kind.prefix);
            if (number >= 0 && IsCharacterDevice(folder + u'/' + name))
                numbered.append({number, name});
        }
        // Sorted by number, because by name lp10 would come before lp2.
        std::sort(numbered.begin(), numbered.end());
        for (const auto& [number, name] : numbered) {
            // Asked only for ttyS, the kind whose nodes may exist without a port behind them.
            if (kind.prefix == QLatin1String("ttyS") && !IsRealSerialPort(sysRoot, name))
                continue;
            const QString path = folder + u'/' + name;
            found.append({path, Describe(path, devRoot, sysRoot)});
        }
    }
    return found;
}

QList<PortDevice> PortDevices::Discover()
{
    return Discover(DevRoot(), SysRoot());
}

QString PortDevices::Describe(const QString& path, const QString& devRoot, const QString& sysRoot)
{
    // A link such as /dev/serial/by-id/... is described as the device it names.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A path that does not exist has no canonical form and is taken as typed, with its dots and
    // double slashes cleaned, so an unplugged device's path can still be matched.
    const QString resolved = QDir::cleanPath(canonical.isEmpty() ? path : canonical);
    // The root is resolved in the same way as the path, so that the prefix test compares like with
    // like.
    QString root = QFileInfo(devRoot).canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(devRoot);
    // The added slash keeps a folder such as /devices from passing as part of /dev.
    if (!resolved.startsWith(root + u'/'))
        return QString();
    // "usb/lp0" splits into folder "usb" and name "lp0". "ttyUSB0" has no slash, so the folder is
    // empty and mid(0) takes the whole name.
    const QString relative = resolved.mid(root.size() + 1);
    const qsizetype slash = relative.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : relative.left(slash);
    const QString name = relative.mid(slash + 1);
    for (const DeviceKind& kind : kKinds) {
        // The board's serial ports say nothing of what is plugged into them.
        if (folder != kind.folder || DeviceNumber(name, kind.prefix) < 0 ||
            kind.prefix == QLatin1String("ttyS"))
            continue;
        // For usb/lp0 this is class/usbmisc/lp0 under the sysfs root. The first kind that fits
        // decides; no other is tried when it has no description.
        return DescribeSysDevice(sysRoot,
                                 sysRoot + QStringLiteral("/class/") + kind.sysClass + u'/' + name);
    }
    return QString();
}

QString PortDevices::Describe(const QString& path)
{
    return Describe(path, DevRoot(), SysRoot());
}

// Holds for the whole process until it is called again or the registered reset runs. An empty root
// brings back the default one.
void PortDevices::SetRootsForTesting(const QString& devRoot, const QString& sysRoot)
{
    g_devRoot = devRoot;
    g_sysRoot = sysRoot;
}

namespace {

const QString kExample = QStringLiteral("192.168.0.50:9100");

bool IsIpv4Like(const QString& host)
{
    return std::all_of(host.begin(), host.end(),
                       [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

// A host name of letters, digits and hyphens in dot-separated labels (RFC 1123).
bool IsHostName(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QString& label : host.split(u'.')) {
        // An empty label comes from a leading, trailing or doubled dot, all of which are refused.
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        // The limit of 128 is needed because isLetterOrNumber also accepts accented letters and
        // other scripts.
        for (QChar c : label)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
                return false;
    }
    return true;
}

bool ParsesAs(int family, const QString& host)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two families. inet_pton only reads the
    // text and looks up no name, and the bytes it writes are not used.
    unsigned char address[16];
    return inet_pton(family, host.toLatin1().constData(), address) == 1;
}

} // namespace

QString PortDevices::ParseNetworkAddress(const QString& typed)
{
    QString text = typed.trimmed();
    // Taken before the scheme is cut off, so that messages quote what the user entered.
    const QString given = text;
    if (text.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        text = text.mid(6);
    if (text.isEmpty()) {
        throw AppError(QStringLiteral("Digite o endereço da impressora de rede, por exemplo "
                                      "192.168.0.50 ou %1.")
                           .arg(kExample));
    }
    // Blanks at the ends are already trimmed, so this finds those inside the address.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); })) {
        throw AppError(QStringLiteral("O endereço \"%1\" tem espaços; digite-o sem espaços, por "
                                      "exemplo %2.")
                           .arg(given, kExample));
    }
    const QString notAnAddress =
        QStringLiteral("\"%1\" não é um endereço de rede: digite um endereço IP como "
                       "192.168.0.50 ou um nome como impressora.local, seguido ou não de "
                       "dois-pontos e a porta (:9100).")
            .arg(given);

    QString host;
    QString portText;
    bool hasPort = false;
    bool ipv6 = false;
    // Another scheme, such as http://, would be read as a host "http" with a strange port.
    if (text.contains(QLatin1String("://"))) {
        throw AppError(notAnAddress);
    }
    if (text.startsWith(u'[')) {
        // From "[fe80::1]:9101" the host is "fe80::1" and the rest ":9101", whose first character
        // is dropped to leave the port. After the bracket there may be nothing or a colon;
        // "[::1]9100" is refused.
        const qsizetype close = text.indexOf(u']');
        const QString rest = close < 0 ? QString() : text.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(u':'))) {
            throw AppError(notAnAddress);
        }
        host = text.mid(1, close - 1);
        hasPort = !rest.isEmpty();
        portText = rest.mid(1);
        ipv6 = true;
    } else if (text.count(u':') > 1) {
        // Without brackets the last group of an IPv6 address could as well be a port, so it is not
        // guessed: a valid address gets a message on how to write it.
        if (ParsesAs(AF_INET6, text)) {
            throw AppError(QStringLiteral("Escreva o endereço IPv6 \"%1\" entre colchetes, como "
                                          "[fe80::1]:9100.")
                               .arg(text));
        }
        throw AppError(notAnAddress);
    } else {
        const qsizetype colon = text.indexOf(u':');
        host = colon < 0 ? text : text.left(colon);
        // A colon with nothing after it still counts as a port, so "impressora:" is refused below
        // instead of getting the default.
        hasPort = colon >= 0;
        portText = colon < 0 ? QString() : text.mid(colon + 1);
    }

    if (ipv6) {
        if (!ParsesAs(AF_INET6, host)) {
            throw AppError(QStringLiteral("O endereço IPv6 \"%1\" é inválido.").arg(host));
        }
    } else if (IsIpv4Like(host)) {
        if (!ParsesAs(AF_INET, host)) {
            throw AppError(
                QStringLiteral("O endereço IP \"%1\" é inválido: são quatro números de 0 a "
                               "255 separados por pontos, como 192.168.0.50.")
                    .arg(host));
        }
    } else if (!IsHostName(host)) {
        throw AppError(notAnAddress);
    }

    int port = DefaultNetworkPort;
    if (hasPort) {
        // The digits are checked first because toInt would also accept a sign, as in "+9100". An
        // empty text passes this test and then fails in toInt, and 65536 passes both and fails the
        // range.
        bool ok =
            portText.size() <= 5 && std::all_of(portText.begin(), portText.end(),
                                                [](QChar c) { return c >= u'0' && c <= u'9'; });
        port = ok ? portText.toInt(&ok) : 0;
        if (!ok || port < 1 || port > 65535) {
            throw AppError(
                QStringLiteral("A porta \"%1\" do endereço \"%2\" é inválida: use um número "
                               "de 1 a 65535 (as impressoras de rede costumam usar 9100).")
                    .arg(portText, given));
        }
    }
    // The brackets are put back for IPv6, so that the colon before the port can be told from those
    // of the address.
    const QString shownHost = ipv6 ? u'[' + host + u']' : host;
    return QStringLiteral("tcp://%1:%2").arg(shownHost).arg(port);
}
