#pragma once

#include <QString>

// Every key of the program's settings file, all in the section "Config".
namespace SettingsKeys {
inline const QString Empresa = QStringLiteral("Empresa");
inline const QString NumCol = QStringLiteral("NumCol");
inline const QString ImprPreco = QStringLiteral("ImprPreco");
inline const QString PrnDescricao = QStringLiteral("PrnDescricao");
inline const QString PrnImpressora = QStringLiteral("PrnImpressora");
inline const QString PrnTipo = QStringLiteral("PrnTipo");
inline const QString PrnPorta = QStringLiteral("PrnPorta");
inline const QString SepararLinhas = QStringLiteral("SepararLinhas");
inline const QString PularLinhas = QStringLiteral("PularLinhas");
inline const QString CorteParcial = QStringLiteral("CorteParcial");
inline const QString CorteTotal = QStringLiteral("CorteTotal");
inline const QString NomeFonte = QStringLiteral("NomeFonte");
inline const QString Negrito = QStringLiteral("Negrito");
inline const QString TamFonte = QStringLiteral("TamFonte");
inline const QString Header1 = QStringLiteral("Header1");
inline const QString Header2 = QStringLiteral("Header2");
inline const QString Assinatura = QStringLiteral("Assinatura");
inline const QString Visualizar = QStringLiteral("Visualizar");
// Device of a port (never written by the program): DispositivoLPT1 .. DispositivoCOM4.
inline QString Dispositivo(const QString& port) { return QStringLiteral("Dispositivo") + port; }
} // namespace SettingsKeys
