#pragma once

#include <QByteArray>

// The catalogue file as its layout prescribes, spelled out by hand so that tests compare
// the writer and feed the reader against the layout itself, not against the writer's code.
inline const QByteArray CataloguePacketHead =
    R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
    R"(<FIELD attrname="Id" fieldtype="i4"/>)"
    R"(<FIELD attrname="Produto" fieldtype="string" WIDTH="50"/>)"
    R"(<FIELD attrname="Preco" fieldtype="r8" SUBTYPE="Money"/>)"
    R"(<FIELD attrname="Contador" fieldtype="i4"/>)"
    R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)";
inline const QByteArray CataloguePacketTail = "</ROWDATA></DATAPACKET>";

// A whole packet holding the given ROW elements.
inline QByteArray CataloguePacket(const QByteArray& rows)
{
    return CataloguePacketHead + rows + CataloguePacketTail;
}
