#pragma once

#include <QString>
#include <QStringView>
#include <array>

enum class SettingType
{
    Text,
    Integer,
    Boolean
};

// How a stored "0" reads. A size or a count that is 0 is taken as not set and gives the
// default, as the typed readers have always done; a saved choice reads 0 as the first choice.
enum class ZeroReads
{
    AsDefault,
    AsValue
};

// One key of the settings file: its name, its type, the default its typed reader gives
// and, for a number a hand edit can set, the range the program works in.
struct SettingKey
{
    QStringView name;
    SettingType type;
    QStringView textDefault;
    int numberDefault = 0; // an integer's default; a boolean's as 0 or 1
    int min = 0;
    int max = 0;
    ZeroReads zero = ZeroReads::AsDefault;

    bool HasRange() const { return type == SettingType::Integer; }
    // The name without a copy: the text lives as long as the program.
    QString Name() const
    {
        return QString::fromRawData(reinterpret_cast<const QChar*>(name.utf16()), name.size());
    }
    // So that a key still goes wherever a key's name as text went.
    operator QString() const { return Name(); }
};

struct TextKey : SettingKey
{
    constexpr explicit TextKey(QStringView name, QStringView defaultValue = {})
        : SettingKey{name, SettingType::Text, defaultValue}
    {}
};

struct IntKey : SettingKey
{
    constexpr IntKey(QStringView name, int defaultValue, int min, int max,
                     ZeroReads zero = ZeroReads::AsDefault)
        : SettingKey{name, SettingType::Integer, {}, defaultValue, min, max, zero}
    {}
};

struct BoolKey : SettingKey
{
    constexpr BoolKey(QStringView name, bool defaultValue)
        : SettingKey{name, SettingType::Boolean, {}, defaultValue ? 1 : 0}
    {}
};

