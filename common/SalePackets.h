// The six packets of a finished sale, as the sale, order, bill, payment,
// cafeteria and kiosk screens build them and the sale writer reads them:
// sold items, payments, cancelled items, balance families, family loans and
// components of combined products. One definition of each field list, and
// small helpers to fill rows, so every builder produces what the writer
// expects.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TClientDataSet;
class TFieldDefs;

namespace SalePackets {

// Field definitions (name, type, size) of each packet.
void DefineVenda(TFieldDefs &defs);             // cdsVenda (+ NRPESMESAVEN)
void DefineMovCaixa(TFieldDefs &defs);          // cdsMovCaixa
void DefineVendaCancelada(TFieldDefs &defs);    // cdsVendaCancelada
void DefineFamiliaSaldo(TFieldDefs &defs);      // cdsFamiliaSaldo
void DefineEmprestimoFam(TFieldDefs &defs);     // cdsEmprestimoFam
void DefineItPromoComb(TFieldDefs &defs);       // cdsItPromoComb, counter-sale form
void DefineItComandaEst(TFieldDefs &defs);      // cdsItPromoComb, table-and-tab form

// Clear the set, give it the packet's fields and open it empty.
void CriaVenda(TClientDataSet &cds);
void CriaMovCaixa(TClientDataSet &cds);
void CriaVendaCancelada(TClientDataSet &cds);
void CriaFamiliaSaldo(TClientDataSet &cds);
void CriaEmprestimoFam(TClientDataSet &cds);
void CriaItPromoComb(TClientDataSet &cds);
void CriaItComandaEst(TClientDataSet &cds);

// Appends a row and sets the given fields by name (field look-up regardless
// of case; an unknown name raises). Fields not given stay null.
using TValores = QList<QPair<QString, QVariant>>;
void AddRow(TClientDataSet &cds, const TValores &values);

// Adds the amount to the family's row (one row per family); a row whose
// amount reaches zero is deleted.
void AddFamiliaSaldo(TClientDataSet &cds, const QString &familia, double valor);

// An empty packet of each kind (no rows), for the packets a sale doesn't use.
QByteArray PacoteVazio(void (*cria)(TClientDataSet &));

}  // namespace SalePackets