// Every key of the program's settings file, all in the section "Config". A number outside
// its range would make a print pad or feed without end, so it is refused, naming the key
// and the file (SettingRanges.h).
namespace SettingsKeys {
inline constexpr TextKey Empresa{u"Empresa", u"QUORVEL'S Software"};
// Characters per printed line: receipt printers have 32 to 64 columns, wide printers up to
// 136; the program itself writes 40 or 48. The company page reads it with the default 0,
// so that only a stored 48 selects "48 Colunas".
inline constexpr IntKey NumCol{u"NumCol", 40, 1, 255};
inline constexpr BoolKey ImprPreco{u"ImprPreco", false};
inline constexpr TextKey PrnDescricao{u"PrnDescricao"};
// Written by the destination dialog: the position in its list of printers and ports (-1
// for none) and the kind of destination (tiWindows, tiDireta, tiCancelar).
inline constexpr IntKey PrnImpressora{u"PrnImpressora", 0, -1, 999, ZeroReads::AsValue};
inline constexpr IntKey PrnTipo{u"PrnTipo", 2, 0, 2, ZeroReads::AsValue};
inline constexpr TextKey PrnPorta{u"PrnPorta"};
inline constexpr BoolKey SepararLinhas{u"SepararLinhas", true};
// Blank lines fed before the cut. 0 reads as the default 7, so -1 is the way to feed none.
inline constexpr IntKey PularLinhas{u"PularLinhas", 7, -1, 99};
inline constexpr TextKey CorteParcial{u"CorteParcial", u"#27,#109"};
inline constexpr TextKey CorteTotal{u"CorteTotal", u"#27,#119"};
inline constexpr TextKey NomeFonte{u"NomeFonte", u"Consolas"};
inline constexpr BoolKey Negrito{u"Negrito", false};
// Font size in points for the printing service.
inline constexpr IntKey TamFonte{u"TamFonte", 8, 1, 72};
inline constexpr TextKey Header1{u"Header1"};
inline constexpr TextKey Header2{u"Header2"};
// The driver's first use writes "Não"; every document of the program sets its own signature.
inline constexpr BoolKey Assinatura{u"Assinatura", true};
// Its absence makes the driver write its defaults on first use.
inline constexpr BoolKey Visualizar{u"Visualizar", false};
// Whether direct mode asks a network, USB or serial receipt printer its status around each
// print. Never written by the program; on unless switched off.
inline constexpr BoolKey PrnStatus{u"PrnStatus", true};
// Whether each voucher carries a barcode of its code and the code beneath, for the counter's
// "Baixa de Fichas". Off unless set: every voucher prints as before.
inline constexpr BoolKey CodigoFicha{u"CodigoFicha", false};
// The destination of reports, second copies and the test page, kept apart from the vouchers'
// (PrnDescricao .. PrnPorta) so that a report sent elsewhere leaves the next sale where it
// was. Written by the destination dialog as those are; while RelTipo is absent the vouchers'
// destination stands for it.
inline constexpr TextKey RelDescricao{u"RelDescricao"};
inline constexpr IntKey RelImpressora{u"RelImpressora", 0, -1, 999, ZeroReads::AsValue};
inline constexpr IntKey RelTipo{u"RelTipo", 2, 0, 2, ZeroReads::AsValue};
inline constexpr TextKey RelPorta{u"RelPorta"};
// The main window's place and size as this station's operator left it, "x,y,largura,altura"
// of its normal (not maximized) state; empty or unreadable opens it centred at its first size.
inline constexpr TextKey JanelaPrincipal{u"JanelaPrincipal"};
inline constexpr BoolKey JanelaMaximizada{u"JanelaMaximizada", false};
// The shop's PIX account, for the QR code of a sale's payment: the key as the operator typed
// it (checked for its kind when saved), the account holder's name as the bank knows it, and
// the city. No key turns PIX off in the payment window.
inline constexpr TextKey ChavePix{u"ChavePix"};
inline constexpr TextKey RecebedorPix{u"RecebedorPix"};
inline constexpr TextKey CidadePix{u"CidadePix"};
// Whether a receipt of the sale follows its vouchers, and whether a port printer opens the
// cash drawer when a sale with cash is recorded. Off unless set.
inline constexpr BoolKey ComprovanteVenda{u"ComprovanteVenda", false};
inline constexpr BoolKey AbrirGaveta{u"AbrirGaveta", false};

// Every key above, in the order of the file's index.
inline constexpr std::array<const SettingKey*, 31> All{
    &Empresa,          &NumCol,        &ImprPreco,     &PrnDescricao, &PrnImpressora,
    &PrnTipo,          &PrnPorta,      &SepararLinhas, &PularLinhas,  &CorteParcial,
    &CorteTotal,       &NomeFonte,     &Negrito,       &TamFonte,     &Header1,
    &Header2,          &Assinatura,    &Visualizar,    &PrnStatus,    &CodigoFicha,
    &RelDescricao,     &RelImpressora, &RelTipo,       &RelPorta,     &JanelaPrincipal,
    &JanelaMaximizada, &ChavePix,      &RecebedorPix,  &CidadePix,    &ComprovanteVenda,
    &AbrirGaveta,
};

// Device of a port (text, empty by default, written only by the ports window):
// DispositivoLPT1 .. DispositivoCOM4.
inline QString Dispositivo(const QString& port)
{
    return QStringLiteral("Dispositivo") + port;
}

// Speed of a serial port's line in bits per second, set when the port opens: VelocidadeCOM1 ..
// VelocidadeCOM4. Absent, empty or 0 leaves the line as it is (set with stty, for example).
// Per port like Dispositivo, so not in All; the port's check reads them in range.
inline constexpr IntKey VelocidadeCOM1{u"VelocidadeCOM1", 0, 50, 4000000};
inline constexpr IntKey VelocidadeCOM2{u"VelocidadeCOM2", 0, 50, 4000000};
inline constexpr IntKey VelocidadeCOM3{u"VelocidadeCOM3", 0, 50, 4000000};
inline constexpr IntKey VelocidadeCOM4{u"VelocidadeCOM4", 0, 50, 4000000};

// The speed key of a serial port COM1 .. COM4; null for any other name.
inline const IntKey* Velocidade(const QString& port)
{
    static constexpr std::array<const IntKey*, 4> keys{&VelocidadeCOM1, &VelocidadeCOM2,
                                                       &VelocidadeCOM3, &VelocidadeCOM4};
    for (const IntKey* key : keys)
        if (key->name.mid(10) == port)
            return key;
    return nullptr;
}
} // namespace SettingsKeys
